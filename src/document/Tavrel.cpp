// SPDX-License-Identifier: MIT
#include <tavrel/Tavrel.h>

#include "document/DocumentText.h"
#include "document/TavrelImp.h"
#include "tree/FormatKeys.h"

#include <cjson/cJSON.h>

#include <cstring>
#include <memory>
#include <string>

namespace veltrane::tessary::tavrel {

using core::io::FileDataReadStream;
using core::io::FileDataWriteStream;
using core::string::StringAlgorithm;
using core::string::WideString;

namespace {

constexpr unsigned streamBufferSize = 4096;
constexpr unsigned chunkSize = 16384;
// write() takes an unsigned count: larger texts go in pieces.
constexpr std::size_t largestWrite = std::size_t(1) << 30;

// The wide form the file streams take; empty (so nothing is opened) for a path holding a zero byte, which
// would otherwise name the shorter path before it.
WideString widePath(const UTF8String& path) {
    if (std::strlen(path.value()) != path.length()) return WideString();
    return StringAlgorithm::UTF8Decode(path.value());
}

} // namespace

TavrelImp::TavrelImp(const UTF8String& name, const UTF8String& filePath, const UTF8String& json)
    : DesignTreeNodeImp(DesignTreeNode::Design, name), filePath(filePath), jsonText(json) {
    setURN(keys::urnPlaceholder);
}

TavrelImp::~TavrelImp() {
    if (state != Writing) return;
    state = Closed;
    try {
        writeDocument();
    } catch (...) {
        // A destructor cannot report; close() is the way to learn the outcome.
    }
}

bool TavrelImp::openForRead() {
    state = Reading;
    return readDocument();
}

bool TavrelImp::openForWrite() {
    state = Writing;
    return true;
}

bool TavrelImp::close() {
    const bool write = state == Writing;
    state = Closed;
    return write ? writeDocument() : true;
}

bool TavrelImp::toJSON(UTF8String& json) const {
    const DocumentText document(*this);
    if (!document.text()) return false;
    json = UTF8String(document.text());
    return true;
}

bool TavrelImp::getURN(UTF8String& urn) const { return getStringAttribute(keys::urn, urn); }
void TavrelImp::setURN(const UTF8String& urn) { setStringAttribute(keys::urn, urn); }

bool TavrelImp::readFile(FileText& text) const {
    const WideString path = widePath(filePath);
    FileDataReadStream stream(path.value(), streamBufferSize);
    if (!stream.openForRead()) return false;
    // The chunks go straight into the text the document keeps: one pass over the file, no copy.
    bool first = true;
    while (stream.availableToRead()) {
        char* chunk = text.room(chunkSize);
        std::size_t got = stream.read(chunk, chunkSize);
        // A byte-order mark counts only at the very start of the file.
        if (first && got >= 3 && std::memcmp(chunk, "\xEF\xBB\xBF", 3) == 0) {
            std::memmove(chunk, chunk + 3, got - 3);
            got -= 3;
        }
        first = false;
        text.add(got);
    }
    text.fit();
    return stream.closeForRead();
}

bool TavrelImp::readDocument() {
    if (jsonText.isEmpty() && !fileText.text()) {
        FileText read;
        // A failed read keeps nothing: neither the tree nor the text changes.
        if (!readFile(read)) return false;
        fileText = std::move(read);
    }
    const char* text = jsonText.isEmpty() ? fileText.text() : jsonText.value();
    std::unique_ptr<cJSON, void (*)(cJSON*)> document(parseDocument(text ? text : ""), cJSON_Delete);
    if (!document) return false;
    nodeFromJSON(document->child);
    giveBackUnused();
    return true;
}

bool TavrelImp::writeDocument() const {
    if (filePath.isEmpty()) return false; // a document made from a text has no file
    const DocumentText document(*this);
    if (!document.text()) return false;
    const WideString path = widePath(filePath);
    FileDataWriteStream stream(path.value(), streamBufferSize);
    if (!stream.openForWrite()) return false;
    const char* from = document.text();
    std::size_t left = std::strlen(from);
    while (left > 0) {
        const auto piece = static_cast<unsigned>(left < largestWrite ? left : largestWrite);
        // A short write is a failure; the stream then discards its output and the old file stays.
        if (stream.write(from, piece) != piece) return false;
        from += piece;
        left -= piece;
    }
    return stream.closeForWrite();
}

namespace {
TavrelImp* document(DesignTreeNodeImp* imp) { return static_cast<TavrelImp*>(imp); }
} // namespace

Tavrel::Tavrel(const UTF8String& name, const UTF8String& filePath)
    : DesignTreeNode(new TavrelImp(name, filePath, UTF8String())) {}
Tavrel::Tavrel(const UTF8String& json) : DesignTreeNode(new TavrelImp(UTF8String(), UTF8String(), json)) {}
Tavrel::~Tavrel() = default;
bool Tavrel::openForRead() { return document(imp)->openForRead(); }
bool Tavrel::openForWrite() { return document(imp)->openForWrite(); }
bool Tavrel::close() { return document(imp)->close(); }
void Tavrel::setJSON(const UTF8String& json) { document(imp)->setJSON(json); }
bool Tavrel::toJSON(UTF8String& json) const { return document(imp)->toJSON(json); }
bool Tavrel::getURN(UTF8String& urn) const { return document(imp)->getURN(urn); }
void Tavrel::setURN(const UTF8String& urn) { document(imp)->setURN(urn); }

} // namespace veltrane::tessary::tavrel
