// SPDX-License-Identifier: MIT
#include "CheckResults.h"

#include "InputDocument.h"
#include "Text.h"

#include <tavrel/Tavrel.h>
#include <tavrel/version.h>

#include <cjson/cJSON.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tavrel_inspect {

using namespace veltrane::tessary::tavrel;

namespace {

// What every reason and every error code means, for the rules of the SARIF log. The reasons come from
// the library (DocumentReport::reasonName): the table only adds their descriptions, in the enum's order.
const char* const reasonDescriptions[] = {
    "A \"children\" element that makes no node: skipped with its whole subtree",
    "A property member whose value is an object: dropped with its content",
    "An array led by null, an array or an object: nothing is stored",
    "An array element of another kind than the first: stored as 0, false or \"\"",
    "A message without a string \"type\", a string \"code\" or a usable \"message\": skipped",
    "A message type word other than \"info\", \"warning\" or \"error\": read as info",
    "A member or element of a message that the reader does not use",
    "\"children\", \"messages\", \"properties\" or a section that holds nothing usable",
    "A single value replaced by a later member, and not set again by another",
    "Values stored into an earlier property with the same identifier",
    "A number that is NaN or infinite: JSON has none, so it is written as null",
    "A node whose \"type\" or \"role\" was changed: readers skip it and its subtree",
    "A message whose type is not Info, Warning or Error: left out when written",
    "An attribute named \"children\", \"properties\" or \"messages\": read back as structure",
    "A text that is not valid UTF-8: strict JSON parsers reject the document",
    "A text holding a zero byte: written only up to it",
    "A property that reads back into an earlier one with the same identifier",
    "A number or boolean property without values: reads back as a string one",
    "A key or string with an escaped zero byte (\\u0000): read only up to it",
};
// Counted from the table, so it grows with it. SARIF lists these rules first and the error rules
// after them: with 19 reasons, "cannot-read" is rule 19 and "out-of-memory" rule 24.
constexpr int reasonCount = sizeof reasonDescriptions / sizeof reasonDescriptions[0];

// The codes must match those set in DocumentCheck::error, since SarifWriter finds the rule by
// comparing them. The order fixes each rule's index in the log.
const struct {
    const char* code;
    const char* description;
} errorRules[] = {
    {"cannot-read", "The document could not be opened or read"},
    {"not-json", "The document is not JSON text"},
    {"not-an-object", "The document's top-level value is not an object"},
    {"too-deep", "The document, or its tree written back, nests deeper than the JSON library reads"},
    {"too-large", "The document is longer than --max-size allows"},
    {"out-of-memory", "Memory ran out while the document was checked"},
};

// cJSON copies both the key and the text, so the temporary string may go at the end of the line.
// The call answers null when memory runs out, which is why its result passes through made, like
// that of the other creating calls here.
void addString(cJSON* object, const char* key, const std::string& value) {
    made(cJSON_AddStringToObject(object, key, resultText(value).c_str()));
}

void addNumber(cJSON* object, const char* key, double value) {
    made(cJSON_AddNumberToObject(object, key, value));
}

// Unformatted output has no line breaks, which is what lets the JSON writer keep one document to a
// line. The buffer belongs to cJSON and must go back through cJSON_free, not free or delete.
std::string printed(const cJSON* item) {
    char* text = cJSON_PrintUnformatted(item);
    if (!text) throw std::bad_alloc();
    std::string result(text);
    cJSON_free(text);
    return result;
}

// The caller owns the object until it adds it to a tree. The map is sorted by name, so the same
// counts are always written in the same order.
cJSON* countsObject(const std::map<std::string, long>& counts) {
    cJSON* object = made(cJSON_CreateObject());
    for (const auto& [name, count] : counts) addNumber(object, name.c_str(), static_cast<double>(count));
    return object;
}

std::string plural(long count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// {"a": 2, "b": 1} becomes "a 2, b 1"; an empty map gives an empty text.
std::string countsText(const std::map<std::string, long>& counts) {
    std::string text;
    for (const auto& [name, count] : counts)
        text += (text.empty() ? "" : ", ") + name + " " + std::to_string(count);
    return text;
}

// One line per finding, led by the file: grep and editors read "file: rest" lines.
class TextWriter : public CheckResultsWriter {
public:
    // An unreadable document gets no line for its error here: checkMany prints that on standard
    // error for this format. A clean one yields an empty text, which checkMany skips.
    std::string document(const DocumentCheck& result) override {
        std::string text;
        for (const CheckFinding& finding : result.findings)
            text += result.shown + ": " + finding.path + ": " + finding.text + "\n";
        return text;
    }
    std::string end(const CheckSummary& summary) override {
        std::string text = plural(summary.documents, "document") +
                           " checked: " + std::to_string(summary.clean) + " clean, " +
                           std::to_string(summary.withFindings) + " with findings, " +
                           std::to_string(summary.unreadable) + " unreadable\n";
        // Both breakdowns are left out when they have no entries, so a run without findings or
        // errors ends after the line of totals.
        if (!summary.byReason.empty()) text += "findings by reason: " + countsText(summary.byReason) + "\n";
        if (!summary.byError.empty()) text += "unreadable by error: " + countsText(summary.byError) + "\n";
        return text;
    }
};

// One object of "documents" per line, so that the output also reads well line by line.
class JsonWriter : public CheckResultsWriter {
public:
    explicit JsonWriter(bool strict) : strict(strict) {}
    // Leaves the outer object and its "documents" array open; the output is whole JSON only after
    // end has closed them.
    std::string begin() override {
        return std::string("{\"tool\":\"tavrel-inspect\",\"version\":\"") + TAVREL_VERSION_STRING +
               "\",\"strict\":" + (strict ? "true" : "false") + ",\"documents\":[";
    }
    std::string document(const DocumentCheck& result) override {
        // Holds the tree while it is filled, so an exception from any later step frees it together
        // with what is already attached.
        const JsonTree object(made(cJSON_CreateObject()));
        addString(object.get(), "path", result.path);
        addString(object.get(), "status", statusName(result.status));
        if (result.status == DocumentCheck::Status::Unreadable) {
            cJSON* error = made(cJSON_AddObjectToObject(object.get(), "error"));
            addString(error, "code", result.error.code);
            addString(error, "message", result.error.message);
            // Lines count from 1; 0 means the position is not known, and both members are then
            // left out.
            if (result.error.line > 0) {
                addNumber(error, "line", static_cast<double>(result.error.line));
                addNumber(error, "column", static_cast<double>(result.error.column));
            }
        }
        // Written even when empty, so a reader finds the array in every document object.
        cJSON* findings = made(cJSON_AddArrayToObject(object.get(), "findings"));
        for (const CheckFinding& finding : result.findings) {
            cJSON* item = made(cJSON_CreateObject());
            // Attached before it is filled: from here on the tree's owner frees it if adding a
            // string throws.
            cJSON_AddItemToArray(findings, item);
            addString(item, "reason", finding.reason);
            addString(item, "path", finding.path);
            addString(item, "text", finding.text);
        }
        // The comma goes before each document but the first, because no document knows whether
        // another will follow.
        std::string text = (first ? "\n" : ",\n") + printed(object.get());
        first = false;
        return text;
    }
    std::string end(const CheckSummary& summary) override {
        const JsonTree object(made(cJSON_CreateObject()));
        addNumber(object.get(), "documents", static_cast<double>(summary.documents));
        addNumber(object.get(), "clean", static_cast<double>(summary.clean));
        // This counts documents that have findings, not the findings: one document with five of
        // them adds 1 here and 5 across "byReason".
        addNumber(object.get(), "findings", static_cast<double>(summary.withFindings));
        addNumber(object.get(), "unreadable", static_cast<double>(summary.unreadable));
        cJSON_AddItemToObject(object.get(), "byReason", countsObject(summary.byReason));
        cJSON_AddItemToObject(object.get(), "byError", countsObject(summary.byError));
        // Without documents the array closes directly as "[]"; otherwise on a line of its own. The
        // last brace closes the object that begin opened.
        return std::string(first ? "" : "\n") + "],\n\"summary\":" + printed(object.get()) + "}\n";
    }

private:
    bool strict;
    bool first = true;
};

// A URI reference for a path: relative paths stay relative (code hosts resolve them against the
// checkout), absolute ones become file: URIs; every byte outside the unreserved set and '/' is
// percent-encoded.
std::string uriOf(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = !path.empty() && path[0] == '/' ? "file://" : "";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x80 && std::isalnum(byte)) || (c && std::strchr("-._~/", c)))
            uri += c;
        else
            uri += {'%', hex[byte >> 4], hex[byte & 15]};
    }
    return uri;
}

// A SARIF 2.1.0 log with one run: a rule for every reason and every error code, a result for each finding
// (at its document, with the JSON path as its logical location) and for each unreadable document (with
// the line and column where the parse stopped, when known).
class SarifWriter : public CheckResultsWriter {
public:
    // Builds the rules as a tree but writes the head of the log as text that stops inside
    // "results", so that results can follow one by one without the whole log being held. A result
    // names its rule by position, so reasons and errors must stay in this order.
    std::string begin() override {
        const JsonTree rules(made(cJSON_CreateArray()));
        const auto rule = [&rules](const char* id, const char* description, const char* level) {
            cJSON* item = made(cJSON_CreateObject());
            cJSON_AddItemToArray(rules.get(), item);
            addString(item, "id", id);
            cJSON* text = made(cJSON_AddObjectToObject(item, "shortDescription"));
            addString(text, "text", description);
            cJSON* configuration = made(cJSON_AddObjectToObject(item, "defaultConfiguration"));
            addString(configuration, "level", level);
        };
        // The cast needs the enum to count from 0 without gaps, in the order of the descriptions;
        // otherwise a rule would carry the text of another.
        for (int reason = 0; reason < reasonCount; ++reason)
            rule(DocumentReport::reasonName(static_cast<ReportReason>(reason)), reasonDescriptions[reason],
                 "warning");
        for (const auto& error : errorRules) rule(error.code, error.description, "error");
        return std::string(
                   "{\"$schema\":\"https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/"
                   "sarif-schema-2.1.0.json\",\"version\":\"2.1.0\",\"runs\":[{\"tool\":{\"driver\":"
                   "{\"name\":\"tavrel-inspect\",\"version\":\"") +
               TAVREL_VERSION_STRING + "\",\"semanticVersion\":\"" + TAVREL_VERSION_STRING +
               "\",\"rules\":" + printed(rules.get()) +
               "}},\"columnKind\":\"unicodeCodePoints\",\"results\":[";
    }
    // Yields one result for an unreadable document and one per finding, so a clean document adds
    // nothing to the log.
    std::string document(const DocumentCheck& result) override {
        std::string text;
        if (result.status == DocumentCheck::Status::Unreadable) {
            int index = 0;
            // Stops at the last entry without comparing it, so the index stays inside the table
            // whatever the code. "too-large" stops at 4, which makes its rule index 19 + 4 = 23.
            while (index + 1 < int(std::size(errorRules)) && result.error.code != errorRules[index].code)
                ++index;
            const JsonTree item(
                resultItem(result, result.error.code, reasonCount + index, "error", result.error.message));
            if (result.error.line > 0) {
                // resultItem has made exactly one location with a physical part; the region is
                // added to that one afterwards because only some results have a position.
                cJSON* physical = cJSON_GetObjectItem(
                    cJSON_GetArrayItem(cJSON_GetObjectItem(item.get(), "locations"), 0), "physicalLocation");
                cJSON* region = made(cJSON_AddObjectToObject(physical, "region"));
                addNumber(region, "startLine", static_cast<double>(result.error.line));
                addNumber(region, "startColumn", static_cast<double>(result.error.column));
            }
            text += separator() + printed(item.get());
        }
        for (const CheckFinding& finding : result.findings) {
            int index = 0;
            // The same search as for errors, over the library's names: these were also used as the
            // rule ids, so the id and the index of a result name one rule.
            while (index + 1 < reasonCount &&
                   finding.reason != DocumentReport::reasonName(static_cast<ReportReason>(index)))
                ++index;
            const JsonTree item(
                resultItem(result, finding.reason, index, "warning",
                           (finding.path.empty() ? "." : finding.path) + ": " + finding.text));
            cJSON* location = cJSON_GetArrayItem(cJSON_GetObjectItem(item.get(), "locations"), 0);
            // Positions are looked up only when checkMany asks for them, which it does for this
            // format; a finding without one still names its document.
            if (finding.line > 0) {
                cJSON* region = made(
                    cJSON_AddObjectToObject(cJSON_GetObjectItem(location, "physicalLocation"), "region"));
                addNumber(region, "startLine", static_cast<double>(finding.line));
                addNumber(region, "startColumn", static_cast<double>(finding.column));
            }
            // Sits beside the physical location, not inside it: one tells where in the file, the
            // other where in the JSON. An empty path is the document's root and is shown as ".".
            cJSON* logical = made(cJSON_AddArrayToObject(location, "logicalLocations"));
            cJSON* place = made(cJSON_CreateObject());
            cJSON_AddItemToArray(logical, place);
            addString(place, "fullyQualifiedName", finding.path.empty() ? "." : finding.path);
            text += separator() + printed(item.get());
        }
        return text;
    }
    // Closes, from the inside out, the results, the run, the list of runs and the log that begin
    // left open.
    std::string end(const CheckSummary&) override { return std::string(first ? "" : "\n") + "]}]}\n"; }

private:
    bool first = true;
    // Changes `first`, so it must be called once for each result, in the order they are written.
    // JsonWriter can do this per document, but here a document may give no result or several.
    std::string separator() {
        const char* text = first ? "\n" : ",\n";
        first = false;
        return text;
    }
    static cJSON* resultItem(const DocumentCheck& result, const std::string& rule, int index,
                             const char* level, const std::string& message) {
        cJSON* item = made(cJSON_CreateObject());
        // Frees the half-built item if a step below throws. release at the end hands it to the
        // caller, who must own it in turn, as both callers do with a JsonTree.
        JsonTree owner(item);
        addString(item, "ruleId", rule);
        addNumber(item, "ruleIndex", index);
        addString(item, "level", level);
        addString(made(cJSON_AddObjectToObject(item, "message")), "text", message);
        cJSON* locations = made(cJSON_AddArrayToObject(item, "locations"));
        cJSON* location = made(cJSON_CreateObject());
        cJSON_AddItemToArray(locations, location);
        cJSON* physical = made(cJSON_AddObjectToObject(location, "physicalLocation"));
        // Standard input has no path, so it gets a plain name that reads as a relative reference.
        addString(made(cJSON_AddObjectToObject(physical, "artifactLocation")), "uri",
                  uriOf(result.path == "-" ? "standard-input" : result.path));
        return owner.release();
    }
};

// XML 1.0 text: the five markup characters as entities, and what XML cannot hold at all (controls, bytes
// that are not UTF-8) escaped as the terminal's text escapes it.
std::string xmlText(const std::string& text, TerminalKept kept = TerminalKept::Nothing) {
    std::string result;
    // Markup is replaced after the terminal's escaping, one character at a time, so an entity is
    // never escaped twice: "a<b & c" becomes "a&lt;b &amp; c". Quotes are replaced too, because
    // the same text serves attributes and element content.
    for (const char c : terminalSafe(text, kept)) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        case '\'':
            result += "&apos;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

// JUnit XML: a test case per document, a failure per finding, an error for a document that could not be
// read. The suite's counts lead the file, so the cases are kept until the end.
class JunitWriter : public CheckResultsWriter {
public:
    // Answers an empty text each time and adds to `cases` instead, so memory grows with the number
    // of documents and nothing is output before end.
    std::string document(const DocumentCheck& result) override {
        cases += "    <testcase classname=\"tavrel-inspect.check\" name=\"" + xmlText(result.path) +
                 "\" file=\"" + xmlText(result.path) + "\">";
        if (result.status == DocumentCheck::Status::Unreadable)
            cases += "\n      <error type=\"" + xmlText(result.error.code) + "\" message=\"" +
                     xmlText(result.error.message) + "\">" + xmlText(result.errorText, TerminalKept::Layout) +
                     "</error>";
        for (const CheckFinding& finding : result.findings) {
            const std::string line = (finding.path.empty() ? "." : finding.path) + ": " + finding.text;
            cases += "\n      <failure type=\"" + xmlText(finding.reason) + "\" message=\"" + xmlText(line) +
                     "\">" + xmlText(line) + "</failure>";
        }
        // A clean case closes on the line it opened on; one with an error or failures closes on
        // its own line below them.
        cases += result.findings.empty() && result.status != DocumentCheck::Status::Unreadable
                     ? "</testcase>\n"
                     : "\n    </testcase>\n";
        return {};
    }
    std::string end(const CheckSummary& summary) override {
        // Failures and errors count test cases, not elements: a document with three findings holds
        // three failure elements but adds 1. There is a single suite, so the same counts serve
        // both levels.
        const std::string counts = " tests=\"" + std::to_string(summary.documents) + "\" failures=\"" +
                                   std::to_string(summary.withFindings) + "\" errors=\"" +
                                   std::to_string(summary.unreadable) + "\"";
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"tavrel-inspect --check\"" +
               counts + ">\n  <testsuite name=\"tavrel-inspect --check\"" + counts + " skipped=\"0\">\n" +
               cases + "  </testsuite>\n</testsuites>\n";
    }

private:
    std::string cases;
};

} // namespace

// Each document raises exactly one of the three totals, so they add up to `documents`. Any status
// other than Clean or Findings counts as unreadable. byReason goes by finding: three of one reason
// in a document add 3 there.
void CheckSummary::add(const DocumentCheck& result) {
    ++documents;
    switch (result.status) {
    case DocumentCheck::Status::Clean:
        ++clean;
        break;
    case DocumentCheck::Status::Findings:
        ++withFindings;
        break;
    default:
        ++unreadable;
        ++byError[result.error.code];
    }
    for (const CheckFinding& finding : result.findings) ++byReason[finding.reason];
}

// An unreadable document outweighs findings: ten documents with findings and one unreadable answer
// 2, not 1.
int CheckSummary::exitStatus() const { return unreadable ? 2 : withFindings ? 1 : 0; }

// Must name the same formats as makeResultsWriter. parseBatchOption lets only these through, and
// checkMany uses the writer without testing it for null.
bool isResultsFormat(const std::string& format) {
    return format == "text" || format == "json" || format == "sarif" || format == "junit";
}

// The caller must call begin once, document for each result in output order, then end once: the
// writers keep state between these calls, so one writer serves one run. Only the JSON form records
// `strict`.
std::unique_ptr<CheckResultsWriter> makeResultsWriter(const std::string& format, bool strict) {
    if (format == "text") return std::make_unique<TextWriter>();
    if (format == "json") return std::make_unique<JsonWriter>(strict);
    if (format == "sarif") return std::make_unique<SarifWriter>();
    if (format == "junit") return std::make_unique<JunitWriter>();
    return nullptr;
}

} // namespace tavrel_inspect
