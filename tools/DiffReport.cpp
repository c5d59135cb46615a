// SPDX-License-Identifier: MIT
#include "DiffReport.h"

#include <cstring>
#include <string>

namespace tavrel_inspect {

// Writes each finding of a diff to a stream as soon as it is handed over, either as a line of text
// or as one element of a JSON array. In JSON form the array is put together across calls: the
// first finding opens it, later ones add a separator, and finish closes it, so finish must come
// once after the last print. The change word is shared by both forms.
const char* changeWord(Finding::Change change) {
    switch (change) {
    case Finding::Change::Added:
        return "added";
    case Finding::Change::Removed:
        return "removed";
    case Finding::Change::Changed:
        return "changed";
    case Finding::Change::Moved:
        return "moved";
    }
    return "?";
}

namespace {

// The parameter of the terminal's colour sequence: green, red, yellow and cyan, with 0 for no
// colour.
const char* changeColour(Finding::Change change) {
    switch (change) {
    case Finding::Change::Added:
        return "32";
    case Finding::Change::Removed:
        return "31";
    case Finding::Change::Changed:
        return "33";
    case Finding::Change::Moved:
        return "36";
    }
    return "0";
}

// An absent node and the top node, whose path is empty, would otherwise both print as nothing.
std::string shownPath(bool present, const std::string& path) {
    if (!present) return "-";
    return path.empty() ? "." : path;
}

} // namespace

void FindingPrinter::print(const Finding& finding) {
    const std::string word = changeWord(finding.change);
    if (!json) {
        std::string detail = finding.detail;
        // The detail starts with the change word; only the word is painted.
        if (colour && detail.compare(0, word.size(), word) == 0)
            detail = "\033[" + std::string(changeColour(finding.change)) + "m" + word + "\033[0m" +
                     detail.substr(word.size());
        std::fprintf(out, "%s | %s: %s\n", shownPath(finding.inA, finding.pathA).c_str(),
                     shownPath(finding.inB, finding.pathB).c_str(), detail.c_str());
        return;
    }
    // Printed as the one element of an array, so that its indentation is the whole array's.
    JsonTree list(cJSON_CreateArray());
    cJSON* item = cJSON_CreateObject();
    // The list owns the item from here on, so freeing the list frees everything added below.
    cJSON_AddItemToArray(list.get(), item);
    cJSON_AddStringToObject(item, "change", word.c_str());
    cJSON_AddItemToObject(item, "a",
                          finding.inA ? cJSON_CreateString(finding.pathA.c_str()) : cJSON_CreateNull());
    cJSON_AddItemToObject(item, "b",
                          finding.inB ? cJSON_CreateString(finding.pathB.c_str()) : cJSON_CreateNull());
    // A copy, because the list deletes what it holds and the finding keeps its own tree.
    cJSON_AddItemToObject(item, "from",
                          finding.from ? cJSON_Duplicate(finding.from.get(), true) : cJSON_CreateNull());
    cJSON_AddItemToObject(item, "to",
                          finding.to ? cJSON_Duplicate(finding.to.get(), true) : cJSON_CreateNull());
    char* text = cJSON_Print(list.get());
    if (!text) return;
    const std::size_t length = std::strlen(text);
    // Without the array's brackets; elements are joined as cJSON joins them.
    std::fprintf(out, "%s%.*s", first ? "[" : ", ", static_cast<int>(length - 2), text + 1);
    first = false;
    cJSON_free(text);
}

void FindingPrinter::finish() {
    // With no findings the opening bracket is still unwritten, so both are printed here and the
    // output is a valid empty array.
    if (json) std::fprintf(out, "%s]\n", first ? "[" : "");
}

} // namespace tavrel_inspect
