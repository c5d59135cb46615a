// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Tavrel.h>

#include <cjson/cJSON.h>

#include <cstdint>
#include <memory>
#include <string>

#include <sys/types.h>

namespace tavrel_inspect {

struct JsonDeleter {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonTree = std::unique_ptr<cJSON, JsonDeleter>;

// The file named on the command line, read once and parsed with cJSON; a text that does not parse is
// explained by where and why the library's parse of it stopped.
struct InputDocument {
    std::string name;  // the path as messages show it (terminalSafe), or "standard input" for "-"
    std::string bytes; // without a leading UTF-8 byte-order mark, as the library reads it
    JsonTree json;
    // The file that was read, by fstat of the descriptor it was read from.
    bool identified = false;
    dev_t device = 0;
    ino_t inode = 0;
    // Why loading failed: CannotRead or TooLarge (--max-size); None once it has succeeded.
    veltrane::tessary::tavrel::DocumentError failure = veltrane::tessary::tavrel::DocumentError::None;
};

// Reads and parses `path` ("-": standard input); on failure leaves a one-line explanation in `error`. More
// than `maxSize` bytes (0: no limit) are not read: such input is refused, so that input that never ends
// (/dev/zero, an endless pipe) ends.
bool loadInputDocument(const std::string& path, InputDocument& document, std::string& error,
                       std::int64_t maxSize = 0);
// The same without the parse, for a caller that only hands the bytes to the library: `json` stays null,
// and readThroughLibrary gives the same explanation of a text that does not parse.
bool loadInputText(const std::string& path, InputDocument& document, std::string& error,
                   std::int64_t maxSize = 0);

// The library's tree of the same bytes, given to it as a text: the input is never read a second time.
// With `report`, the reader records in it what it did not turn into the tree.
std::unique_ptr<veltrane::tessary::tavrel::Tavrel>
readThroughLibrary(const InputDocument& document, std::string& error,
                   veltrane::tessary::tavrel::DocumentReport* report = nullptr);

// The library's message for `text`, which `tree` could not read, named by `name`: where the parse stopped,
// with the line and a caret under the column. One reason in every mode.
std::string libraryError(const veltrane::tessary::tavrel::Tavrel& tree, const std::string& name,
                         const std::string& text);

} // namespace tavrel_inspect
