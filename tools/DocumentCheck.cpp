// SPDX-License-Identifier: MIT
#include "DocumentCheck.h"

#include "DocumentPaths.h"
#include "Text.h"
#include "TextPositions.h"

#include <cctype>
#include <memory>
#include <new>

namespace tavrel_inspect {

using namespace veltrane::tessary::tavrel;

namespace {

// Checks one document, from a file or from a text, and turns whatever happens into a
// DocumentCheck. Both entry points run inside a guard that makes running out of memory an ordinary
// unreadable result. Within it the document is opened with a report attached, and a strict check
// also writes it back with a second report; the findings of both go into one list. Positions are
// looked up last, once the list is complete.
const char* errorCode(DocumentError error) {
    switch (error) {
    case DocumentError::NotJSON:
        return "not-json";
    case DocumentError::NotAnObject:
        return "not-an-object";
    case DocumentError::TooDeep:
        return "too-deep";
    case DocumentError::TooLarge:
        return "too-large";
    case DocumentError::OutOfMemory:
        return "out-of-memory";
    default:
        return "cannot-read";
    }
}

// `said` without the leading `name` and the ":line:column" after it, which the results hold apart.
std::string withoutPlace(const std::string& said, const std::string& name) {
    // With the name "a.json", "a.json:3:7: bad" is cut at 6, then 8, then 10, and past the ": " at
    // 12, leaving "bad". A colon with no digits after it ends the loop, so a message with a line
    // only, or no place at all, works too.
    std::size_t at = said.compare(0, name.size(), name) == 0 ? name.size() : 0;
    for (int part = 0; part < 2 && at < said.size() && said[at] == ':'; ++part) {
        std::size_t digits = at + 1;
        while (digits < said.size() && std::isdigit(static_cast<unsigned char>(said[digits]))) ++digits;
        if (digits == at + 1) break;
        at = digits;
    }
    if (said.compare(at, 2, ": ") == 0) at += 2;
    return said.substr(at);
}

bool validUtf8(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = DocumentFormat::utf8SequenceLength(text.data() + at, text.size() - at);
        // Zero marks bytes that form no sequence, and has to end the loop here, since adding it
        // would never move on.
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// Needs result.shown to be set already, as that is the name cut from the message. Findings
// gathered so far are dropped, so an unreadable result never carries part of a list.
void unreadable(DocumentCheck& result, DocumentError code, const std::string& text) {
    result.status = DocumentCheck::Status::Unreadable;
    result.error.code = errorCode(code);
    result.errorText = text;
    // The person's text carries an excerpt of the line on the lines after the first.
    result.error.message = withoutPlace(text.substr(0, text.find('\n')), result.shown);
    result.findings.clear();
    result.dropped = 0;
}

// Walks the report until getFinding has no more. With a numbering, the path comes from there by
// the finding's index and not from the report itself.
void addFindings(const DocumentReport& report, DocumentCheck& result, const InputNumbering* numbering) {
    UTF8String path, text;
    ReportReason reason;
    for (int i = 0; report.getFinding(i, path, reason, text); ++i)
        result.findings.push_back({DocumentReport::reasonName(reason),
                                   numbering ? numbering->pathOf(i) : path.toStdString(),
                                   text.toStdString()});
}

// The same steps as the single-file --check, with the findings kept instead of printed.
void check(const InputDocument& input, bool strict, bool positions, DocumentCheck& result) {
    DocumentReport read;
    Tavrel document(UTF8String(input.bytes.data(), input.bytes.size()));
    document.setReport(&read);
    const bool opened = document.openForRead();
    // The report is a local of this function, so the document is detached from it as soon as the
    // step it records is over.
    document.setReport(nullptr);
    if (!opened) {
        // Thrown rather than recorded, so that guarded handles every shortage of memory in one
        // place.
        if (document.getError() == DocumentError::OutOfMemory) throw std::bad_alloc();
        unreadable(result, document.getError(), libraryError(document, input.name, input.bytes));
        std::int64_t offset = 0;
        if (!document.getErrorPosition(result.error.line, result.error.column, offset))
            result.error.line = result.error.column = 0;
        return;
    }
    addFindings(read, result, nullptr);
    // Taken from the reading report alone; the strict pass below adds findings but leaves this
    // number as it is.
    result.dropped = read.numberOfFindings();
    if (strict) {
        // A report of its own, because the numbering needs the findings of reading and of writing
        // side by side.
        DocumentReport written;
        document.setReport(&written);
        UTF8String text;
        const bool printed = document.toJSON(text);
        document.setReport(nullptr);
        if (!printed) {
            if (document.getError() == DocumentError::OutOfMemory) throw std::bad_alloc();
            unreadable(result, DocumentError::TooDeep,
                       input.name + ": the library cannot write this tree back (nested too deeply)");
            return;
        }
        const InputNumbering numbering(read, written);
        addFindings(written, result, &numbering);
    }
    // Decided only after both passes, so a document that reads without findings can still get some
    // from being written.
    result.status = result.findings.empty() ? DocumentCheck::Status::Clean : DocumentCheck::Status::Findings;
    // The text is searched for places only when there is something to place; a path that can't be
    // located gets 0 for line and column.
    if (positions && !result.findings.empty()) {
        TextPositions places(input.bytes);
        for (CheckFinding& finding : result.findings)
            if (!places.locate(finding.path, finding.line, finding.column)) finding.line = finding.column = 0;
    }
}

// Runs `load` on a result that already has its path and shown name, so both survive when memory
// runs out halfway.
template <typename Load> DocumentCheck guarded(const std::string& path, const std::string& shown, Load load) {
    DocumentCheck result;
    result.path = path;
    result.shown = shown;
    try {
        load(result);
    } catch (const std::bad_alloc&) {
        // What was made for the document is gone by now; a short message needs little.
        result.findings = std::vector<CheckFinding>();
        // Each field is set again, since `load` may have stopped at any point and left some of
        // them filled.
        result.status = DocumentCheck::Status::Unreadable;
        result.error.code = errorCode(DocumentError::OutOfMemory);
        result.error.message = "out of memory";
        result.error.line = result.error.column = 0;
        result.errorText = result.shown + ": out of memory";
    }
    return result;
}

} // namespace

// Valid UTF-8 passes through unchanged; only a text with a broken sequence is rewritten by
// terminalSafe.
std::string resultText(const std::string& text) { return validUtf8(text) ? text : terminalSafe(text); }

const char* statusName(DocumentCheck::Status status) {
    switch (status) {
    case DocumentCheck::Status::Clean:
        return "clean";
    case DocumentCheck::Status::Findings:
        return "findings";
    default:
        return "unreadable";
    }
}

DocumentCheck checkFile(const std::string& path, bool strict, std::int64_t maxSize, bool positions) {
    return guarded(path, path == "-" ? "standard input" : terminalSafe(path), [&](DocumentCheck& result) {
        InputDocument input;
        std::string error;
        const bool loaded = loadInputText(path, input, error, maxSize);
        // Copied before the outcome is looked at, so an unreadable file's result carries whatever
        // identity the load recorded.
        result.identified = input.identified;
        result.device = input.device;
        result.inode = input.inode;
        if (!loaded)
            unreadable(result, input.failure, error);
        else
            check(input, strict, positions, result);
    });
}

// The same check without a file: no size limit applies, the identity fields are not filled in, and
// positions are not looked up.
DocumentCheck checkText(const std::string& text, const std::string& name, bool strict) {
    // Named as the library names a text of its own when the caller gives no name.
    return guarded(name, name.empty() ? "JSON text" : terminalSafe(name), [&](DocumentCheck& result) {
        InputDocument input;
        input.name = result.shown;
        // As the tool reads a file: without the byte-order marks the library skips, so positions agree.
        input.bytes = text.substr(DocumentFormat::byteOrderMarkLength(text.data(), text.size()));
        check(input, strict, false, result);
    });
}

} // namespace tavrel_inspect
