// SPDX-License-Identifier: MIT
// tavrel-inspect run as a separate process on fixture documents: its output, its errors and exit codes.

#include "support/TestSupport.h"

#include <tavrel/version.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the tool as a child process and checks what a user sees of it: standard output, standard
// error and the exit code. runTool prepares arguments and environment, forks, sets up descriptors
// and limits in the child, executes the tool and hands back a ToolRun, which the tests compare
// with fixture files or with texts written in place. Documents come from the fixtures or are
// written into a TempDir local to the test. In these tests, 0 means the run succeeded with nothing
// to report, 1 that --check or --diff found something, and 2 a usage, reading, writing or memory
// error. The tests share constants only, so none depends on another having run first.
extern char** environ;

namespace {

using tavrel_test::readFile;
using tavrel_test::TempDir;
using namespace veltrane::tessary::tavrel;

// Both folder names end in a slash, so a test appends a bare file name. They are std::string,
// which lets the const char* fields of the Case tables be added to them with +.
const std::string fixtures = std::string(TAVREL_FIXTURES_DIR) + "/tool-output/";
const std::string diffFixtures = std::string(TAVREL_FIXTURES_DIR) + "/tool-diff/";

// What one run left behind. The member out stays empty when RunOptions::output sends stdout
// elsewhere, because runTool then has no captured file to read.
struct ToolRun {
    // waitFor gives 0 to 255 for a normal end and 128 plus the signal number for a killed process,
    // so -1 cannot be taken for the result of a run.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The environment without NO_COLOR, so that only the options and the kind of output decide on colour.
std::vector<char*> environmentWithoutNoColor(const std::vector<std::string>& extra) {
    // The pointers are borrowed from environ and from the strings in `extra`, so both must stay
    // alive and unchanged until execve has used the list. In runTool `extra` belongs to the
    // caller's options, which outlive the call.
    std::vector<char*> environment;
    // The nine characters compared include the equals sign, so a variable whose name merely starts
    // with NO_COLOR is kept.
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "NO_COLOR=", 9) != 0) environment.push_back(*entry);
    // Added after the filter, so a test can still set NO_COLOR on purpose. The const_cast only
    // suits execve's parameter type; the strings are not written to.
    for (const std::string& entry : extra) environment.push_back(const_cast<char*>(entry.c_str()));
    // execve finds the end of the list by this null pointer.
    environment.push_back(nullptr);
    return environment;
}

// The defaults describe an ordinary run: output captured in files, no limits, the inherited
// environment less NO_COLOR. The settings take effect in the child between fork and execve, so the
// test process itself is never limited or redirected.
struct RunOptions {
    bool terminal = false;     // stdout is a pseudo-terminal
    // Left empty, the child keeps the standard input of the test process.
    std::string input;         // a file for stdin
    std::string output;        // a file for stdout (/dev/full), instead of a captured one
    bool closedOutput = false; // stdout closed, as with >&-
    rlim_t addressSpace = 0;   // RLIMIT_AS, as with ulimit -v; 0: none
    rlim_t fileSize = 0;       // RLIMIT_FSIZE, with SIGXFSZ ignored so that a write fails with EFBIG
    // Entries of the form NAME=value, put after the inherited ones.
    std::vector<std::string> environment;
};

// Waits for one child and folds both ways of ending into one number, as a shell does. A tool
// killed by SIGSEGV, signal 11, gives 139, so a crash cannot pass for the 0, 1 or 2 that the tests
// expect.
int waitFor(pid_t child) {
    int status = 0;
    // A signal can interrupt waitpid before the child has ended; status is not filled in then, so
    // the call is repeated. Any other error leaves the loop too.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the tool with stdout and stderr going to files; with `terminal`, stdout is a pseudo-terminal.
ToolRun runTool(const std::vector<std::string>& arguments, const RunOptions& options) {
    const bool terminal = options.terminal;
    // Each run captures into a folder of its own, so several runs in one test do not overwrite
    // each other. Files, unlike pipes, cannot fill up and block the tool while the parent is
    // waiting for it to end.
    TempDir scratch;
    const std::string outPath = scratch.file("stdout"), errPath = scratch.file("stderr");
    // words owns the argument strings and argv points into them, so words must not change once
    // argv is being filled. The first word is the tool's path, which execve takes as it is,
    // without searching PATH.
    std::vector<std::string> words{TAVREL_INSPECT};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Built before fork, as argv is, so that the child has nothing to allocate between fork and
    // execve and makes system calls only.
    std::vector<char*> environment = environmentWithoutNoColor(options.environment);

    // Both stay -1 in a run without a terminal; the code that reads or closes them is guarded by
    // `terminal`.
    int master = -1, replica = -1;
    if (terminal && openpty(&master, &replica, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty");
    // From here two processes run this function. The child must leave through execve or _exit and
    // never return into the test, or the rest of the tests would run twice.
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        // Binds to one of two existing strings without a copy.
        const std::string& outFile = options.output.empty() ? outPath : options.output;
        // With a terminal the replica becomes stdout and options.output is not looked at. O_CREAT
        // and O_TRUNC make the capture file, and do no harm on a device such as /dev/full.
        const int out = terminal ? replica : open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A set-up failure ends with 127, a code none of the tests expects, so it shows as a
        // failed comparison. _exit skips the exit handlers and the flushing of stdio buffers
        // copied from the parent, which would otherwise happen twice.
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(127);
        if (!options.input.empty()) {
            const int in = open(options.input.c_str(), O_RDONLY);
            if (in < 0 || dup2(in, STDIN_FILENO) < 0) _exit(127);
        }
        // The tool needs the replica only, which is its stdout by now; the master stays with the
        // parent, which reads from it.
        if (terminal) close(master);
        // Has to come after the dup2 above, which would open descriptor 1 again. With 0 and 2 in
        // use, the next file the tool opens gets number 1, the lowest one free; that is the
        // situation APageToAFileNeedsNoStandardOutput is about.
        if (options.closedOutput) close(STDOUT_FILENO);
        // Resource limits survive execve, so what is set here holds for the tool. Soft and hard
        // limit are equal, which keeps the tool from raising the soft one again without
        // privileges.
        if (options.addressSpace) {
            const rlimit limit{options.addressSpace, options.addressSpace};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        }
        // An ignored signal stays ignored across execve, whereas a handler would be reset. Without
        // SIG_IGN the first write past the limit would kill the tool, and it could not report the
        // error. The limit also holds for the captured stdout and stderr files.
        if (options.fileSize) {
            const rlimit limit{options.fileSize, options.fileSize};
            if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        // Returns only on failure, so reaching the next line means that the tool could not be
        // started.
        execve(argv[0], argv.data(), environment.data());
        _exit(127);
    }
    ToolRun run;
    if (terminal) {
        // While the parent holds its own copy of the replica the terminal still has an open side,
        // and the read loop below would wait for ever after the tool has ended.
        close(replica);
        char buffer[4096];
        // The terminal is drained before the child is waited for: its buffer is small, so a tool
        // with much to write would block on it while the parent sat in waitpid. Appending by count
        // keeps zero bytes too.
        for (;;) {
            const ssize_t count = read(master, buffer, sizeof buffer);
            if (count > 0)
                run.out.append(buffer, static_cast<std::size_t>(count));
            else if (count == 0 || errno != EINTR)
                break; // EIO once the tool has closed its side
        }
        close(master);
    }
    // The capture files are read after this, when the tool has ended and nothing more can be added
    // to them.
    run.exitCode = waitFor(child);
    if (!terminal && options.output.empty()) run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

// The short form for runs that differ from the defaults in the terminal at most; other settings
// need a RunOptions.
ToolRun runTool(const std::vector<std::string>& arguments, bool terminal = false) {
    RunOptions options;
    options.terminal = terminal;
    return runTool(arguments, options);
}

// Looks for the escape byte alone, which starts every colour sequence. It does not tell a colour
// from another sequence; actingPartOf does that.
bool hasEscape(const std::string& text) { return text.find('\033') != std::string::npos; }

// Compares whole outputs byte for byte with files kept beside the documents. A wanted change of
// the tool's wording or layout therefore needs the .expected files changed with it.
TEST(InspectTest, OutputsOfFixtureDocumentsMatchTheExpectedTexts) {
    struct Case {
        std::vector<std::string> options;
        const char* document;
        const char* expected;
        int exitCode;
    };
    // The first two rows share one expected file: in a pipe --no-color must make no difference.
    // The --check rows end with 1 because their documents hold parts that the library drops.
    const std::vector<Case> cases = {
        {{}, "every-node-kind.json", "every-node-kind.tree.expected", 0},
        {{"--no-color"}, "every-node-kind.json", "every-node-kind.tree.expected", 0},
        {{"--json"}, "every-node-kind.json", "every-node-kind.json.expected", 0},
        {{"--check"}, "every-dropped-part.json", "every-dropped-part.check.expected", 1},
        {{"--check", "--strict"}, "every-dropped-part.json", "every-dropped-part.strict.expected", 1},
        // Elements that look alike: the dropped ones are found, not their kept neighbours.
        {{"--check"}, "alike-elements.json", "alike-elements.check.expected", 1},
    };
    for (const Case& c : cases) {
        // The document goes last, so arguments is never empty and front() below is valid even for
        // the row without options, where it is the document's path.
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
    // One document from the tool's own fixtures and one from the general ones, so that a clean
    // result does not hang on a single file.
    const std::vector<std::string> documents = {fixtures + "every-node-kind.json",
                                                std::string(TAVREL_FIXTURES_DIR) +
                                                    "/worked-example-pretty-printed.json"};
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        const ToolRun run = runTool({"--check", document});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "nothing dropped: the library reads back every member\n");
        EXPECT_EQ(run.err, "");
        // --strict runs the same check and then the one of writing back, so its output is the
        // first line as before followed by a second one.
        const ToolRun strict = runTool({"--check", "--strict", document});
        EXPECT_EQ(strict.exitCode, 0);
        EXPECT_EQ(strict.out, "nothing dropped: the library reads back every member\n"
                              "nothing lost: the tree as read writes back as it is\n");
    }
}

// A text the reader takes whole but a save would not give back as it is: only --strict finds it.
TEST(InspectTest, StrictAlsoReportsWhatTheWriterWouldLose) {
    TempDir dir;
    const std::string document = dir.file("not-utf-8.json");
    // 0xFF occurs nowhere in valid UTF-8. The blank after it in the literal matters: a hex escape
    // takes in every hex digit that follows, so "\xffbyte" would be read as another escape.
    tavrel_test::writeFile(document, "{\"type\":\"design\",\"name\":\"bad \xff byte\"}");
    // The plain check has nothing to report, since the byte is read back as it stands; with
    // --strict the same file ends with 1.
    EXPECT_EQ(runTool({"--check", document}).exitCode, 0);
    const ToolRun strict = runTool({"--check", "--strict", document});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_EQ(strict.out, "nothing dropped: the library reads back every member\n"
                          "name: changed: the value is not valid UTF-8; strict JSON parsers reject the whole "
                          "document\n"
                          "1 part of the tree would not read back as it is\n");
    EXPECT_EQ(runTool({"--strict", document}).exitCode, 2) << "--strict goes with --check only";
}

// The byte-order mark the library accepts is accepted by the tool too, and does not shift the output.
TEST(InspectTest, ByteOrderMarkIsIgnoredLikeTheLibraryDoes) {
    TempDir dir;
    const std::string document = dir.file("with-mark.json");
    // The three bytes are the UTF-8 form of U+FEFF. What follows them is the unchanged fixture, so
    // the expected tree of that fixture serves here as well.
    tavrel_test::writeFile(document, "\xEF\xBB\xBF" + readFile(fixtures + "every-node-kind.json"));
    const ToolRun tree = runTool({document});
    EXPECT_EQ(tree.exitCode, 0);
    EXPECT_EQ(tree.out, readFile(fixtures + "every-node-kind.tree.expected"));
    EXPECT_EQ(runTool({"--check", document}).exitCode, 0);
}

TEST(InspectTest, ErrorsGoToStandardErrorWithExitCode2) {
    TempDir dir;
    // The messages are fragments, searched for one by one, so a row fixes the part that matters
    // and leaves the rest of the wording free.
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> messages; // each must appear in stderr
    };
    const std::string missing = dir.file("missing.json");
    const std::string tooDeep = dir.file("too-deep.json");
    // 1001 levels are one more than the 1000 named in the message. The top-level value is an array
    // as well, so the row also fixes which of the two complaints comes first: the depth.
    tavrel_test::writeFile(tooDeep, std::string(1001, '[') + std::string(1001, ']'));
    // The file's name states where its mistake is; the rows below expect the same place as
    // ":3:20:" in the message.
    const std::string notJson = fixtures + "not-json-at-line-3-column-20.json";
    // Most rows are usage errors found from the options alone, and many of them name a file that
    // is not even JSON: the complaint about the options has to win over the one about the file.
    // The --path rows keep two failures apart: children[7] is a proper path with no node there,
    // while children[0]x is no path at all and brings the usage text.
    const std::vector<Case> cases = {
        {{missing}, {missing + ": cannot open: No such file or directory"}},
        {{"--check", missing}, {"cannot open"}},
        {{dir.path().string()}, {"it is a folder"}},
        {{"--json", dir.path().string()}, {"it is a folder"}},
        {{notJson},
         {notJson + ":3:20: not JSON: expected ',' or '}' here: \"guid\": \"x\"", "\"Broken\" \"guid\""}},
        {{"--check", notJson}, {":3:20: not JSON: expected ','"}},
        {{tooDeep}, {"nested deeper than 1000 levels"}},
        {{fixtures + "top-level-array.json"}, {"the top-level value is an array, not an object"}},
        {{}, {"no FILE given", "Usage:"}},
        {{"--frobnicate", notJson}, {"unknown option --frobnicate"}},
        {{"--json", "--check", notJson}, {"--json goes with --diff only"}},
        {{"--check", "--summary", notJson}, {"goes with no other mode"}},
        {{notJson, notJson}, {"one FILE only"}},
        {{"--version", "extra"}, {"--version takes no other arguments", "Usage:"}},
        {{"-h", notJson}, {"-h takes no other arguments"}},
        {{"--depth", "0", notJson}, {"--depth needs a whole number"}},
        {{"--depth=x", notJson}, {"--depth needs a whole number"}},
        {{notJson, "--depth"}, {"--depth needs a number"}},
        {{"--depth", "2", "--json", notJson}, {"--depth applies to the tree view only"}},
        {{"--path", "children[0]", "--check", notJson}, {"--path applies to"}},
        {{"--ignore-guids", notJson}, {"--ignore-guids goes with --diff"}},
        {{"--diff", notJson}, {"--diff needs two files"}},
        {{"--diff", notJson, notJson, notJson}, {"--diff takes two files"}},
        {{"--diff", "-", "-"}, {"standard input can be only one"}},
        {{"--diff", missing, notJson}, {"cannot open"}},
        {{"--diff", fixtures + "every-node-kind.json", notJson}, {":3:20: not JSON: expected ','"}},
        {{"--path", "children[7]", fixtures + "every-node-kind.json"},
         {"no child node there (the library's reader keeps 3 children at the top)"}},
        {{"--path", "children[0].children[0].children[2]", fixtures + "every-node-kind.json"},
         {"keeps 2 children at children[0].children[0]"}},
        // What is no path at all is said so, as a usage error.
        {{"--path", "children[0]x", fixtures + "every-node-kind.json"}, {"not a path", "Usage:"}},
        {{"--path", "children [0]", fixtures + "every-node-kind.json"}, {"not a path"}},
        {{"--path", "children.[0]", fixtures + "every-node-kind.json"}, {"not a path"}},
        {{"--path", "[\"children\"][0]", fixtures + "every-node-kind.json"}, {"not a path"}},
        {{"--path", "children#0[0]", fixtures + "every-node-kind.json"}, {"not a path"}},
    };
    for (const Case& c : cases) {
        // back() on an empty vector is undefined, and one row has no arguments.
        SCOPED_TRACE(c.arguments.empty() ? "(no arguments)" : c.arguments.back());
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        // A failing run prints nothing on stdout, so a script that reads it never gets half a
        // result. This holds for --diff too when the first file is good and the second is not.
        EXPECT_EQ(run.out, "");
        for (const std::string& message : c.messages)
            EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
}

TEST(InspectTest, HelpAndVersionInLongAndShortForms) {
    for (const char* option : {"--help", "-h"}) {
        const ToolRun help = runTool({option});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.err, "");
        // Words that the help must hold, one for each option or section, with no fixed layout. An
        // option taken out of the help by mistake shows up here.
        for (const char* word : {"Usage:", "--json", "--check", "--summary", "--diff", "--depth", "--path",
                                 "--ignore-guids", "--no-color", "\"-\"", "Exit status"})
            EXPECT_NE(help.out.find(word), std::string::npos) << option << " " << word;
    }
    // The library's version is the one of the file loaded at run time, not of the headers.
    for (const char* option : {"--version", "-V"}) {
        const ToolRun version = runTool({option});
        EXPECT_EQ(version.exitCode, 0);
        // rfind with position 0 can match only at the start, so the result 0 means "begins with".
        // The open bracket and slash at the end ask for an absolute path to the library.
        EXPECT_EQ(version.out.rfind(std::string("tavrel-inspect ") + TAVREL_VERSION_STRING + "\nlibtavrel " +
                                        TAVREL_VERSION_STRING + " (/",
                                    0),
                  0u)
            << version.out;
        // The path must end in the versioned file name: not a link such as libtavrel.so.1, but the
        // file it leads to.
        EXPECT_NE(version.out.find(std::string("/libtavrel.so.") + TAVREL_VERSION_STRING + ")\n"),
                  std::string::npos)
            << version.out;
    }
}

TEST(InspectTest, ColourOnlyOnATerminalAndNotWithNoColor) {
    const std::string document = fixtures + "every-node-kind.json";
    const ToolRun coloured = runTool({document}, true);
    EXPECT_EQ(coloured.exitCode, 0);
    EXPECT_TRUE(hasEscape(coloured.out));
    // The terminal's text, once the colours are taken out, is the plain tree (with the terminal's line ends).
    std::string stripped;
    // On an escape the index jumps to the closing m and the loop's own step moves past it: for
    // "\033[1mA" it goes from 0 to 3 and then to the A at 4. Without the break on npos the step
    // would wrap to 0 and the loop would start over. Carriage returns are dropped because the
    // terminal turns each line feed into both.
    for (std::size_t i = 0; i < coloured.out.size(); ++i) {
        if (coloured.out[i] == '\033') {
            i = coloured.out.find('m', i);
            if (i == std::string::npos) break;
        } else if (coloured.out[i] != '\r') {
            stripped += coloured.out[i];
        }
    }
    EXPECT_EQ(stripped, readFile(fixtures + "every-node-kind.tree.expected"));

    // The option beats the terminal: same document, same pseudo-terminal, no escape byte.
    const ToolRun plain = runTool({"--no-color", document}, true);
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_FALSE(hasEscape(plain.out));
}

// Every mode reads its input once: from a FIFO (which cannot be read twice), from standard input with "-"
// and from the same bytes through the library.
TEST(InspectTest, EveryModeReadsItsInputOnceFromAFifoOrStandardInput) {
    const std::string document = fixtures + "every-node-kind.json";
    const std::string dropped = fixtures + "every-dropped-part.json";
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> files; // each given through its own FIFO
    };
    const std::vector<Case> cases = {
        {{}, {document}},
        {{"--json"}, {document}},
        {{"--check"}, {dropped}},
        {{"--summary"}, {document}},
        {{"--path", "children[1]"}, {document}},
        {{"--diff"}, {document, dropped}},
    };
    // For each row the run on plain files sets the expectation, and the runs through FIFOs and
    // through standard input must give the same output and exit code. No expected texts need to be
    // kept for this.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "tree" : c.options.front());
        std::vector<std::string> direct = c.options;
        direct.insert(direct.end(), c.files.begin(), c.files.end());
        const ToolRun expected = runTool(direct);
        // Two empty outputs would compare equal and prove nothing, so the reference run must have
        // printed something.
        ASSERT_NE(expected.out, "");

        TempDir dir;
        std::vector<std::string> throughFifos = c.options;
        std::vector<pid_t> writers;
        // Opening a FIFO for writing blocks until someone opens it for reading, and the tool is
        // started only later. Each FIFO therefore gets a writer process of its own. A tool that
        // opened its input a second time would find no writer there and hang.
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const std::string fifo = dir.file("fifo" + std::to_string(i));
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            throughFifos.push_back(fifo);
            // Read before the fork, so that the writer only has to open, write and leave.
            const std::string bytes = readFile(c.files[i]);
            const pid_t writer = fork();
            ASSERT_GE(writer, 0);
            if (writer == 0) {
                const int fd = open(fifo.c_str(), O_WRONLY);
                std::size_t done = 0;
                // A pipe holds a limited amount, so one write may take only part of a large
                // document; `done` records how far it got. If the tool closes the FIFO early,
                // SIGPIPE ends the writer, signal 13, and waitFor gives 141.
                while (fd >= 0 && done < bytes.size()) {
                    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
                    if (n <= 0) break;
                    done += static_cast<std::size_t>(n);
                }
                // 0 only if the whole document was handed over; the parent checks this after the
                // run. _exit keeps the copy of the test process from going on with the tests.
                _exit(done == bytes.size() ? 0 : 1);
            }
            writers.push_back(writer);
        }
        const ToolRun fromFifos = runTool(throughFifos);
        for (const pid_t writer : writers) EXPECT_EQ(waitFor(writer), 0);
        EXPECT_EQ(fromFifos.exitCode, expected.exitCode);
        EXPECT_EQ(fromFifos.out, expected.out);

        // "-" takes the place of the first file. For --diff the second one is still given by name,
        // as standard input can stand for one side only.
        std::vector<std::string> fromStandardInput = c.options;
        fromStandardInput.push_back("-");
        if (c.files.size() == 2) fromStandardInput.push_back(c.files[1]);
        RunOptions options;
        options.input = c.files[0];
        const ToolRun piped = runTool(fromStandardInput, options);
        EXPECT_EQ(piped.exitCode, expected.exitCode);
        EXPECT_EQ(piped.out, expected.out);
    }
}

// Covers the tree, the JSON, the help and the comparison. The last of these would end with 1 for
// its findings, so the row also shows that a failed write takes precedence over them.
TEST(InspectTest, AFailedWriteToStandardOutputIsAnError) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {fixtures + "every-node-kind.json"},
             {"--json", fixtures + "every-node-kind.json"},
             {"--help"},
             {"--diff", fixtures + "every-node-kind.json", fixtures + "every-dropped-part.json"}}) {
        SCOPED_TRACE(arguments.front());
        RunOptions options;
        // The device opens like a file, but each write to it fails with ENOSPC, the "No space left
        // on device" of the message.
        options.output = "/dev/full";
        const ToolRun run = runTool(arguments, options);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("cannot write the output: No space left on device"), std::string::npos)
            << run.err;
    }
}

TEST(InspectTest, DepthPathAndSummaryShowLessOfTheTree) {
    struct Case {
        std::vector<std::string> options;
        const char* expected;
    };
    // The rows mix the two ways to give a value, "--depth 2" and "--depth=3", so both are tried in
    // modes where the value changes the output.
    const std::vector<Case> cases = {
        {{"--depth", "2"}, "every-node-kind.depth-2.expected"},
        {{"--depth=3", "--path", "children[0]"}, "every-node-kind.depth-3-below-children-0.expected"},
        {{"--summary"}, "every-node-kind.summary.expected"},
        {{"--summary", "--path=children[1]"}, "every-node-kind.summary-of-children-1.expected"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back(fixtures + "every-node-kind.json");
        SCOPED_TRACE(c.expected);
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, readFile(fixtures + c.expected));
    }
    // The whole tree below a path is the tree view's lines of that node, moved to the left.
    const ToolRun whole = runTool({fixtures + "every-node-kind.json"});
    const ToolRun part = runTool({"--path", "children[1].children[0]", fixtures + "every-node-kind.json"});
    EXPECT_EQ(part.exitCode, 0);
    std::string expected;
    // The part starts at the node's own line, four blanks deep, and ends before the next folder,
    // two blanks deep. Both texts depend on the fixture, so a change there needs a change here.
    const std::size_t from = whole.out.find("    geometry 2D \"Ground floor\"");
    const std::size_t to = whole.out.find("  folder 12000000");
    ASSERT_NE(from, std::string::npos);
    // Cuts four blanks off each line and keeps its line feed, because end lies one past it. For a
    // line from 100 with end at 110, substr takes the 6 characters from 104. Lines in this range
    // are at least four blanks deep, so nothing but indentation is lost.
    for (std::size_t at = from; at < to;) {
        const std::size_t end = whole.out.find('\n', at) + 1;
        expected += whole.out.substr(at + 4, end - at - 4);
        at = end;
    }
    EXPECT_EQ(part.out, expected);
}

// --path counts the children the library's reader keeps, so the paths --check prints find their node even
// after a skipped element.
TEST(InspectTest, PathFollowsTheReaderPastSkippedElements) {
    TempDir dir;
    const std::string document = dir.file("skipped.json");
    // The top node has two members named "children", told apart as #1 and #2. In both, element 0
    // is one the reader skips, and the element after it keeps the number 1 and does not move up to
    // 0.
    tavrel_test::writeFile(document,
                           R"({"type":"design","children":[{"type":"design","name":"Skipped"},)"
                           R"({"type":"folder","name":"Kept","guid":"x"}],)"
                           R"("children":[{"type":"geometry","role":"3D"},{"type":"resource","guid":"y"}]})");
    const ToolRun kept = runTool({"--path", "children#1[1]", document});
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(kept.out, "folder \"Kept\" x\n");
    EXPECT_EQ(runTool({"--path", "children#2[1]", document}).out, "resource y\n");
    // The same path in JSON mode prints just that element, with cJSON's tabs, under the name and
    // place it has in the file.
    EXPECT_EQ(runTool({"--json", "--path", "children#2[1]", document}).out,
              "{\n\t\"type\":\t\"resource\",\n\t\"guid\":\t\"y\"\n}\n");
    // The skipped elements exist in the file but have no node in the tree, so a path to them is
    // well formed and still ends with 2.
    for (const char* skipped : {"children#1[0]", "children#2[0]"}) {
        const ToolRun run = runTool({"--path", skipped, document});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("no child node there"), std::string::npos) << run.err;
    }
}

TEST(InspectTest, DiffOfFixturePairs) {
    struct Case {
        std::vector<std::string> options;
        const char* b;
        const char* expected; // empty: the documents are the same
        int exitCode;
    };
    const std::vector<Case> cases = {
        // One change of each kind: attribute, user property changed, removed and added, message changed,
        // removed and added, node moved to another parent, renamed, added, and reordered among siblings.
        {{}, "each-change.json", "each-change.diff.expected", 1},
        {{"--json"}, "each-change.json", "each-change.diff-json.expected", 1},
        // Fresh GUIDs and two nodes inserted in the middle of their siblings: two insertions, no shift.
        {{"--ignore-guids"}, "inserted-in-the-middle.json", "inserted-in-the-middle.diff.expected", 1},
        {{}, "base.json", nullptr, 0},
        {{"--json"}, "base.json", nullptr, 0},
    };
    for (const Case& c : cases) {
        // --diff comes first and the base document is always the left side, so "added" and
        // "removed" in the expected files read from base.json to the other one.
        std::vector<std::string> arguments = {"--diff"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(diffFixtures + "base.json");
        arguments.push_back(diffFixtures + c.b);
        SCOPED_TRACE(std::string(c.b) + (c.options.empty() ? "" : " " + c.options.front()));
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, "");
        const bool json = !c.options.empty() && c.options.front() == "--json";
        // Without a difference the text form prints nothing, whereas the JSON form prints an empty
        // array, so that a program reading it still gets valid JSON.
        EXPECT_EQ(run.out, c.expected ? readFile(diffFixtures + c.expected) : json ? "[]\n" : "");
        EXPECT_FALSE(hasEscape(run.out));
    }
    // The same without --ignore-guids: no GUID in common, so the tool says it matches by kind and name.
    const ToolRun automatic =
        runTool({"--diff", diffFixtures + "base.json", diffFixtures + "inserted-in-the-middle.json"});
    // The listing is the same as with the option; that the tool changed its way of matching goes
    // to stderr, where it cannot mix with the findings.
    EXPECT_EQ(automatic.exitCode, 1);
    EXPECT_EQ(automatic.out, readFile(diffFixtures + "inserted-in-the-middle.diff.expected"));
    EXPECT_NE(automatic.err.find("nodes are matched by kind and name"), std::string::npos) << automatic.err;
}

// Each case is one change that was reported as another (or not at all).
TEST(InspectTest, DiffNamesEachChangeAsWhatItIs) {
    // Builds a document of sibling folders. The first character of each entry is a digit that
    // becomes the property "index", and the rest is the name: "4Summary" gives a folder Summary
    // with index 4. Folders of one name can thus still be told apart by the property, unless a
    // case gives all of them the same digit.
    const auto sheets = [](const std::vector<std::string>& names) {
        std::string text = R"({"type":"design","children":[)";
        for (std::size_t i = 0; i < names.size(); ++i)
            text += std::string(i ? "," : "") + R"({"type":"folder","name":")" + names[i].substr(1) +
                    R"(","properties":{"custom":{"index":)" + names[i].substr(0, 1) + "}}}";
        return text + "]}";
    };
    // One message for each letter of `codes`, alike but for the code: "CAB" gives three messages
    // with the codes C, A and B in that order.
    const auto messages = [](const std::string& codes) {
        std::string text = R"({"type":"design","guid":"r","messages":[)";
        for (std::size_t i = 0; i < codes.size(); ++i)
            text += std::string(i ? "," : "") + R"({"type":"info","code":")" + codes[i] +
                    R"(","message":"text"})";
        return text + "]}";
    };
    // `what` names the case in the trace only. GUIDs are compared unless a row ends in true, as
    // the sheets rows do because they have none.
    struct Case {
        const char* what;
        std::string a, b;
        std::string expected;
        bool ignoreGuids = false;
    };
    // A finding reads "path in a | path in b: change", with "-" for a side that has no such
    // element and "." for the top node. In the first sheets row the indexes 1 3 4 5 remain of 1 to
    // 5: the second folder is gone, and the one with index 4 is found at children[3] on the left
    // and children[2] on the right under its new name. From ABC to CAB, A and B keep their order,
    // so C alone has moved, from 2 to 0.
    const std::vector<Case> cases = {
        {"every value of a repeated identifier is compared", R"({"type":"design","guid":"r","status":"x"})",
         R"({"type":"design","guid":"r","status":5,"status":"x"})", ". | status#1: added 5\n"},
        {"-0 is kept by the library, so it differs from 0",
         R"({"type":"design","guid":"r","properties":{"custom":{"n":0}}})",
         R"({"type":"design","guid":"r","properties":{"custom":{"n":-0}}})",
         "properties.custom.n | properties.custom.n: changed 0 \xE2\x86\x92 -0\n"},
        {"a kind changed under one GUID",
         R"({"type":"design","guid":"r","children":[{"type":"folder","name":"F","guid":"g"}]})",
         R"({"type":"design","guid":"r","children":[{"type":"geometry","role":"2d","name":"F","guid":"g"}]})",
         "children[0] | children[0]: changed kind folder \xE2\x86\x92 geometry 2D\n"},
        {"five folders of one name, the second removed and the fourth renamed",
         sheets({"1Sheet", "2Sheet", "3Sheet", "4Sheet", "5Sheet"}),
         sheets({"1Sheet", "3Sheet", "4Summary", "5Sheet"}),
         "children[1] | -: removed folder \"Sheet\"\n"
         "children[3].name | children[2].name: changed \"Sheet\" \xE2\x86\x92 \"Summary\"\n",
         true},
        {"the same folders without anything that tells them apart",
         sheets({"0Sheet", "0Sheet", "0Sheet", "0Sheet", "0Sheet"}),
         sheets({"0Sheet", "0Sheet", "0Summary", "0Sheet"}),
         "children[2].name | children[2].name: changed \"Sheet\" \xE2\x86\x92 \"Summary\"\n"
         "children[3] | -: removed folder \"Sheet\"\n",
         true},
        {"reordered messages", messages("ABC"), messages("CAB"),
         "messages[2] | messages[0]: moved message info \"C\": \"text\"\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tavrel_test::writeFile(dir.file("a.json"), c.a);
        tavrel_test::writeFile(dir.file("b.json"), c.b);
        std::vector<std::string> arguments = {"--diff", dir.file("a.json"), dir.file("b.json")};
        // Put right after --diff, ahead of the two file names.
        if (c.ignoreGuids) arguments.insert(arguments.begin() + 1, "--ignore-guids");
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, c.expected);
        EXPECT_EQ(run.err, "");
    }
}

// Siblings renamed, moved, inserted and removed at once, without GUIDs: each case is what a person would
// call the change. A rename is found between the same neighbours even where another sibling moved.
TEST(InspectTest, DiffOfMixedSiblingChangesNamesEachOne) {
    // Folders with a name and nothing else, so name and place among the siblings are all the
    // comparison has to go by.
    const auto folders = [](const std::vector<std::string>& names) {
        std::string text = R"({"type":"design","children":[)";
        for (std::size_t i = 0; i < names.size(); ++i)
            text += std::string(i ? "," : "") + R"({"type":"folder","name":")" + names[i] + R"("})";
        return text + "]}";
    };
    struct Case {
        std::vector<std::string> a, b;
        std::string expected;
    };
    // U+2192 in UTF-8, the sign between an old and a new value.
    const std::string arrow = " \xE2\x86\x92 ";
    // In the first row A goes from place 0 to 4. C stood between B and D, and "C x" stands between
    // B and D on the other side, so the two are one renamed folder, children[2] on the left and
    // children[1] on the right. The whole text is compared, so the order counts as well: in these
    // rows additions come first, then the findings by their place on the left.
    const std::vector<Case> cases = {
        {{"A", "B", "C", "D", "E"},
         {"B", "C x", "D", "E", "A"},
         "children[0] | children[4]: moved folder \"A\"\n"
         "children[2].name | children[1].name: changed \"C\"" +
             arrow + "\"C x\"\n"},
        {{"A", "B", "C", "D"},
         {"B", "C x", "A", "D"},
         "children[0] | children[2]: moved folder \"A\"\n"
         "children[2].name | children[1].name: changed \"C\"" +
             arrow + "\"C x\"\n"},
        {{"A", "B", "C", "D", "E"},
         {"E", "B", "C x", "D", "A"},
         "children[0] | children[4]: moved folder \"A\"\n"
         "children[2].name | children[2].name: changed \"C\"" +
             arrow +
             "\"C x\"\n"
             "children[4] | children[0]: moved folder \"E\"\n"},
        {{"A", "B", "C", "D", "E"},
         {"B", "C x", "D", "N", "E", "A"},
         "- | children[3]: added folder \"N\"\n"
         "children[0] | children[5]: moved folder \"A\"\n"
         "children[2].name | children[1].name: changed \"C\"" +
             arrow + "\"C x\"\n"},
        {{"A", "B", "C", "D", "E"},
         {"A x", "C", "D", "E", "B"},
         "children[0].name | children[0].name: changed \"A\"" + arrow +
             "\"A x\"\n"
             "children[1] | children[4]: moved folder \"B\"\n"},
        // A move and an insertion, a removal and a move: nothing renamed.
        {{"A", "B", "C"},
         {"B", "C", "N", "A"},
         "- | children[2]: added folder \"N\"\n"
         "children[0] | children[3]: moved folder \"A\"\n"},
        {{"A", "B", "C", "D", "E"},
         {"C", "D", "E", "B"},
         "children[0] | -: removed folder \"A\"\n"
         "children[1] | children[3]: moved folder \"B\"\n"},
        // Renamed and moved past a neighbour: no neighbour in common, so it went and another came.
        {{"A", "B", "C", "D"},
         {"A", "C x", "B", "D"},
         "- | children[1]: added folder \"C x\"\n"
         "children[2] | -: removed folder \"C\"\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // The right-hand document serves as the name of the case, since the rows have no title.
        SCOPED_TRACE(folders(c.b));
        tavrel_test::writeFile(dir.file("a.json"), folders(c.a));
        tavrel_test::writeFile(dir.file("b.json"), folders(c.b));
        const ToolRun run = runTool({"--diff", "--ignore-guids", dir.file("a.json"), dir.file("b.json")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, c.expected);
        EXPECT_EQ(run.err, "");
    }
}

// The parse is let go before the trees are compared: paths still follow what the reader kept, past a
// skipped element and message, a repeated "children" and one that is an object.
TEST(InspectTest, DiffPathsFollowTheReaderWithoutTheParse) {
    TempDir dir;
    tavrel_test::writeFile(
        dir.file("a.json"),
        R"({"type":"design","guid":"r","children":[{"type":"folder","name":"F","guid":"f"}],)"
        R"("messages":[{"type":"info","code":"I","message":"x"}]})");
    // Element 0 has an unknown type, so G is children#1[1]. The second "children" is an object,
    // and its folder is reached by its key, as children#2.k. The first message has no type and is
    // skipped, which makes its neighbour messages[1] on this side and messages[0] on the other.
    tavrel_test::writeFile(dir.file("b.json"),
                           R"({"type":"design","guid":"r","children":[{"type":"unknown"},)"
                           R"({"type":"folder","name":"G","guid":"f"}],)"
                           R"("children":{"k":{"type":"folder","name":"H","guid":"h"}},)"
                           R"("messages":[{"code":"skipped"},{"type":"info","code":"I","message":"y"}]})");
    const ToolRun run = runTool({"--diff", dir.file("a.json"), dir.file("b.json")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out,
              "messages[0] | messages[1]: changed message info \"I\": \"x\" \xE2\x86\x92 message info "
              "\"I\": \"y\"\n"
              "- | children#2.k: added folder \"H\"\n"
              "children[0].name | children#1[1].name: changed \"F\" \xE2\x86\x92 \"G\"\n");
}

// Siblings of two names alternating, shifted by one: every pair of equal names is a candidate, far too
// many to align in full. The bounded matching still finds the shift, and says that it was used.
TEST(InspectTest, DiffOfLongRunsOfOneNameIsBoundedAndSaysSo) {
    TempDir dir;
    // 3000 folders named a, b, a, b and so on; shift 1 starts with b instead. Folders 1 to 2999 of
    // the first list are then folders 0 to 2998 of the second, and one "a" is left over, at 0 on
    // one side and at 2999 on the other. With 1500 of each name on both sides there are 2 times
    // 1500 times 1500, or 4,500,000, pairs of equal names.
    const auto alternating = [](int shift) {
        std::string text = R"({"type":"design","children":[)";
        for (int i = 0; i < 3000; ++i)
            text += std::string(i ? "," : "") + R"({"type":"folder","name":")" +
                    ((i + shift) % 2 ? "b" : "a") + R"("})";
        return text + "]}";
    };
    tavrel_test::writeFile(dir.file("a.json"), alternating(0));
    tavrel_test::writeFile(dir.file("b.json"), alternating(1));
    const ToolRun run = runTool({"--diff", "--ignore-guids", dir.file("a.json"), dir.file("b.json")});
    EXPECT_EQ(run.exitCode, 1);
    // The shift shows as a single move, not as thousands of renames.
    EXPECT_EQ(run.out, "children[0] | children[2999]: moved folder \"a\"\n");
    // The note goes to stderr and leaves the exit code at 1, so the findings are still to be
    // relied on by a caller that reads stdout.
    EXPECT_NE(run.err.find("1 list of siblings or messages repeats names too often to be aligned in full"),
              std::string::npos)
        << run.err;
}

// Two runs of a translator: the same calls, so the same design with fresh GUIDs.
TEST(InspectTest, DiffOfTheSameDesignWrittenTwiceIsEmptyWithIgnoreGuids) {
    TempDir dir;
    // Makes one document through the library's own writer and gives back its path. The calls are
    // the same each time but for the file name, so whatever differs between two files comes from
    // the library and not from the test.
    const auto write = [&dir](const std::string& name) {
        Tavrel document("House", dir.file(name).c_str());
        document.openForWrite();
        document.createNumberProperty("revision", 3, "custom");
        document.addMessage(DesignTreeNode::Warning, "Texture not found", "W12", "brick.png", "");
        DesignTreeNode* models = document.createFolderNode("Models");
        // Three siblings of one kind and name, so that they have to be paired by their order once
        // the GUIDs are left out.
        for (int i = 0; i < 3; ++i) {
            DesignTreeGeometry3dNode* model = models->createGeometry3dNode("Model");
            model->setUnits("m");
            model->createResourceNode();
        }
        // The result is checked before the file is used: a document that failed to be written
        // would make the comparison below meaningless.
        EXPECT_TRUE(document.close());
        return dir.file(name);
    };
    const std::string first = write("first.json"), second = write("second.json");
    // Makes sure that there is something to ignore: if both files held the same bytes, the empty
    // comparison would show nothing about --ignore-guids.
    ASSERT_NE(readFile(first), readFile(second));
    const ToolRun ignoring = runTool({"--diff", "--ignore-guids", first, second});
    EXPECT_EQ(ignoring.exitCode, 0);
    EXPECT_EQ(ignoring.out, "");
    EXPECT_EQ(ignoring.err, "");
    // Without the option the result is 0 as well, although the files differ.
    EXPECT_EQ(runTool({"--diff", first, second}).exitCode, 0);
}

// A long list of siblings with one node inserted: one finding, found fast (the alignment is not
// quadratic), and a node whose GUID is kept is matched wherever it went.
TEST(InspectTest, DiffOfLargeDocumentsAlignsInsertionsAndMoves) {
    TempDir dir;
    // Makes a flat list of `count` folders. insertAt and movedFrom are indexes in that list, and
    // -1 matches none and so turns the step off. freshGuids changes the first letter of each
    // folder's GUID from a to b, so that no folder shares its GUID with the other document.
    const auto document = [](int count, int insertAt, bool freshGuids, int movedFrom) {
        std::string text = R"({"type":"design","guid":"root","children":[)";
        bool first = true;
        // Puts the comma before each element but the first, so the callers need not know which
        // elements are left out.
        const auto add = [&](const std::string& element) {
            text += (first ? "" : ",") + element;
            first = false;
        };
        for (int i = 0; i < count; ++i) {
            // Comes before folder i is added, so the new one takes the index i and the rest move
            // on by one.
            if (i == insertAt) add(R"({"type":"folder","name":"Inserted","guid":"new"})");
            // The folder is left out of the list here; folder 0 has it as a child with the same
            // GUID, under the name "Moved".
            if (i == movedFrom) continue;
            const std::string guid = (freshGuids ? "b" : "a") + std::to_string(i);
            // Names repeat every 100 folders, so with 5000 of them each name occurs 50 times and
            // cannot settle a match alone. Folder 4000 is named F0, as 4000 % 100 is 0, which is
            // the old name in the last expectation.
            add(R"({"type":"folder","name":"F)" + std::to_string(i % 100) + R"(","guid":")" + guid + R"(")" +
                (i == 0 && movedFrom >= 0 ? R"(,"children":[{"type":"folder","name":"Moved","guid":"a)" +
                                                std::to_string(movedFrom) + R"("}])"
                                          : std::string()) +
                "}");
        }
        return text + "]}";
    };
    const std::string a = dir.file("a.json"), b = dir.file("b.json"), c = dir.file("c.json");
    tavrel_test::writeFile(a, document(5000, -1, false, -1));
    // The folders have other GUIDs on this side, so the insertion has to be found by kind, name
    // and order.
    tavrel_test::writeFile(b, document(5000, 2500, true, -1));
    const ToolRun inserted = runTool({"--diff", "--ignore-guids", a, b});
    EXPECT_EQ(inserted.exitCode, 1);
    EXPECT_EQ(inserted.out, "- | children[2500]: added folder \"Inserted\"\n");

    // The GUIDs stay and folder 4000 becomes a child of folder 0. The 999 folders behind it each
    // move up by one place, which must not be reported; the move and the new name are two separate
    // findings of the one node.
    tavrel_test::writeFile(c, document(5000, -1, false, 4000));
    const ToolRun moved = runTool({"--diff", a, c});
    EXPECT_EQ(moved.exitCode, 1);
    EXPECT_EQ(moved.out,
              "children[4000] | children[0].children[0]: moved folder \"F0\"\n"
              "children[4000].name | children[0].children[0].name: changed \"F0\" \xE2\x86\x92 \"Moved\"\n");
}

TEST(InspectTest, DiffColoursOnlyOnATerminalWithoutNoColor) {
    const std::vector<std::string> arguments = {"--diff", diffFixtures + "base.json",
                                                diffFixtures + "each-change.json"};
    RunOptions terminal;
    terminal.terminal = true;
    EXPECT_TRUE(hasEscape(runTool(arguments, terminal).out));
    // Reaches the tool because the entries of RunOptions are added after the inherited NO_COLOR
    // has been filtered out.
    terminal.environment = {"NO_COLOR=1"};
    EXPECT_FALSE(hasEscape(runTool(arguments, terminal).out));
    std::vector<std::string> noColour = arguments;
    noColour.insert(noColour.begin() + 1, "--no-color");
    // The option is tried without the variable, so each of the two is shown to be enough alone.
    EXPECT_FALSE(hasEscape(runTool(noColour, true).out));
}

} // namespace

TEST(InspectTest, MaxSizeEndsInputThatNeverEndsAndRefusesLongerInput) {
    const std::string document = fixtures + "every-node-kind.json";
    // The exact length of the document. A limit of this size lets it through, and one byte less
    // refuses it, which fixes the boundary.
    const std::string size = std::to_string(readFile(document).size());
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string err; // a part of it
    };
    // 64K is 64 times 1024, or 65536 bytes, and 1M is 1048576. /dev/zero never ends, so those rows
    // finish only because reading stops at the limit. A limit of 0 does not refuse the document.
    // The number of twenty nines is beyond 64 bits and must be reported as wrong, not wrapped into
    // some smaller limit.
    const std::vector<Case> cases = {
        {{"--max-size", "64K", "/dev/zero"},
         2,
         "tavrel-inspect: /dev/zero: cannot read: longer than 65536 bytes, the limit of --max-size\n"},
        {{"--max-size=1M", "--diff", document, "/dev/zero"}, 2, "longer than 1048576 bytes"},
        {{"--max-size", size, document}, 0, ""},
        {{"--max-size", std::to_string(std::stoll(size) - 1), "--summary", document},
         2,
         "longer than " + std::to_string(std::stoll(size) - 1) + " bytes"},
        {{"--max-size", "0", document}, 0, ""},
        {{"--max-size", "-1", document}, 2, "--max-size needs a number of bytes"},
        {{"--max-size", "1T", document}, 2, "not \"1T\""},
        {{"--max-size", "99999999999999999999", document}, 2, "--max-size needs a number of bytes"},
        {{"--max-size=", document}, 2, "--max-size needs a number of bytes"},
        {{document, "--max-size"}, 2, "--max-size needs a number of bytes"},
    };
    for (const Case& c : cases) {
        // Each row has at least two arguments, so index 1 exists.
        SCOPED_TRACE(c.arguments[1]);
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // An empty text means that stderr must be empty; searching for it would succeed on
        // anything.
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        }
    }
    const ToolRun help = runTool({"--help"});
    EXPECT_NE(help.out.find("--max-size BYTES"), std::string::npos);
    EXPECT_NE(help.out.find("the default, 1G"), std::string::npos);
}

TEST(InspectTest, VersionIsTheLoadedLibrarysOwnAnswer) {
    // A copy of the library under a file name of another version: the tool names the file, and the
    // version the library answers, not the one its name suggests.
    const std::string library = TAVREL_LIBRARY;
    if (library.find(".so") == std::string::npos) GTEST_SKIP() << "a static build has no file to load";
    TempDir dir;
    const std::string renamed = dir.file("libtavrel.so.7.7.7");
    tavrel_test::writeFile(renamed, readFile(library));
    // The link's target is relative and so is looked up in the link's own folder. The loader finds
    // the library under the short name, and the tool must report the file behind it,
    // libtavrel.so.7.7.7.
    ASSERT_EQ(symlink("libtavrel.so.7.7.7", dir.file("libtavrel.so.1").c_str()), 0);
    RunOptions options;
    // The loader searches these folders before the system's default ones, so the copy is taken.
    options.environment.push_back("LD_LIBRARY_PATH=" + dir.path().string());
    const ToolRun version = runTool({"--version"}, options);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("tavrel-inspect ") + TAVREL_VERSION_STRING + "\nlibtavrel " +
                               TAVREL_VERSION_STRING + " (" + renamed + ")\n");
}

// One path language: a --check --strict listing names one member by one path, the file's numbering, and
// --path takes every path a mode prints, "." for the top node.
TEST(InspectTest, CheckDiffAndPathShareOnePathLanguage) {
    TempDir dir;
    const std::string document = dir.file("strict.json");
    // 1e999 is too large for a double and is read as Infinity, which JSON cannot express and which
    // is written as null. Folder B is element 2 of the file but the second node that is kept, so a
    // count of kept nodes would call it children[1]. Its message stands behind a number the reader
    // skips and is messages[1].
    tavrel_test::writeFile(document, R"({"children":[{"type":"design"},{"type":"folder","name":"A"},)"
                                     R"({"type":"folder","name":"B","status":1e999,"messages":[1,)"
                                     R"({"type":"info","code":"c","message":"m"}]}]})");
    const ToolRun check = runTool({"--check", "--strict", document});
    EXPECT_EQ(check.exitCode, 1);
    // The reader's line and the writer's, both by the input's numbering.
    const std::string line = "children[2].status: changed: was Infinity, now null\n";
    const std::size_t first = check.out.find(line);
    ASSERT_NE(first, std::string::npos) << check.out;
    // Searching on from one past the first hit asks for a second copy of the line: one comes from
    // reading and one from writing.
    EXPECT_NE(check.out.find(line, first + 1), std::string::npos) << check.out;
    // The path that counting only the kept nodes would give must not appear.
    EXPECT_EQ(check.out.find("children[1].status"), std::string::npos) << check.out;
    // Inside a node too: the writer counts one "properties" member where the file has two.
    const std::string twice = dir.file("twice.json");
    // The x sits in the first of two "properties" members, hence #1 in its path. Once read, both
    // belong to one node, and the writer's finding still has to be traced back to the right one.
    tavrel_test::writeFile(twice, R"({"properties":{"s":{"x":1e999}},"properties":{"t":{"y":1}}})");
    const ToolRun inside = runTool({"--check", "--strict", twice});
    const std::string member = "properties#1.s.x: changed: was Infinity, now null\n";
    ASSERT_NE(inside.out.find(member), std::string::npos) << inside.out;
    EXPECT_NE(inside.out.find(member, inside.out.find(member) + 1), std::string::npos) << inside.out;
    // A path to a member or a message shows the node that holds it. The ten characters compared
    // are the whole of: folder "B".
    for (const char* path : {"children[2]", "children[2].status", "children[2].messages[1]"})
        EXPECT_EQ(runTool({"--path", path, document}).out.substr(0, 10), "folder \"B\"") << path;
    // In JSON mode the same kind of path gives the value itself, here a single string.
    EXPECT_EQ(runTool({"--json", "--path", "children[2].messages[1].code", document}).out, "\"c\"\n");
    // "." and an empty path both mean the top node. The three nodes are the top, A and B; the
    // skipped element is not counted.
    for (const char* top : {".", ""}) {
        const ToolRun run = runTool({"--summary", "--path", top, document});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("3 nodes"), std::string::npos) << run.out;
    }
}

// Numbers are shown as the library writes them, never shortened into another number.
TEST(InspectTest, NumbersAreTheLibrarysOwnText) {
    TempDir dir;
    const std::string a = dir.file("a.json"), b = dir.file("b.json");
    // The double next above 0.3, and also the result of 0.1 + 0.2. It takes 17 significant digits
    // to write; with 15 it would come out as 0.3 and the two documents would look the same.
    tavrel_test::writeFile(a, R"({"a":0.30000000000000004})");
    tavrel_test::writeFile(b, R"({"a":0.3})");
    EXPECT_EQ(runTool({"--json", a}).out, "{\n\t\"a\":\t0.30000000000000004\n}\n");
    const ToolRun diff = runTool({"--diff", "--json", a, b});
    EXPECT_EQ(diff.exitCode, 1);
    // The old and the new value stand as numbers in the JSON listing, not as strings, and with all
    // their digits.
    EXPECT_NE(diff.out.find("\"from\":\t0.30000000000000004,\n\t\t\"to\":\t0.3\n"), std::string::npos)
        << diff.out;
    EXPECT_NE(runTool({a}).out.find("a = 0.30000000000000004"), std::string::npos);
}

// A section a node uses again after another keeps its place and gathers its properties in their order.
TEST(InspectTest, SectionsShowInTheOrderOfTheirFirstProperty) {
    TempDir dir;
    const std::string document = dir.file("sections.json");
    // Section b is opened, left for a and used again. It is shown once, at its first place, with x
    // and then w. The line break in the raw string becomes part of the document, where JSON takes
    // it as white space.
    tavrel_test::writeFile(document, R"({"guid":"r","properties":{"b":{"x":1},"a":{"z":null},"b":{"w":true}},
        "children":[{"type":"folder","guid":"f","properties":{"a":{"k":1},"c":{"m":3}}}]})");
    // The version and urn lines are not in the document; they are shown for the top node all the
    // same. The folder has its own sections, in its own order.
    EXPECT_EQ(runTool({document}).out, "design r\n  version = \"2.0\"\n  urn = \"$file$\"\n"
                                       "  [b]\n    x (number) = 1\n    w (boolean) = true\n"
                                       "  [a]\n    z (null)\n"
                                       "  folder f\n    [a]\n      k (number) = 1\n"
                                       "    [c]\n      m (number) = 3\n");
    const std::string summary = runTool({"--summary", document}).out;
    // Counts are added up by section name over the whole tree: a has z on the top node and k on
    // the folder, so 2 properties on 2 nodes, while both of b's are on one node. A count of one
    // takes the singular.
    EXPECT_NE(summary.find("sections:\n  internal     8 properties on 2 nodes\n"
                           "  b            2 properties on 1 node\n"
                           "  a            2 properties on 2 nodes\n"
                           "  c            1 property on 1 node\n"),
              std::string::npos)
        << summary;
}

// A raw zero byte gets the library's one reason in every mode.
TEST(InspectTest, AZeroByteFailsEveryModeAlike) {
    TempDir dir;
    const std::string document = dir.file("zero.json");
    // The length is given because the constructor from a plain literal would stop at the zero. The
    // text is 13 bytes long, and the zero stands behind {"a":"yy, which is 8 bytes: offset 8,
    // counted from 0, and column 9, counted from 1.
    tavrel_test::writeFile(document, std::string("{\"a\":\"yy\0zz\"}", 13));
    const std::string reason = document + ":1:9: not JSON: a zero byte at offset 8";
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{document},
                                               {"--json", document},
                                               {"--check", document},
                                               {"--summary", document},
                                               {"--diff", document, document}}) {
        SCOPED_TRACE(arguments.front());
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        // The whole of stderr is compared, so no mode may add a word of its own. --diff gets the
        // same file twice and still reports it once.
        EXPECT_EQ(run.err, "tavrel-inspect: " + reason + "\n");
    }
}

// --diff names nodes by the file's own elements, past those the reader skips.
TEST(InspectTest, DiffPathsCountTheFilesElements) {
    TempDir dir;
    const std::string a = dir.file("a.json"), b = dir.file("b.json");
    // On this side an element that the reader skips stands before the folder, and another before
    // its message; the second document has neither. One node is therefore children[1] here and
    // children[0] there, and the message is messages[1] against messages[0].
    tavrel_test::writeFile(a, R"({"children":[{"type":"design"},{"type":"folder","name":"F","guid":"g",)"
                              R"("status":"a","messages":[5,{"type":"info","code":"c","message":"m"}]}]})");
    tavrel_test::writeFile(b, R"({"children":[{"type":"folder","name":"F","guid":"g","status":"b",)"
                              R"("messages":[{"type":"info","code":"c","message":"n"}]}]})");
    const ToolRun run = runTool({"--diff", "--no-color", a, b});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.out.find("children[1].status | children[0].status: changed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("children[1].messages[1] | children[0].messages[0]"), std::string::npos)
        << run.out;
}

// Texts that look like structure, an escaped key and spaces everywhere do not make the diff take a path
// for plain, nor one for skipped: each line names the file's own element.
TEST(InspectTest, DiffPathsPastTextsThatLookLikeStructure) {
    TempDir dir;
    const std::string a = dir.file("a.json"), b = dir.file("b.json");
    // A name whose text holds an escaped quote, brackets and, at its end, an escaped backslash,
    // followed by a second member with braces in it. Code that looked for brackets or quotes
    // without following the escapes would lose its place.
    const std::string tricky = R"("x\"],[{\\", "code":"}{")";
    tavrel_test::writeFile(a, R"( { "guid" : "r" , "children" : [ { "type" : "folder" , "name" : )" + tricky +
                                  R"( , "guid" : "g" , "status" : "a" } ] } )");
    tavrel_test::writeFile(
        b, R"({"guid":"r","children":[{"type":"bogus","name":)" + tricky +
               R"(,"children":[{"type":"folder"}]},)"
               R"({"type":"folder","name":)" +
               tricky +
               R"(,"guid":"g","status":"b",)"
               R"("mess\u0061ges":[{"code":"c"},{"type":"info","code":"c","message":"m"}]}]})");
    const ToolRun run = runTool({"--diff", "--no-color", a, b});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // For the added message the left side names the folder it was added to, which exists in the
    // first document, where a node added at the top has "-".
    EXPECT_EQ(run.out, "children[0].status | children[1].status: changed \"a\" \xE2\x86\x92 \"b\"\n"
                       "children[0] | children[1].messages[1]: added message info \"c\": \"m\"\n");
}

namespace {

// The document's own texts hold what acts on a terminal: a C1 control (CSI), bidirectional controls, a
// line separator and a byte that is not UTF-8.
const std::string actingDocument =
    R"({"type":"design","name":"x\u009b31m\u202ey)"
    "\xff"
    R"(","guid":"g","properties":{"s\u2066":{"p":"v\u200f"}},)"
    R"("messages":[{"type":"info","code":"c","message":"m\u061c"}],"children":[{"type":"folder","k\u202e":{}}]})";

// What reaches the terminal, without its line ends and the tool's colours: no byte that is not UTF-8, no
// control and no character that reorders the line.
std::string actingPartOf(const std::string& shown) {
    // Walks the text byte by byte and gives back the first thing that would act on a terminal, or
    // an empty string if there is none. A caller compares with "", so a failure prints the
    // offending bytes.
    for (std::size_t at = 0; at < shown.size();) {
        // char may be signed; without the cast 0xFF would be -1 and pass for an ASCII byte below.
        const auto byte = static_cast<unsigned char>(shown[at]);
        if (byte == '\033') {
            // Accepts an escape only as a colour: between the byte after the escape and the next m
            // there may be digits and semicolons alone. In "\033[1;32m" the m is at 6, and the
            // first other character from 2 on is also at 6. In "\033[2J" the J comes first, so up
            // to 8 bytes of it are returned.
            const std::size_t end = shown.find('m', at);
            if (end == std::string::npos || shown.find_first_not_of("0123456789;", at + 2) != end)
                return shown.substr(at, 8);
            at = end + 1;
            continue;
        }
        if (byte < 0x80) {
            // Line feed, carriage return and tab belong to the layout, the carriage returns being
            // the terminal's own; other control characters and DEL count as acting.
            if ((byte < 0x20 && byte != '\n' && byte != '\r' && byte != '\t') || byte == 0x7F)
                return shown.substr(at, 1);
            ++at;
            continue;
        }
        // The few characters the document holds, by their UTF-8 bytes; any other non-ASCII byte is one
        // of the arrow and U+FFFD's.
        for (const char* acting :
             {"\xC2\x9B", "\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x80\x8F", "\xD8\x9C", "\xE2\x80\xA8", "\xFF"})
            if (shown.compare(at, std::strlen(acting), acting) == 0) return acting;
        // Steps through a harmless character one byte at a time. This cannot start a false match
        // inside it, because the sequences searched for begin with a lead byte or with 0xFF, and a
        // continuation byte is neither.
        ++at;
    }
    return "";
}

} // namespace

// On a terminal every mode escapes what would act on it, and keeps its colours; in a pipe or a file the
// bytes stay as they were, for the programs that read them.
TEST(InspectTest, TextsThatActOnATerminalAreEscapedThereAndKeptInPipes) {
    TempDir dir;
    const std::string document = dir.file("acting.json"), other = dir.file("other.json");
    tavrel_test::writeFile(document, actingDocument);
    // The second document for --diff holds a line separator, U+2028, in its name, so both sides of
    // the comparison bring something to escape.
    tavrel_test::writeFile(other, R"({"type":"design","name":"z\u2028","guid":"g"})");
    struct Case {
        std::vector<std::string> arguments;
        std::string shown; // a line of the terminal's text, colours left out
        std::string piped; // the same in a pipe
    };
    // The piped texts are split after \x9B since the digits of 31m would otherwise be read into
    // the hex escape. The --html row has two empty texts, which are found in any output: for that
    // row the exit code and the search for acting characters are what counts.
    const std::vector<Case> cases = {
        {{document},
         "design \"x\\u009b31m\\u202ey\\xff\" g",
         "design \"x\xC2\x9B"
         "31m\xE2\x80\xAEy\xFF\" g"},
        {{"--summary", document}, "  s\\u2066 ", "  s\xE2\x81\xA6 "},
        {{"--json", document}, "\"message\":\t\"m\\u061c\"", "\"message\":\t\"m\xD8\x9C\""},
        {{"--diff", document, other},
         "properties[\"s\\u2066\"].p | .: removed \"v\\u200f\"",
         "properties[\"s\xE2\x81\xA6\"].p | .: removed \"v\xE2\x80\x8F\""},
        {{"--html", document}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const ToolRun terminal = runTool(c.arguments, true);
        EXPECT_EQ(terminal.exitCode, c.arguments.front() == "--diff" ? 1 : 0) << terminal.err;
        // Checked on the raw output, before the colours are taken out, as a sequence that is not a
        // colour would be lost in the stripping.
        EXPECT_EQ(actingPartOf(terminal.out), "");
        std::string stripped;
        for (std::size_t i = 0; i < terminal.out.size(); ++i) {
            if (terminal.out[i] == '\033')
                i = terminal.out.find('m', i);
            else if (terminal.out[i] != '\r')
                stripped += terminal.out[i];
        }
        EXPECT_NE(stripped.find(c.shown), std::string::npos) << stripped;
        const ToolRun piped = runTool(c.arguments);
        EXPECT_NE(piped.out.find(c.piped), std::string::npos) << piped.out;
        // The tree and the comparison are the modes whose colours are asked for here; the escaping
        // of the texts must not have taken those away.
        if (c.arguments.front() == document || c.arguments.front() == "--diff") {
            EXPECT_TRUE(hasEscape(terminal.out)) << "the colours stay";
        }
    }
}

// Messages go to a terminal often enough: file names, arguments and excerpts in them are always escaped,
// and the caret stays under the place the excerpt's escapes moved.
TEST(InspectTest, MessagesEscapeFileNamesAndExcerpts) {
    TempDir dir;
    // None of the files with such names is made, so the tool has to quote the name in its message
    // about a file that it cannot open.
    const std::string titled = dir.file("no\033]0;owned\007.json");
    const std::string c1 = dir.file("csi\xC2\x9B"
                                    "2J\xE2\x80\xAE.json");
    const std::string excerpt = dir.file("excerpt.json");
    // The column counts characters, not bytes: U+202E takes three bytes and counts as one, the
    // stray 0xFF counts as one, and x is therefore number 15 on its line. In the message the two
    // are written as 6 and 4 characters, so the caret stands 8 places further to the right than
    // the column alone would put it.
    tavrel_test::writeFile(excerpt, "{\"type\":\"design\",\n \"name\": \"\xE2\x80\xAE\xFF\" x}");
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{titled},
         "tavrel-inspect: " + dir.file("no\\u001b]0;owned\\u0007.json") +
             ": cannot open: No such file or directory\n"},
        {{"--check", c1},
         "tavrel-inspect: " + dir.file("csi\\u009b2J\\u202e.json") +
             ": cannot open: No such file or directory\n"},
        {{dir.file("line\nbreak.json")},
         "tavrel-inspect: " + dir.file("line\\u000abreak.json") +
             ": cannot open: No such file or directory\n"},
        {{excerpt},
         "tavrel-inspect: " + excerpt +
             ":2:15: not JSON: expected ',' or '}' here: x}\n"
             "     \"name\": \"\\u202e\\xff\" x}\n"
             "                          ^\n"},
        {{"--frobnicate\033[2J", excerpt}, "tavrel-inspect: unknown option --frobnicate\\u001b[2J\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        // Only the start is compared, so text that follows, such as the usage after an unknown
        // option, may change freely.
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
    }
}

// -o naming a file the tool reads, by any name, would replace the document with the page: refused, and the
// document is left as it was. The same bytes under another name are another file.
TEST(InspectTest, AnOutputThatIsOneOfTheInputsIsRefused) {
    TempDir dir;
    const std::string bytes = readFile(fixtures + "every-node-kind.json");
    const std::string document = dir.file("design.json"), other = dir.file("other.json");
    const std::string linked = dir.file("linked.json"), symbolic = dir.file("symbolic.json");
    const std::string copy = dir.file("copy.json");
    tavrel_test::writeFile(document, bytes);
    tavrel_test::writeFile(other, readFile(fixtures + "every-dropped-part.json"));
    // A hard link is a second name of the same file with nothing to show which came first, so
    // comparing or resolving path texts would not reveal it. The symbolic link covers the other
    // way to have two names.
    ASSERT_EQ(link(document.c_str(), linked.c_str()), 0);
    ASSERT_EQ(symlink(document.c_str(), symbolic.c_str()), 0);
    struct Case {
        std::vector<std::string> arguments;
        bool fromStandardInput;
    };
    // The rows reach one file by its own name, by both links and by a path with "/./" in it, on
    // either side of --diff, and with both spellings of the option. In the last row the tool is
    // given no name for its input at all, only the open descriptor.
    const std::vector<Case> cases = {
        {{"--html", document, "-o", document}, false},
        {{"--html", "--check", "--strict", document, "--output=" + document}, false},
        {{"--html", "--diff", other, document, "-o", document}, false},
        {{"--html", "--diff", document, other, "-o", document}, false},
        {{"--html", document, "-o", linked}, false},
        {{"--html", document, "-o", symbolic}, false},
        {{"--html", document, "-o", dir.path().string() + "/./design.json"}, false},
        {{"--html", "-", "-o", document}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[c.arguments.size() - 3] + " -o " + c.arguments.back());
        RunOptions options;
        // runTool opens the document as descriptor 0, so "-" stands for the very file that -o
        // names.
        if (c.fromStandardInput) options.input = document;
        const ToolRun run = runTool(c.arguments, options);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("is the input"), std::string::npos) << run.err;
        // Also what the next row needs: all of them use the same document.
        EXPECT_EQ(readFile(document), bytes);
    }
    // Equal content does not make it the same file, so the copy is overwritten and afterwards
    // starts like a page.
    tavrel_test::writeFile(copy, bytes);
    EXPECT_EQ(runTool({"--html", document, "-o", copy}).exitCode, 0);
    EXPECT_EQ(readFile(copy).compare(0, 15, "<!DOCTYPE html>"), 0);
    EXPECT_EQ(runTool({"--html", document, "-o", "/dev/null"}).exitCode, 0) << "a device holds no document";
}

// -o replaces the old file at once: a reader that has it open keeps the old bytes, and a write that fails
// part-way (here at a file size limit) leaves the old file whole and no temporary file behind.
TEST(InspectTest, ThePageReplacesAnOldFileAtOnceOrNotAtAll) {
    TempDir dir;
    const std::string page = dir.file("page.html");
    const std::string document = fixtures + "every-node-kind.json";
    tavrel_test::writeFile(page, "old page");
    // Holds the old file open across the run. If the page were written into the same file, this
    // descriptor would see the new bytes; if a new file takes over the name, it keeps the old
    // ones.
    const int reader = open(page.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    const ToolRun written = runTool({"--html", document, "-o", page});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    char old[16] = {};
    // Asks for 16 bytes and expects 8, the length of "old page": the old file is neither longer
    // nor shorter than before. The rest of the buffer is zero, which ends the string for the next
    // comparison.
    EXPECT_EQ(pread(reader, old, sizeof old, 0), 8);
    EXPECT_STREQ(old, "old page");
    close(reader);
    EXPECT_EQ(readFile(page).compare(0, 15, "<!DOCTYPE html>"), 0);

    tavrel_test::writeFile(page, "old page");
    RunOptions limited;
    // Less than the page needs, so the write fails after some of it has been stored. The short
    // message on stderr stays well below the limit.
    limited.fileSize = 4096;
    const ToolRun failed = runTool({"--html", document, "-o", page}, limited);
    EXPECT_EQ(failed.exitCode, 2);
    EXPECT_NE(failed.err.find("cannot write " + page + ": File too large"), std::string::npos) << failed.err;
    EXPECT_EQ(readFile(page), "old page");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    // The folder holds the old page and nothing else; a half-written file left beside it would
    // show up in this list.
    EXPECT_EQ(left, std::vector<std::string>{"page.html"});
}

// With stdout closed (>&-) the page's file must not become stdout too: the page is written and the tool
// ends cleanly; a mode that does print to the closed stdout still fails.
TEST(InspectTest, APageToAFileNeedsNoStandardOutput) {
    TempDir dir;
    const std::string document = fixtures + "every-node-kind.json";
    RunOptions closed;
    closed.closedOutput = true;
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--html", document, "-o", dir.file("page.html")},
             {"--html", "--diff", diffFixtures + "base.json", diffFixtures + "each-change.json", "-o",
              dir.file("page.html")}}) {
        SCOPED_TRACE(arguments[1]);
        // Takes away the page of the previous row, so that the check at the end sees what this run
        // wrote.
        std::filesystem::remove(dir.file("page.html"));
        const ToolRun run = runTool(arguments, closed);
        // For the comparison 1 means that differences were found, which is a success as far as the
        // page is concerned.
        EXPECT_EQ(run.exitCode, arguments[1] == "--diff" ? 1 : 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(readFile(dir.file("page.html")).compare(0, 15, "<!DOCTYPE html>"), 0);
    }
    // A mode that has to print fails with EBADF, since descriptor 1 is not open. This run gives no
    // -o, so no file the tool writes to could take that number.
    const ToolRun printed = runTool({"--check", document}, closed);
    EXPECT_EQ(printed.exitCode, 2);
    EXPECT_EQ(printed.err, "tavrel-inspect: cannot write the output: Bad file descriptor\n");
}

// Under an address-space limit (ulimit -v) a large input cannot be held: every mode says so as the library
// does and exits 2, instead of aborting on the exception.
TEST(InspectTest, RunningOutOfMemoryIsAnErrorInEveryMode) {
#ifdef TAVREL_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
#endif
    TempDir dir;
    // The small document serves as the first side of --diff, so there the failure comes after one
    // file has already been read.
    const std::string large = dir.file("large.json"), small = fixtures + "every-node-kind.json";
    // Sparse: it takes no room on the disk, and the tool asks for all of it at once.
    const int fd = open(large.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate extends the new file to 512 MiB without writing any data. The braces make the
    // shift happen in off_t.
    ASSERT_EQ(ftruncate(fd, off_t{512} << 20), 0);
    close(fd);
    RunOptions limited;
    // 128 MiB, a quarter of the file's size, so its content cannot be held in memory whatever else
    // the tool needs.
    limited.addressSpace = rlim_t{128} << 20;
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{large},
                                               {"--json", large},
                                               {"--summary", large},
                                               {"--check", "--strict", large},
                                               {"--diff", small, large},
                                               {"--html", large, "-o", dir.file("page.html")},
                                               {"--html", "--diff", small, large}}) {
        SCOPED_TRACE(arguments.front());
        const ToolRun run = runTool(arguments, limited);
        EXPECT_EQ(run.exitCode, 2);
        // The whole message is compared: no file name and no page or listing before it. A tool
        // that aborted would be killed by SIGABRT, signal 6, and waitFor would give 134 instead of
        // 2.
        EXPECT_EQ(run.err, "tavrel-inspect: out of memory\n");
    }
    // Shows that the limit alone does not make the tool fail; without this, a tool unable to start
    // under it might be mistaken for one that ran out of memory on the input.
    EXPECT_EQ(runTool({small}, limited).exitCode, 0) << "the limit leaves room for a small document";
}
