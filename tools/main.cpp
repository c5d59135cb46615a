// SPDX-License-Identifier: MIT
// tavrel-inspect: shows a design document as a tree, re-indented, summed up, with what the library's
// lenient reader leaves out of it, or against another document.

#include "BatchCheck.h"
#include "DiffReport.h"
#include "DocumentDiff.h"
#include "DocumentPaths.h"
#include "HtmlPage.h"
#include "IndentedJson.h"
#include "InputDocument.h"
#include "LibraryVersion.h"
#include "TerminalOutput.h"
#include "Text.h"
#include "TreeSummary.h"
#include "TreeView.h"

#include <tavrel/Tavrel.h>
#include <tavrel/WideString.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace veltrane::tessary::tavrel;
using namespace tavrel_inspect;

namespace {

// Turns the command line into one mode of work, runs it and answers with an exit status. The
// parser either fills the options or yields a status that ends the program at once; otherwise the
// run loads the input, reads it through the library where the mode needs a tree, and hands it to
// the printer, checker, page writer or comparison. Errors and notes go to stderr, so stdout
// carries nothing but the result. Whatever the route, the status passes through one last step that
// flushes and closes stdout, so nothing may be printed there afterwards.
constexpr int exitClean = 0;
constexpr int exitFound = 1;
constexpr int exitError = 2;

const char usage[] = "Usage: tavrel-inspect [--depth N] [--path PATH] [--no-color] FILE\n"
                     "       tavrel-inspect --json [--path PATH] FILE\n"
                     "       tavrel-inspect --summary [--path PATH] FILE\n"
                     "       tavrel-inspect --check [--strict] FILE\n"
                     "       tavrel-inspect --check [--strict] [--format F] [-o OUT] [-j N] [--glob G]\n"
                     "                      [--files-from LIST [-0]] FILE-OR-FOLDER...\n"
                     "       tavrel-inspect --diff [--ignore-guids] [--json] [--no-color] FILE-A FILE-B\n"
                     "       tavrel-inspect --html [--check [--strict]] [-o OUT] FILE\n"
                     "       tavrel-inspect --html --diff [--ignore-guids] [-o OUT] FILE-A FILE-B\n"
                     "       tavrel-inspect -h | --help | -V | --version\n"
                     "Every form that reads a file also takes --max-size BYTES.\n";

// Far above any design document a person means to read (the tool holds several copies of it in memory),
// low enough that /dev/zero or an endless pipe ends in a few seconds.
constexpr std::int64_t defaultMaxSize = std::int64_t(1) << 30;

const char help[] =
    "Shows a Tavrel design document. FILE may be \"-\" for standard input, a pipe or a FIFO: every mode\n"
    "reads it once.\n"
    "\n"
    "  FILE            the design tree as the library reads it: one node per line (kind, name, GUID),\n"
    "                  under it its attributes, its user properties by section with their kinds and\n"
    "                  values, its messages and its children\n"
    "  --depth N       the first N levels only (1: the top node); a cut node says how many nodes are\n"
    "                  below it\n"
    "  --path PATH     the subtree at PATH only, e.g. children[3].children[0]: any path --check and\n"
    "                  --diff print (a part of a node shows that node; --json shows the part), \".\" for\n"
    "                  the top node; numbers count the file's own elements; with the tree view, --json\n"
    "                  and --summary\n"
    "  --json FILE     the document re-indented for reading\n"
    "  --summary FILE  nodes by kind, sections with their property counts, messages by type, and the\n"
    "                  largest subtrees with their paths\n"
    "  --check FILE    what the library's reader drops: every member or element of FILE that it did not\n"
    "                  turn into the tree as it is, by its path with the reason\n"
    "  --strict        with --check: also what the library's writer would not read back as it is from\n"
    "                  the tree as read (such as a NaN, a changed \"type\", a text that is not UTF-8)\n"
    "  --check FILE-OR-FOLDER...  many documents, checked in parallel: files, folders (searched for\n"
    "                  --glob) and the paths of --files-from; a line FILE: PATH: TEXT per finding, then the\n"
    "                  documents clean, with findings and unreadable, and the findings by reason; while it\n"
    "                  runs, a progress line on standard error when that is a terminal\n"
    "  --format F      with --check, for one document or many: text (the default), json (an object per\n"
    "                  document and a summary; docs/check-results.schema.json), sarif (SARIF 2.1.0, which\n"
    "                  code hosts show) or junit (JUnit XML, which CI servers read); -o OUT writes them to\n"
    "                  the file OUT once complete, replacing it at once\n"
    "  --glob G        the names taken from folders (default *.json; a file named outright is checked)\n"
    "  --files-from LIST  also the paths in LIST, one a line (\"-\": standard input); with -0, each ends\n"
    "                  in a NUL byte (find -print0)\n"
    "  -j N            documents checked at once (default: the processors the tool may run on); each is\n"
    "                  read once and freed before the next, so memory is that of N documents\n"
    "  --diff A B      the structural difference of two documents, one finding per line:\n"
    "                    PATH-IN-A | PATH-IN-B: added, removed, changed FROM -> TO, or moved\n"
    "                  (\"-\" for a side without the node, \".\" for the top node; for a part one side "
    "lacks,\n"
    "                  the path of the node that would hold it). Nodes are matched by GUID; where GUIDs\n"
    "                  differ, children of matched nodes by kind and name in order, so an inserted node is\n"
    "                  one finding; then by kind and name out of order (moved), then by kind between the\n"
    "                  same neighbours (a changed name). Attributes, user properties (by section,\n"
    "                  identifier and value) and messages are compared within each matched pair.\n"
    "  --ignore-guids  with --diff: match by kind and name only and do not compare GUIDs, as for two\n"
    "                  runs of a translator (also chosen, with a note, when no GUID of A occurs in B)\n"
    "  --json          with --diff: the findings as a JSON array of {change, a, b, from, to}\n"
    "  --html          one self-contained HTML page in place of the text (of FILE, of --check FILE or of\n"
    "                  --diff A B: the tree of B with the changes marked); it loads nothing from the\n"
    "                  network and opens in any browser\n"
    "  -o OUT          with --html: write the page to the file OUT, not to standard output; OUT is\n"
    "                  replaced at once, and may not be one of the files read\n"
    "  --no-color      no colours (they are used only when the output is a terminal and NO_COLOR is unset)\n"
    "  --max-size BYTES  refuse input longer than BYTES (a number, or with K, M or G for KiB, MiB, GiB;\n"
    "                  0: no limit); the default, 1G, is there so that /dev/zero or an endless pipe ends\n"
    "  -h, --help      this text\n"
    "  -V, --version   the version of the tool and of the library it runs with\n"
    "\n"
    "Paths: children[2].properties.custom.x, messages[1]; a key that is not a plain word is written\n"
    "[\"like this\"].\n"
    "\n"
    "Exit status: 0 success (--check: nothing dropped; --diff: the same), 1 --check found parts that\n"
    "were dropped or changed (with --strict: or that would not read back), or --diff found differences,\n"
    "2 usage error, unreadable file, text that is not JSON or not an object, output that could not be\n"
    "written. With many documents: 0 all clean, 1 some findings, 2 some could not be read.\n"
    "\n"
    "In CI: tavrel-inspect --check --format junit -o check.xml out/ (or --format sarif -o check.sarif).\n";

// Every message goes to stderr through here: a file name, an argument or an excerpt of a document in it
// cannot act on the terminal, whatever stdout is.
void say(const std::string& message) {
    std::fprintf(stderr, "tavrel-inspect: %s\n", terminalSafe(message, TerminalKept::Layout).c_str());
}

int fail(const std::string& message) {
    say(message);
    return exitError;
}

int usageError(const std::string& message) {
    say(message);
    std::fputs(usage, stderr);
    return exitError;
}

// Everything goes to `out` through its buffer: a full disk or a closed terminal shows only here. errno
// still holds the failed write's error when the buffer filled and failed earlier.
int finish(int status, std::FILE* out) {
    const bool flushed = std::fflush(out) == 0 && !std::ferror(out);
    const int error = errno;
    const bool closed = std::fclose(out) == 0;
    if (flushed && closed) return status;
    const int reason = flushed ? errno : error;
    return fail(std::string("cannot write the output: ") + (reason ? std::strerror(reason) : "write error"));
}

int showVersion(std::FILE* out) {
    std::fprintf(out, "tavrel-inspect %s\n", TAVREL_VERSION_STRING);
    std::string path;
    const std::string version = loadedLibraryVersion(path);
    std::fprintf(out, "libtavrel %s (%s)\n", version.c_str(), path.empty() ? "file unknown" : path.c_str());
    return exitClean;
}

struct Options {
    enum class Mode { Tree, Json, Summary, Check, Diff } mode = Mode::Tree;
    bool json = false, noColour = false, ignoreGuids = false, strict = false, html = false;
    std::string output; // -o, for --html
    int depth = 0;
    std::int64_t maxSize = defaultMaxSize;
    bool pathGiven = false;
    std::string path;
    std::vector<std::string> files;
    BatchOptions batch; // --check of many documents, or its results as data
};

bool colourWanted(const Options& options) {
    const char* noColourVariable = std::getenv("NO_COLOR");
    // An empty NO_COLOR counts as unset. The test looks at stdout, so colours vanish when the
    // output goes to a pipe or file.
    return !options.noColour && isatty(STDOUT_FILENO) && !(noColourVariable && *noColourVariable);
}

// The value of --name VALUE or --name=VALUE; false when it is missing.
bool optionValue(int argc, char** argv, int& i, const std::string& name, std::string& value) {
    const std::string argument = argv[i];
    // Compares the name together with its equals sign: for "--depth=3" the first 8 characters
    // match and the value is "3". The value may be empty here; callers that cannot use an empty
    // one test for it.
    if (argument.size() > name.size() && argument.compare(0, name.size() + 1, name + "=") == 0) {
        value = argument.substr(name.size() + 1);
        return true;
    }
    if (i + 1 >= argc) return false;
    // Moves the caller's index on, so the loop does not read the value as an argument again. The
    // next argument is taken even if it begins with a dash.
    value = argv[++i];
    return true;
}

// A count of bytes: digits, then K, M or G for 2^10, 2^20 or 2^30; false for anything else or an overflow.
bool parseSize(const std::string& text, std::int64_t& size) {
    // The first character has to be a digit, because strtoll would accept leading spaces and a
    // sign.
    if (text.empty() || text.find_first_not_of("0123456789") == 0) return false;
    char* end = nullptr;
    // strtoll reports overflow through errno but does not clear it on success.
    errno = 0;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // All that follows the digits has to be a known unit, so "12KB" and "1.5G" are refused.
    const std::string unit = end;
    const int shift = unit.empty() ? 0 : unit == "K" ? 10 : unit == "M" ? 20 : unit == "G" ? 30 : -1;
    // The test for a negative shift comes first, as shifting by it would be undefined. The limit
    // is shifted down instead of the number up, so the test itself cannot overflow: with G the
    // largest number is 8589934591. "2G" becomes 2 << 30, or 2147483648.
    if (errno || shift < 0 || number > (INT64_MAX >> shift)) return false;
    size = static_cast<std::int64_t>(number) << shift;
    return true;
}

// Parses the command line; a non-negative answer is the exit status to end with at once.
int parse(int argc, char** argv, Options& options, std::FILE* out) {
    using Mode = Options::Mode;
    bool modeGiven = false, optionsDone = false;
    const auto choose = [&](Mode mode, const std::string& word) {
        if (modeGiven && options.mode != mode) return usageError(word + " goes with no other mode");
        options.mode = mode;
        modeGiven = true;
        return -1;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool option = !optionsDone && argument.size() > 1 && argument[0] == '-';
        if (!option) {
            options.files.push_back(argument);
            continue;
        }
        if (argument == "-h" || argument == "--help" || argument == "-V" || argument == "--version") {
            if (argc != 2) return usageError(argument + " takes no other arguments");
            if (argument == "-V" || argument == "--version") return showVersion(out);
            std::fprintf(out, "%s\n%s", usage, help);
            return exitClean;
        }
        int status = -1;
        std::string value;
        if (argument == "--") {
            optionsDone = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--html") {
            options.html = true;
        } else if (argument == "-o" || argument.compare(0, 9, "--output=") == 0 || argument == "--output") {
            if (!optionValue(argc, argv, i, argument == "-o" ? "-o" : "--output", value) || value.empty())
                return usageError(argument + " needs a file name");
            options.output = value;
        } else if (argument == "--check") {
            status = choose(Mode::Check, argument);
        } else if (argument == "--summary") {
            status = choose(Mode::Summary, argument);
        } else if (argument == "--diff") {
            status = choose(Mode::Diff, argument);
        } else if (argument == "--ignore-guids") {
            options.ignoreGuids = true;
        } else if (argument == "--strict") {
            options.strict = true;
        } else if (argument == "--no-color" || argument == "--no-colour") {
            options.noColour = true;
        } else if (argument.compare(0, 7, "--depth") == 0 && (argument.size() == 7 || argument[7] == '=')) {
            if (!optionValue(argc, argv, i, "--depth", value)) return usageError("--depth needs a number");
            char* end = nullptr;
            errno = 0;
            const long depth = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || errno || depth < 1 || depth > 1000000)
                return usageError("--depth needs a whole number of levels from 1, not \"" + value + "\"");
            options.depth = static_cast<int>(depth);
        } else if (argument.compare(0, 10, "--max-size") == 0 &&
                   (argument.size() == 10 || argument[10] == '=')) {
            if (!optionValue(argc, argv, i, "--max-size", value) || !parseSize(value, options.maxSize))
                return usageError(
                    "--max-size needs a number of bytes (such as 1048576, 512K, 64M or 2G; 0: no "
                    "limit), not \"" +
                    value + "\"");
        } else if (argument.compare(0, 6, "--path") == 0 && (argument.size() == 6 || argument[6] == '=')) {
            if (!optionValue(argc, argv, i, "--path", value)) return usageError("--path needs a path");
            options.path = value;
            options.pathGiven = true;
        } else if (const int taken = parseBatchOption(argc, argv, i, options.batch, value)) {
            if (taken < 0) return usageError(value);
        } else {
            return usageError("unknown option " + argument);
        }
        if (status >= 0) return status;
    }
    if (options.json && options.mode == Mode::Tree) options.mode = Mode::Json;
    if (options.json && options.mode != Mode::Json && options.mode != Mode::Diff)
        return usageError("--json goes with --diff only, or on its own");
    if (options.depth && options.mode != Mode::Tree)
        return usageError("--depth applies to the tree view only");
    if (options.pathGiven && (options.mode == Mode::Check || options.mode == Mode::Diff))
        return usageError("--path applies to the tree view, --json and --summary");
    if (options.ignoreGuids && options.mode != Mode::Diff)
        return usageError("--ignore-guids goes with --diff");
    if (options.strict && options.mode != Mode::Check) return usageError("--strict goes with --check");
    if (options.html && (options.json || options.depth || options.pathGiven || options.mode == Mode::Summary))
        return usageError("--html goes with FILE, --check or --diff only");
    if (options.batch.given && (options.mode != Mode::Check || options.html))
        return usageError("--format, --glob, --files-from, -0 and -j go with --check only");
    const bool many =
        options.mode == Mode::Check && !options.html && isBatchCheck(options.batch, options.files);
    if (!options.output.empty() && !options.html && !many)
        return usageError("-o goes with --html, or with --check and --format");
    if (many) {
        const std::string error = batchUsageError(options.batch, options.files);
        return error.empty() ? -1 : usageError(error);
    }
    const std::size_t wanted = options.mode == Mode::Diff ? 2 : 1;
    if (options.files.size() < wanted)
        return usageError(wanted == 2 ? "--diff needs two files, A and B" : "no FILE given");
    if (options.files.size() > wanted)
        return usageError(wanted == 2 ? "--diff takes two files, A and B" : "one FILE only");
    if (wanted == 2 && options.files[0] == "-" && options.files[1] == "-")
        return usageError("standard input can be only one of the two files");
    return -1;
}

// `json` is a part of the tool's own parse, its numbers below the top made raw items of the library's
// text (writeNumbersAsTheLibrary): cJSON's own printing loses digits of some.
int showJson(const cJSON* json, std::FILE* out) {
    // A number by itself, made raw or not, keeps its value.
    if (cJSON_IsNumber(json) || cJSON_IsRaw(json)) {
        std::fprintf(out, "%s\n", numberText(json->valuedouble).c_str());
        return exitClean;
    }
    if (!writeIndented(json, out)) return fail("out of memory");
    std::fputc('\n', out);
    return exitClean;
}

// Prints each finding as "path: text"; answers how many there were.
int printFindings(const DocumentReport& report, std::FILE* out) {
    UTF8String path, text;
    ReportReason reason;
    for (int i = 0; report.getFinding(i, path, reason, text); ++i)
        std::fprintf(out, "%s: %s\n", path.value(), text.value());
    return report.numberOfFindings();
}

// The ending for a count of parts: nothing for 1, "s" for the rest, 0 included.
const char* plural(int count) { return count == 1 ? "" : "s"; }

int check(const InputDocument& input, bool strict, std::FILE* out) {
    std::string error;
    DocumentReport read;
    const std::unique_ptr<Tavrel> document = readThroughLibrary(input, error, &read);
    if (!document) return fail(error);
    const int dropped = printFindings(read, out);
    if (dropped == 0)
        std::fprintf(out, "nothing dropped: the library reads back every member\n");
    else
        std::fprintf(out, "%d part%s dropped or changed by the library's reader\n", dropped, plural(dropped));
    if (!strict) return dropped ? exitFound : exitClean;

    // The writer's findings for the tree as read: what a save of it would not read back as it is. Their
    // paths count the text the writer makes; each is shown by the input's numbering instead.
    DocumentReport written;
    document->setReport(&written);
    UTF8String text;
    const bool printed = document->toJSON(text);
    document->setReport(nullptr);
    // A tree with a node readers would drop is not written, but its report holds the finding that says so.
    if (!printed && document->getError() != DocumentError::NodeDropped)
        return fail(input.name + ": the library cannot write this tree back (nested too deeply)");
    const InputNumbering numbering(read, written);
    UTF8String path, line;
    ReportReason reason;
    for (int i = 0; written.getFinding(i, path, reason, line); ++i)
        std::fprintf(out, "%s: %s\n", numbering.pathOf(i).c_str(), line.value());
    const int lost = written.numberOfFindings();
    if (lost == 0)
        std::fprintf(out, "nothing lost: the tree as read writes back as it is\n");
    else
        std::fprintf(out, "%d part%s of the tree would not read back as %s\n", lost, plural(lost),
                     lost == 1 ? "it is" : "they are");
    return dropped || lost ? exitFound : exitClean;
}

// A nonzero answer when -o names one of the files read: the page would replace the document. The files are
// compared by device and inode of what was opened, so that another name of the same file (a link, a path
// through another folder, /dev/fd/0 for standard input) is found too. A terminal or /dev/null holds no
// document and may be both.
int refuseOutputThatIsAnInput(const Options& options, const std::vector<const InputDocument*>& inputs) {
    if (options.output.empty()) return 0;
    // O_PATH opens without reading, so a device or FIFO is not disturbed and no permission is needed.
    const int fd = ::open(options.output.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!known || S_ISCHR(info.st_mode)) return 0;
    for (const InputDocument* input : inputs)
        if (input->identified && input->device == info.st_dev && input->inode == info.st_ino)
            return fail("-o " + terminalSafe(options.output) + " is the input " + input->name +
                        ": the page would replace it; name another file");
    return 0;
}

// The page goes to standard output, or to -o OUT through the library's save, which replaces the file at
// once: a failure leaves the old file as it was.
int writePage(const std::string& page, const Options& options, int status, std::FILE* out) {
    using veltrane::tessary::core::io::FileDataWriteStream;
    using veltrane::tessary::core::string::StringAlgorithm;
    if (options.output.empty()) {
        std::fwrite(page.data(), 1, page.size(), out);
        return status;
    }
    const std::string shown = terminalSafe(options.output);
    // A device or a pipe the user names (/dev/stdout, a process substitution's /dev/fd/N) is written as a
    // shell's ">" writes it: the library's save keeps to regular files.
    struct stat named {};
    if (::stat(options.output.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode)) {
        const int fd = ::open(options.output.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        bool written = fd >= 0;
        for (std::size_t at = 0; written && at < page.size();) {
            const ssize_t n = ::write(fd, page.data() + at, page.size() - at);
            if (n < 0 && errno == EINTR) continue;
            written = n > 0;
            if (written) at += static_cast<std::size_t>(n);
        }
        const int cause = errno;
        if (fd >= 0 && ::close(fd) != 0 && written)
            return fail("cannot write " + shown + ": " + std::strerror(errno));
        if (!written) return fail("cannot write " + shown + ": " + std::strerror(cause));
        return status;
    }
    const auto path = StringAlgorithm::UTF8Decode(options.output.c_str());
    FileDataWriteStream file(path.value(), 1u << 16);
    bool written = file.openForWrite();
    for (std::size_t at = 0; written && at < page.size();) {
        const auto part = static_cast<unsigned>(std::min<std::size_t>(page.size() - at, 1u << 20));
        written = file.write(page.data() + at, part) == part;
        at += part;
    }
    if (!written || !file.closeForWrite()) {
        const char* refusal = file.failureReason();
        return fail("cannot write " + shown + ": " + (refusal ? refusal : std::strerror(errno)));
    }
    return status;
}

int htmlView(const Options& options, InputDocument& input, std::FILE* out) {
    std::string error;
    if (const int refused = refuseOutputThatIsAnInput(options, {&input})) return refused;
    const bool check = options.mode == Options::Mode::Check;
    DocumentReport read, written;
    DiffInput view; // the tree and its text's layout, the bytes let go
    if (!check) {
        if (!prepareForDiff(input, view, error)) return fail(error);
    } else {
        // The reading's report also says which elements made nodes, so the page names nodes by the file's
        // own.
        view.tree = readThroughLibrary(input, error, &read);
        if (!view.tree) return fail(error);
        std::string().swap(input.bytes);
        view.layout = layoutOf(*view.tree, read);
    }
    if (check && options.strict) {
        UTF8String text;
        view.tree->setReport(&written);
        const bool printed = view.tree->toJSON(text);
        view.tree->setReport(nullptr);
        if (!printed && view.tree->getError() != DocumentError::NodeDropped)
            return fail(input.name + ": the library cannot write this tree back (nested too deeply)");
    }
    const std::string page = htmlViewPage(*view.tree, input.name, view.layout, check ? &read : nullptr,
                                          check && options.strict ? &written : nullptr);
    const bool found = check && (read.numberOfFindings() > 0 || written.numberOfFindings() > 0);
    view.tree.reset();
    return writePage(page, options, found ? exitFound : exitClean, out);
}

void noGuidNote(const std::string& a, const std::string& b) {
    say("no GUID of " + a + " occurs in " + b +
        ": nodes are matched by kind and name, and GUIDs are not compared (as with --ignore-guids)");
}

// The page of a diff keeps each finding as its text, and lets A's tree go before B's is made into the page.
int htmlDiff(const Options& options, std::FILE* out) {
    InputDocument a, b;
    std::string error;
    if (!loadInputText(options.files[0], a, error, options.maxSize) ||
        !loadInputText(options.files[1], b, error, options.maxSize))
        return fail(error);
    if (const int refused = refuseOutputThatIsAnInput(options, {&a, &b})) return refused;
    DiffInput treeA, treeB;
    if (!prepareForDiff(a, treeA, error) || !prepareForDiff(b, treeB, error)) return fail(error);
    HtmlDiffPage pageOfB(*treeB.tree, treeB.layout);
    const DiffSummary result =
        diffDocuments(*treeA.tree, treeA.layout, *treeB.tree, treeB.layout, options.ignoreGuids,
                      [&pageOfB](Finding&& finding) { pageOfB.add(finding); });
    treeA = DiffInput();
    if (!result.byGuid && !options.ignoreGuids) noGuidNote(a.name, b.name);
    const std::string page = pageOfB.page(a.name, b.name, result.byGuid);
    const int status = result.findings == 0 ? exitClean : exitFound;
    treeB = DiffInput();
    return writePage(page, options, status, out);
}

int diff(const Options& options, std::FILE* out) {
    if (options.html) return htmlDiff(options, out);
    DiffInput a, b;
    std::string error;
    // One document at a time, and only its tree and layout kept.
    const auto load = [&error, &options](const std::string& path, DiffInput& input) {
        InputDocument document;
        return loadInputText(path, document, error, options.maxSize) &&
               prepareForDiff(document, input, error);
    };
    if (!load(options.files[0], a) || !load(options.files[1], b)) return fail(error);
    FindingPrinter printer(options.json, colourWanted(options), out);
    const DiffSummary result = diffDocuments(*a.tree, a.layout, *b.tree, b.layout, options.ignoreGuids,
                                             [&printer](Finding&& finding) { printer.print(finding); });
    printer.finish();
    if (!result.byGuid && !options.ignoreGuids) noGuidNote(a.name, b.name);
    if (result.boundedLists > 0)
        std::fprintf(stderr,
                     "tavrel-inspect: %zu list%s of siblings or messages repeat%s names too often to be "
                     "aligned in full: there each occurrence was matched only with those near its place\n",
                     result.boundedLists, result.boundedLists == 1 ? "" : "s",
                     result.boundedLists == 1 ? "s" : "");
    return result.findings == 0 ? exitClean : exitFound;
}

// Many documents, or results as data: written to standard output as they come, or to -o once complete.
int checkMany(const Options& options, std::FILE* out) {
    std::string results;
    const bool toFile = !options.output.empty();
    bool refused = false;
    const int status = checkMany(options.files, options.batch, options.strict, options.maxSize,
                                 toFile ? &results : nullptr, options.output, refused, out);
    if (refused || !toFile) return status;
    return writePage(results, options, status, out);
}

int run(const Options& options, std::FILE* out) {
    using Mode = Options::Mode;
    if (options.mode == Mode::Diff) return diff(options, out);
    if (options.mode == Mode::Check && !options.html && isBatchCheck(options.batch, options.files))
        return checkMany(options, out);
    InputDocument input;
    std::string error;
    // The tool's own parse is for the views that show JSON: the others need the library's tree alone.
    const bool showsJson = !options.html && (options.mode == Mode::Json || options.pathGiven);
    if (!(showsJson ? loadInputDocument : loadInputText)(options.files[0], input, error, options.maxSize))
        return fail(error);
    if (options.html) return htmlView(options, input, out);
    if (options.mode == Mode::Check) return check(input, options.strict, out);
    if (options.mode == Mode::Json) writeNumbersAsTheLibrary(input.json.get());
    if (options.mode == Mode::Json && !options.pathGiven) return showJson(input.json.get(), out);

    // The report of the reading says which element made which node: paths count the file's elements.
    // Only a path and the summary need it: reading without one costs less.
    DocumentReport layout;
    layout.setFindingLimit(0);
    const bool laidOut = options.pathGiven || options.mode == Mode::Summary;
    const std::unique_ptr<Tavrel> document = readThroughLibrary(input, error, laidOut ? &layout : nullptr);
    if (!document) return fail(error);
    const DesignTreeNode* node = document.get();
    const cJSON* element = input.json.get();
    if (options.pathGiven) {
        bool notAPath = false;
        node = nodeAtPath(input.json.get(), *document, layout, options.path, element, error, notAPath);
        if (notAPath) return usageError(error);
        if (!node) return fail(input.name + ": " + error);
    }
    switch (options.mode) {
    case Mode::Json:
        return showJson(element, out);
    case Mode::Summary:
        printSummary(*node, layout, out);
        return exitClean;
    default:
        printTree(*node, colourWanted(options), options.depth, out);
        return exitClean;
    }
}

} // namespace

namespace {

// A standard descriptor the caller closed would be the next one open gives out: -o's file would then also
// be stdout (and closed twice), or get the messages meant for stderr. Each closed one holds /dev/null
// opened the other way round, so that using it fails as the closed descriptor would.
void holdClosedStandardDescriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int held = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    holdClosedStandardDescriptors();
    // On a terminal every printer's text reaches it through the escaping stream.
    std::FILE* out = stdout;
    if (isatty(STDOUT_FILENO))
        if (std::FILE* terminal = terminalOutput(stdout)) out = terminal;
    int status = exitError;
    try {
        Options options;
        status = parse(argc, argv, options, out);
        if (status < 0) status = run(options, out);
    } catch (const std::bad_alloc&) {
        // Said without making a string: there may be no memory for one.
        std::fputs("tavrel-inspect: out of memory\n", stderr);
        status = exitError;
    }
    return finish(status, out);
}
