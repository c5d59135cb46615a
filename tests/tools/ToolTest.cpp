// SPDX-License-Identifier: MIT
// tavrel-inspect run as a separate process on fixture documents: its output, its errors and exit codes.

#include "support/TestSupport.h"

#include <tavrel/version.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using tavrel_test::readFile;
using tavrel_test::TempDir;

const std::string fixtures = std::string(TAVREL_FIXTURES_DIR) + "/tool-output/";

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The environment without NO_COLOR, so that only the options and the kind of output decide on colour.
std::vector<char*> environmentWithoutNoColor() {
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "NO_COLOR=", 9) != 0) environment.push_back(*entry);
    environment.push_back(nullptr);
    return environment;
}

int waitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the tool with stdout and stderr going to files; with `terminal`, stdout is a pseudo-terminal.
ToolRun runTool(const std::vector<std::string>& arguments, bool terminal = false) {
    TempDir scratch;
    const std::string outPath = scratch.file("stdout"), errPath = scratch.file("stderr");
    std::vector<std::string> words{TAVREL_INSPECT};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> environment = environmentWithoutNoColor();

    int master = -1, replica = -1;
    if (terminal && openpty(&master, &replica, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        const int out = terminal ? replica : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(127);
        if (terminal) close(master);
        execve(argv[0], argv.data(), environment.data());
        _exit(127);
    }
    ToolRun run;
    if (terminal) {
        close(replica);
        char buffer[4096];
        for (;;) {
            const ssize_t count = read(master, buffer, sizeof buffer);
            if (count > 0)
                run.out.append(buffer, static_cast<std::size_t>(count));
            else if (count == 0 || errno != EINTR)
                break; // EIO once the tool has closed its side
        }
        close(master);
    }
    run.exitCode = waitFor(child);
    if (!terminal) run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

bool hasEscape(const std::string& text) { return text.find('\033') != std::string::npos; }

TEST(InspectTest, OutputsOfFixtureDocumentsMatchTheExpectedTexts) {
    struct Case {
        std::vector<std::string> options;
        const char* document;
        const char* expected;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {{}, "every-node-kind.json", "every-node-kind.tree.expected", 0},
        {{"--no-color"}, "every-node-kind.json", "every-node-kind.tree.expected", 0},
        {{"--json"}, "every-node-kind.json", "every-node-kind.json.expected", 0},
        {{"--check"}, "every-dropped-part.json", "every-dropped-part.check.expected", 1},
        // Elements that look alike: the dropped ones are found, not their kept neighbours.
        {{"--check"}, "alike-elements.json", "alike-elements.check.expected", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back(fixtures + c.document);
        SCOPED_TRACE(arguments.front() + " " + c.document);
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, readFile(fixtures + c.expected));
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(hasEscape(run.out)) << "colour in piped output";
    }
}

TEST(InspectTest, CheckPassesDocumentsTheLibraryReadsWhole) {
    const std::vector<std::string> documents = {fixtures + "every-node-kind.json",
                                                std::string(TAVREL_FIXTURES_DIR) +
                                                    "/worked-example-pretty-printed.json"};
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        const ToolRun run = runTool({"--check", document});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "nothing dropped: the library reads back every member\n");
        EXPECT_EQ(run.err, "");
    }
}

// The byte-order mark the library accepts is accepted by the tool too, and does not shift the output.
TEST(InspectTest, ByteOrderMarkIsIgnoredLikeTheLibraryDoes) {
    TempDir dir;
    const std::string document = dir.file("with-mark.json");
    tavrel_test::writeFile(document, "\xEF\xBB\xBF" + readFile(fixtures + "every-node-kind.json"));
    const ToolRun tree = runTool({document});
    EXPECT_EQ(tree.exitCode, 0);
    EXPECT_EQ(tree.out, readFile(fixtures + "every-node-kind.tree.expected"));
    EXPECT_EQ(runTool({"--check", document}).exitCode, 0);
}

TEST(InspectTest, ErrorsGoToStandardErrorWithExitCode2) {
    TempDir dir;
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> messages; // each must appear in stderr
    };
    const std::string missing = dir.file("missing.json");
    const std::string tooDeep = dir.file("too-deep.json");
    tavrel_test::writeFile(tooDeep, std::string(1001, '[') + std::string(1001, ']'));
    const std::string notJson = fixtures + "not-json-at-line-3-column-20.json";
    const std::vector<Case> cases = {
        {{missing}, {missing + ": cannot open: No such file or directory"}},
        {{"--check", missing}, {"cannot open"}},
        {{dir.path().string()}, {"it is a folder"}},
        {{"--json", dir.path().string()}, {"it is a folder"}},
        {{notJson},
         {notJson + ":3:20: not JSON: parsing stopped at line 3, column 20", "\"Broken\" \"guid\""}},
        {{"--check", notJson}, {"line 3, column 20"}},
        {{tooDeep}, {"nested deeper than 1000 levels"}},
        {{fixtures + "top-level-array.json"}, {"the top-level value is an array, not an object"}},
        {{}, {"no FILE given", "Usage:"}},
        {{"--frobnicate", notJson}, {"unknown option --frobnicate"}},
        {{"--json", "--check", notJson}, {"exclude each other"}},
        {{notJson, notJson}, {"one FILE only"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(no arguments)" : c.arguments.back());
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        for (const std::string& message : c.messages)
            EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
}

TEST(InspectTest, HelpAndVersion) {
    const ToolRun help = runTool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    for (const char* word : {"Usage:", "--json", "--check", "--no-color", "guid", "Exit status"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;

    const ToolRun version = runTool({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("tavrel-inspect ") + TAVREL_VERSION_STRING + "\n");
}

TEST(InspectTest, ColourOnlyOnATerminalAndNotWithNoColor) {
    const std::string document = fixtures + "every-node-kind.json";
    const ToolRun coloured = runTool({document}, true);
    EXPECT_EQ(coloured.exitCode, 0);
    EXPECT_TRUE(hasEscape(coloured.out));
    // The terminal's text, once the colours are taken out, is the plain tree (with the terminal's line ends).
    std::string stripped;
    for (std::size_t i = 0; i < coloured.out.size(); ++i) {
        if (coloured.out[i] == '\033') {
            i = coloured.out.find('m', i);
            if (i == std::string::npos) break;
        } else if (coloured.out[i] != '\r') {
            stripped += coloured.out[i];
        }
    }
    EXPECT_EQ(stripped, readFile(fixtures + "every-node-kind.tree.expected"));

    const ToolRun plain = runTool({"--no-color", document}, true);
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_FALSE(hasEscape(plain.out));
}

} // namespace
