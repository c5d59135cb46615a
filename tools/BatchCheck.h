// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tavrel_inspect {

// What --check takes besides --strict when it checks many documents or writes its results as data.
struct BatchOptions {
    std::string format = "text"; // --format: text, json, sarif or junit
    std::string glob = "*.json"; // --glob: the names taken from folders
    std::string filesFrom;       // --files-from: a file of paths ("-": standard input)
    bool nulSeparated = false;   // -0: its paths end in NUL bytes, not line breaks
    int jobs = 0;                // -j: documents checked at once; 0: the processors the tool may use
    bool given = false;          // any of them
};

// Takes argv[i] when it is one of BatchOptions' options (and its value, moving i past it): 1 when taken,
// 0 when it is not one of them, -1 with `error` set when its value is missing or wrong.
int parseBatchOption(int argc, char** argv, int& i, BatchOptions& options, std::string& error);

// True when --check has more to do than the single-file check: more than one input or none, a folder,
// --files-from, or results in a form other than text.
bool isBatchCheck(const BatchOptions& options, const std::vector<std::string>& inputs);

// A usage error in the inputs of a batch check, or "".
std::string batchUsageError(const BatchOptions& options, const std::vector<std::string>& inputs);

// Checks every document the inputs name (files, folders searched for --glob, the paths of --files-from),
// `jobs` at a time, and writes the results in --format to `out`, or appends them to `collected`
// when it is not null (-o, written by the caller once complete; `output` names that file, so that a
// document that is the same file is refused). Answers the exit status: 0 all clean, 1 some findings, 2
// some document could not be read. `refused`: the output is one of the documents; nothing should be
// written then.
int checkMany(const std::vector<std::string>& inputs, const BatchOptions& options, bool strict,
              std::int64_t maxSize, std::string* collected, const std::string& output, bool& refused,
              std::FILE* out);

} // namespace tavrel_inspect
