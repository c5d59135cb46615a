// SPDX-License-Identifier: MIT
#include "InputDocument.h"

#include "Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel_inspect {

using namespace veltrane::tessary::tavrel;

namespace {

// Reads to the end once, so that a pipe, a FIFO or a process substitution works like a file.
bool readWholeFile(const std::string& path, InputDocument& document, std::string& error,
                   std::int64_t maxSize) {
    const std::string& name = document.name;
    std::string& bytes = document.bytes;
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    document.failure = DocumentError::CannotRead;
    if (fd < 0) {
        error = name + ": cannot open: " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    document.identified = ::fstat(fd, &info) == 0;
    document.device = info.st_dev;
    document.inode = info.st_ino;
    if (document.identified && S_ISDIR(info.st_mode)) {
        if (!standardInput) ::close(fd);
        error = name + ": cannot read: it is a folder, not a file";
        return false;
    }
    // A file's size is known: its bytes go in at once, not by copies of a doubling string.
    if (S_ISREG(info.st_mode) && info.st_size > 0 && (maxSize <= 0 || info.st_size <= maxSize))
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            error = name + ": cannot read: " + std::strerror(errno);
            if (!standardInput) ::close(fd);
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (maxSize > 0 && bytes.size() > static_cast<std::uint64_t>(maxSize)) {
            document.failure = DocumentError::TooLarge;
            error = name + ": cannot read: longer than " + std::to_string(maxSize) +
                    " bytes, the limit of --max-size";
            if (!standardInput) ::close(fd);
            return false;
        }
    }
    if (!standardInput) ::close(fd);
    document.failure = DocumentError::None;
    return true;
}

// The line that holds the error and a caret under the column, when the line is short enough to help. The
// line is shown as messages show text, so the caret counts the characters of its escapes.
std::string excerpt(const std::string& text, std::size_t lineStart, std::size_t offset) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    if (lineEnd > lineStart && text[lineEnd - 1] == '\r') --lineEnd;
    if (lineEnd - lineStart > 160) return {};
    for (std::size_t i = lineStart; i < lineEnd; ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20 && text[i] != '\t') return {};
    const std::size_t column = std::min(offset, lineEnd) - lineStart;
    const std::string before = terminalSafe(text.data() + lineStart, column, TerminalKept::Layout);
    std::string caret;
    for (const char c : before)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) caret += c == '\t' ? '\t' : ' ';
    const std::string line = terminalSafe(text.data() + lineStart, lineEnd - lineStart, TerminalKept::Layout);
    return "\n    " + line + "\n    " + caret + "^";
}

} // namespace

std::string libraryError(const Tavrel& tree, const std::string& name, const std::string& text) {
    UTF8String message;
    if (!tree.getErrorMessage(message)) return name + ": the library could not read the document";
    std::string said = message.toStdString();
    const std::string source = "JSON text";
    if (said.compare(0, source.size(), source) == 0) said = name + said.substr(source.size());
    std::int64_t line = 1, column = 1, at = 0;
    if (tree.getError() == DocumentError::NotJSON && tree.getErrorPosition(line, column, at)) {
        const std::size_t offset = std::min(static_cast<std::size_t>(at < 0 ? 0 : at), text.size());
        // rfind finds no line break on the first line: npos + 1 is 0.
        const std::size_t lineStart = offset == 0 ? 0 : text.rfind('\n', offset - 1) + 1;
        said += excerpt(text, lineStart, offset);
    }
    return said;
}

bool loadInputText(const std::string& path, InputDocument& document, std::string& error,
                   std::int64_t maxSize) {
    document.name = path == "-" ? "standard input" : terminalSafe(path);
    if (!readWholeFile(path, document, error, maxSize)) return false;
    // The library drops the byte-order marks at the start; so does the tool, so positions agree with it.
    document.bytes.erase(0,
                         DocumentFormat::byteOrderMarkLength(document.bytes.data(), document.bytes.size()));
    return true;
}

bool loadInputDocument(const std::string& path, InputDocument& document, std::string& error,
                       std::int64_t maxSize) {
    if (!loadInputText(path, document, error, maxSize)) return false;
    const std::string& name = document.name;
    const std::string& text = document.bytes;
    // Parsed as the library parses it, up to a zero byte, so that both take or refuse the same texts.
    document.json.reset(cJSON_Parse(text.c_str()));
    if (!document.json || !cJSON_IsObject(document.json.get())) {
        Tavrel probe(UTF8String(text.data(), text.size()));
        probe.openForRead();
        error = libraryError(probe, name, text);
        return false;
    }
    return true;
}

std::unique_ptr<Tavrel> readThroughLibrary(const InputDocument& document, std::string& error,
                                           DocumentReport* report) {
    auto tree = std::make_unique<Tavrel>(UTF8String(document.bytes.data(), document.bytes.size()));
    tree->setReport(report);
    const bool read = tree->openForRead();
    tree->setReport(nullptr);
    if (!read) {
        error = libraryError(*tree, document.name, document.bytes);
        return nullptr;
    }
    return tree;
}

} // namespace tavrel_inspect
