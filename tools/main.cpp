// SPDX-License-Identifier: MIT
// tavrel-inspect: shows a design document as a tree, re-indented, or with what the library's lenient
// reader leaves out of it.

#include "DocumentCheck.h"
#include "InputDocument.h"
#include "Text.h"
#include "TreeView.h"

#include <tavrel/Tavrel.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

using namespace veltrane::tessary::tavrel;
using namespace tavrel_inspect;

namespace {

constexpr int exitClean = 0;
constexpr int exitDropped = 1;
constexpr int exitError = 2;

const char usage[] = "Usage: tavrel-inspect [--no-color] FILE\n"
                     "       tavrel-inspect --json FILE\n"
                     "       tavrel-inspect --check FILE\n"
                     "       tavrel-inspect --help | --version\n";

const char help[] =
    "Shows a Tavrel design document.\n"
    "\n"
    "  FILE           the design tree as the library reads it: one node per line (kind, name, GUID),\n"
    "                 under it its attributes, its user properties by section with their kinds and\n"
    "                 values, its messages and its children\n"
    "  --json FILE    the document re-indented for reading\n"
    "  --check FILE   what the library's reader drops: FILE is read through the library, the tree is\n"
    "                 written back to text and the two JSON texts are compared; every member or element\n"
    "                 of FILE that did not come back, or came back different, is listed by its path with\n"
    "                 the reason\n"
    "  --no-color     no colours (they are used only when the output is a terminal and NO_COLOR is unset)\n"
    "  --help         this text\n"
    "  --version      the version of the tool and the library\n"
    "\n"
    "How --check pairs the two texts:\n"
    "  - Object members pair by key and occurrence: the second \"x\" of an object with the second \"x\"\n"
    "    of the other. A key that occurs more than once is shown as x#1, x#2. An object whose repeated\n"
    "    key has fewer occurrences in the output is compared with the output's last object of that key\n"
    "    (sections of one name come back merged). Member order is not compared.\n"
    "  - In a node object (the top level, and each child), the elements of all \"children\" members\n"
    "    are paired in order with the output's children, as many as possible: a child with a string\n"
    "    \"guid\" with the child of that GUID, a child without one with a child that got a new GUID;\n"
    "    pairs whose \"type\" and \"role\" agree are preferred. \"messages\" elements pair the same\n"
    "    way by \"code\" and text, preferring the same \"type\". An element left without a partner was\n"
    "    dropped; one that pairs only out of order is reported as reordered.\n"
    "  - Other arrays pair element by element.\n"
    "  - Members the library adds (a new GUID, the root's \"version\" and \"urn\") are not listed.\n"
    "\n"
    "Paths: children[2].properties.custom.x, messages[1]; a key that is not a plain word is written\n"
    "[\"like this\"].\n"
    "\n"
    "Exit status: 0 success (--check: nothing dropped), 1 --check found parts that were dropped or\n"
    "changed, 2 usage error, unreadable file, text that is not JSON or not an object.\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "tavrel-inspect: %s\n", message.c_str());
    return exitError;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "tavrel-inspect: %s\n%s", message.c_str(), usage);
    return exitError;
}

// The library's reading of FILE, from the file itself, as a translator's consumer would do it.
bool readThroughLibrary(Tavrel& document, const std::string& path, std::string& error) {
    if (!document.openForRead()) {
        error = path + ": the library could not read the document";
        return false;
    }
    return true;
}

int showTree(const std::string& path, bool colour) {
    Tavrel document("", path.c_str());
    std::string error;
    if (!readThroughLibrary(document, path, error)) return fail(error);
    printTree(document, colour, stdout);
    return exitClean;
}

int showJson(const InputDocument& input) {
    char* text = cJSON_Print(input.json.get());
    if (!text) return fail("out of memory");
    std::printf("%s\n", text);
    cJSON_free(text);
    return exitClean;
}

int check(const std::string& path, const InputDocument& input) {
    Tavrel document("", path.c_str());
    std::string error;
    if (!readThroughLibrary(document, path, error)) return fail(error);
    UTF8String written;
    if (!document.toJSON(written))
        return fail(path + ": the library cannot write this tree back (nested too deeply)");
    JsonTree output(cJSON_ParseWithLength(written.value(), written.length()));
    if (!output) return fail(path + ": the library's text of the tree is not JSON");

    const std::vector<Difference> differences = compareDocuments(input.json.get(), output.get());
    for (const Difference& difference : differences)
        std::printf("%s: %s\n", difference.path.c_str(), difference.reason.c_str());
    if (differences.empty()) {
        std::printf("nothing dropped: the library reads back every member\n");
        return exitClean;
    }
    std::printf("%zu part%s dropped or changed by the library's reader\n", differences.size(),
                differences.size() == 1 ? "" : "s");
    return exitDropped;
}

} // namespace

int main(int argc, char** argv) {
    enum class Mode { Tree, Json, Check } mode = Mode::Tree;
    bool modeGiven = false, noColour = false, optionsDone = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!optionsDone && argument == "--help") {
            std::printf("%s\n%s", usage, help);
            return exitClean;
        }
        if (!optionsDone && argument == "--version") {
            std::printf("tavrel-inspect %s\n", TAVREL_VERSION_STRING);
            return exitClean;
        }
        if (!optionsDone && (argument == "--json" || argument == "--check")) {
            const Mode chosen = argument == "--json" ? Mode::Json : Mode::Check;
            if (modeGiven && chosen != mode) return usageError("--json and --check exclude each other");
            mode = chosen;
            modeGiven = true;
        } else if (!optionsDone && (argument == "--no-color" || argument == "--no-colour")) {
            noColour = true;
        } else if (!optionsDone && argument == "--") {
            optionsDone = true;
        } else if (!optionsDone && argument.size() > 1 && argument[0] == '-') {
            return usageError("unknown option " + argument);
        } else if (file) {
            return usageError("one FILE only");
        } else {
            file = argv[i];
        }
    }
    if (!file) return usageError("no FILE given");

    InputDocument input;
    std::string error;
    if (!loadInputDocument(file, input, error)) return fail(error);

    switch (mode) {
    case Mode::Json:
        return showJson(input);
    case Mode::Check:
        return check(file, input);
    case Mode::Tree:
        break;
    }
    const char* noColourVariable = std::getenv("NO_COLOR");
    const bool colour = !noColour && isatty(STDOUT_FILENO) && !(noColourVariable && *noColourVariable);
    return showTree(file, colour);
}
