// SPDX-License-Identifier: MIT
#pragma once

#include "InputDocument.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavrel_inspect {

// One finding of a check: the reason's stable name (DocumentReport::reasonName), the path in the input's
// numbering and the library's one-line text.
struct CheckFinding {
    std::string reason;
    std::string path;
    std::string text;
    std::int64_t line = 0, column = 0; // where the part stands in the text, when asked for and known
};

// Why a document could not be checked: a stable code ("cannot-read", "not-json", "not-an-object",
// "too-deep", "too-large", "out-of-memory"), the reason without the file's name, and where the text stops
// being readable when that is known (line and column from 1; 0 when not).
struct CheckError {
    std::string code;
    std::string message;
    std::int64_t line = 0;
    std::int64_t column = 0;
};

// What --check found in one document: plain values only, so that results can be kept, sent to another
// thread or process, and printed in any form after the document is gone.
struct DocumentCheck {
    enum class Status { Clean, Findings, Unreadable };
    std::string path;  // as given
    std::string shown; // the name messages show (InputDocument::name)
    Status status = Status::Clean;
    CheckError error;
    std::string errorText; // the message for a person, as the single-file check says it
    int dropped = 0;       // the reader's findings; the rest of `findings` are the writer's (--strict)
    std::vector<CheckFinding> findings;
    // The file that was read, for refusing an -o that names it.
    bool identified = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// A text as results in JSON, SARIF or Python hold it: valid UTF-8 as it is, anything else escaped as
// terminalSafe escapes it (stray bytes as \x escapes).
std::string resultText(const std::string& text);

const char* statusName(DocumentCheck::Status status);

// Reads `path` ("-": standard input) once and checks it as --check does; with `strict`, also what the
// writer would not read back; with `positions`, each finding's line and column too (TextPositions).
// Never throws: running out of memory is a result too.
DocumentCheck checkFile(const std::string& path, bool strict, std::int64_t maxSize, bool positions = false);
// The same for a JSON text held in memory, named `name` in the results.
DocumentCheck checkText(const std::string& text, const std::string& name, bool strict);

} // namespace tavrel_inspect
