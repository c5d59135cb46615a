// SPDX-License-Identifier: MIT
#include <tavrel/Tavrel.h>

#include "document/ByteOrderMark.h"
#include "document/DocumentReportImp.h"
#include "document/DocumentText.h"
#include "document/ItemRelease.h"
#include "document/JsonSyntax.h"
#include "document/ParseFailure.h"
#include "document/ReadRecorder.h"
#include "document/StreamedRead.h"
#include "document/TavrelImp.h"
#include "document/WriteCheck.h"
#include "platform/HeapPrefault.h"
#include "tree/FormatKeys.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cerrno>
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
// From this length on, a read gives the heap's free memory back to the system once it is done.
constexpr std::size_t largeText = 1024 * 1024;

// The wide form the file streams take; empty (so nothing is opened) for a path holding a zero byte, which
// would otherwise name the shorter path before it.
WideString widePath(const UTF8String& path) {
    if (std::strlen(path.value()) != path.length()) return WideString();
    return StringAlgorithm::UTF8Decode(path.value());
}

} // namespace

TavrelImp::TavrelImp(const UTF8String& name, const UTF8String& filePath, const UTF8String& json, bool named)
    : DesignTreeNodeImp(DesignTreeNode::Design, name), filePath(filePath), pathGiven(named), jsonText(json) {
    setURN(keys::urnPlaceholder);
}

TavrelImp::~TavrelImp() {
    if (state != Writing) return;
    state = Closed;
    try {
        writeDocument(false);
    } catch (...) {
        // A destructor cannot report; close() is the way to learn the outcome.
    }
}

void TavrelImp::startCall(bool clearReport) const {
    error = DocumentError::None;
    errorMessage = UTF8String();
    errorLine = errorColumn = 0;
    errorOffset = -1;
    if (report && clearReport) report->clear();
}

bool TavrelImp::fail(DocumentError code, const std::string& message) const {
    error = code;
    errorMessage = UTF8String(message);
    return false;
}

void TavrelImp::outOfMemory() const noexcept {
    // The code first: the message needs memory too, and a short one needs none.
    error = DocumentError::OutOfMemory;
    try {
        errorMessage = UTF8String(source() + ": out of memory");
    } catch (const std::bad_alloc&) {
        errorMessage = UTF8String("out of memory");
    }
}

std::string TavrelImp::source() const {
    if (!filePath.isEmpty()) return filePath.toStdString();
    return pathGiven ? "\"\"" : "JSON text"; // an empty path, shown as one
}

bool TavrelImp::getErrorMessage(UTF8String& message) const {
    if (error == DocumentError::None) return false;
    message = errorMessage;
    return true;
}

bool TavrelImp::getErrorPosition(std::int64_t& line, std::int64_t& column, std::int64_t& offset) const {
    if (errorOffset < 0) return false;
    line = errorLine;
    column = errorColumn;
    offset = errorOffset;
    return true;
}

bool TavrelImp::openForRead() {
    state = Reading;
    startCall();
    try {
        return readDocument();
    } catch (const std::bad_alloc&) {
        outOfMemory();
        throw;
    }
}

bool TavrelImp::openForWrite() {
    state = Writing;
    return true;
}

bool TavrelImp::close() {
    const bool write = state == Writing;
    state = Closed;
    // A close that writes nothing leaves the report of the read before it.
    startCall(write);
    try {
        return write ? writeDocument(true) : true;
    } catch (const std::bad_alloc&) {
        outOfMemory();
        throw;
    }
}

// Which node readers would drop, and why: a text without it would lose the node and its subtree unseen.
std::string TavrelImp::droppedNodeText(const DocumentText& document) const {
    std::string text = "readers would drop " + document.droppedNodePath(*this);
    UTF8String name;
    if (document.droppedNode()->getStringAttribute(keys::name, name))
        text += " " + DocumentReport::quoted(name).toStdString();
    return text + " with its subtree: its \"type\" or \"role\" attribute names no node kind";
}

bool TavrelImp::toJSON(UTF8String& json) const {
    startCall();
    try {
        const DocumentText document(*this, DocumentText::defaultPieceBytes, threads);
        if (document.refusal() == DocumentText::Refusal::DroppedNode) {
            if (report) checkWrittenTree(*this, handle, DocumentReportImp::of(*report));
            return fail(DocumentError::NodeDropped, source() + ": " + droppedNodeText(document));
        }
        if (!document.text())
            return fail(DocumentError::TooDeep,
                        source() + ": the tree nests deeper than the JSON library reads");
        json = UTF8String(document.text());
        if (report) checkWrittenTree(*this, handle, DocumentReportImp::of(*report));
        return true;
    } catch (const std::bad_alloc&) {
        outOfMemory();
        throw;
    }
}

bool TavrelImp::getURN(UTF8String& urn) const { return getStringAttribute(keys::urn, urn); }
void TavrelImp::setURN(const UTF8String& urn) { setStringAttribute(keys::urn, urn); }

DocumentError TavrelImp::readFile(FileText& text) const {
    const WideString path = widePath(filePath);
    FileDataReadStream stream(path.value(), streamBufferSize);
    if (!stream.openForRead()) return DocumentError::CannotRead;
    // The chunks go straight into the text the document keeps: one pass over the file, no copy.
    bool first = true;
    std::uint64_t total = 0;
    while (stream.availableToRead()) {
        // With a limit, one byte past it is read and no more: that byte tells a longer file.
        if (readLimit && total > readLimit) return DocumentError::TooLarge;
        const auto wanted = static_cast<unsigned>(
            readLimit ? std::min<std::uint64_t>(chunkSize, readLimit + 1 - total) : chunkSize);
        char* chunk = text.room(wanted);
        std::size_t got = stream.read(chunk, wanted);
        total += got;
        // Byte-order marks count only at the very start of the file.
        if (const std::size_t marks = first ? byteOrderMarkLength(chunk, got) : 0) {
            std::memmove(chunk, chunk + marks, got - marks);
            got -= marks;
        }
        first = false;
        text.add(got);
    }
    if (readLimit && total > readLimit) return DocumentError::TooLarge;
    text.fit();
    return stream.closeForRead() ? DocumentError::None : DocumentError::CannotRead;
}

bool TavrelImp::readDocument() {
    if (jsonText.isEmpty() && !fileText.text()) {
        if (filePath.isEmpty())
            return fail(DocumentError::NoFilePath,
                        source() + (pathGiven ? ": cannot read: the file path is empty"
                                              : ": cannot read: no JSON text and no file path"));
        FileText read;
        // A failed read keeps nothing: neither the tree nor the text changes.
        errno = 0;
        const DocumentError failure = readFile(read);
        if (failure == DocumentError::TooLarge)
            return fail(failure, source() + ": cannot read: longer than the read limit of " +
                                     std::to_string(readLimit) + " bytes");
        if (failure != DocumentError::None)
            return fail(failure, source() + ": cannot read: " + systemErrorText(errno));
        fileText = std::move(read);
    }
    const bool given = !jsonText.isEmpty();
    const char* text = given ? jsonText.value() : fileText.text();
    std::size_t length = given ? jsonText.length() : fileText.length();
    if (!text) text = "";
    // Marks the file's first chunk did not hold, or a text given in memory starts with; positions count
    // from after them.
    const std::size_t marks = byteOrderMarkLength(text, length);
    text += marks;
    length -= marks;
    // Without a report, a large text, or any on worker threads, is read a piece at a time; a text that read
    // would not take goes the way of the whole parse, which then tells why.
    if (!report && (length >= largeText || threads > 1) && StreamedRead::read(*this, text, length, threads)) {
        if (!textKept) setJSON(UTF8String());
        giveBackUnused();
        return true;
    }
    const char* stop = nullptr;
    const char* topKind = "not JSON";
    std::unique_ptr<cJSON, void (*)(cJSON*)> document(nullptr, cJSON_Delete);
    if (length >= largeText) {
        // A large text's items fill hundreds of megabytes of fresh heap: made present ahead, they cost no
        // page fault each.
        HeapPrefault items(HeapPrefault::forValues(HeapPrefault::valuesIn(text, length), length), threads);
        document.reset(parseDocument(text, stop, topKind));
    } else {
        document.reset(parseDocument(text, stop, topKind));
    }
    if (!document) {
        // cJSON answers a failed allocation as it answers a syntax error: a text it takes with the memory it
        // asks for failed for want of memory. (Hooks into cJSON's allocator would tell it directly, but they
        // are one setting for the whole process, which the caller or another library may use itself.)
        if (stop && jsonLibraryAccepts(text)) throw std::bad_alloc();
        if (!stop)
            return fail(DocumentError::NotAnObject, source() +
                                                        ": not a design document: the top-level value is " +
                                                        topKind + ", not an object");
        const ParseFailure failure = describeParseFailure(text, length, stop);
        errorLine = failure.line;
        errorColumn = failure.column;
        errorOffset = failure.offset;
        return fail(failure.code, source() + ":" + std::to_string(failure.line) + ":" +
                                      std::to_string(failure.column) + ": " + failure.what);
    }
    // The items hold all the tree needs; the recorder alone looks back at the text.
    if (!textKept && !report) setJSON(UTF8String());
    if (!report) {
        nodeFromJSON(document->child);
    } else {
        // A read with a report stays on one thread: the recorder follows the walk's order.
        ReadRecorder recorder(DocumentReportImp::of(*report), document.get(), text, length);
        const ReadTrail top = recorder.start(handle);
        nodeFromJSON(document->child, &top);
        settleReplacedValues(recorder);
        recorder.recordCutStrings();
        if (!textKept) setJSON(UTF8String());
    }
    giveBackUnused();
    // The item tree is several times the tree: glibc would keep its freed blocks resident for as long as
    // the process runs. A large one's pages go back now; a small one's blocks simply serve the next
    // allocations.
    if (length >= largeText) releaseItems(document.release());
    return true;
}

bool TavrelImp::writeDocument(bool recording) const {
    // A document made from a text has no file.
    if (filePath.isEmpty())
        return fail(DocumentError::NoFilePath,
                    source() + (pathGiven ? ": cannot write: the file path is empty"
                                          : ": cannot write: no file path"));
    const DocumentText document(*this, DocumentText::defaultPieceBytes, threads);
    if (recording && report && document.refusal() != DocumentText::Refusal::TooDeep)
        checkWrittenTree(*this, handle, DocumentReportImp::of(*report));
    if (document.refusal() == DocumentText::Refusal::DroppedNode)
        return fail(DocumentError::NodeDropped, source() + ": not written: " + droppedNodeText(document));
    if (!document.text())
        return fail(DocumentError::TooDeep,
                    source() + ": not written: the tree nests deeper than the JSON library reads");
    const WideString path = widePath(filePath);
    FileDataWriteStream stream(path.value(), streamBufferSize);
    // The stream keeps the errno of its first failure when it answers false.
    const auto cannotWrite = [this, &stream]() {
        const int cause = errno;
        const char* refusal = stream.failureReason();
        fail(DocumentError::CannotWrite,
             source() + ": cannot write: " + (refusal ? std::string(refusal) : systemErrorText(cause)));
        errno = cause;
        return false;
    };
    errno = 0;
    if (!stream.openForWrite()) return cannotWrite();
    const char* from = document.text();
    std::size_t left = std::strlen(from);
    while (left > 0) {
        const auto piece = static_cast<unsigned>(left < largestWrite ? left : largestWrite);
        // A short write is a failure; the stream then discards its output and the old file stays.
        if (stream.write(from, piece) != piece) return cannotWrite();
        from += piece;
        left -= piece;
    }
    if (!stream.closeForWrite()) return cannotWrite();
    return true;
}

namespace {
TavrelImp* document(DesignTreeNodeImp* imp) { return static_cast<TavrelImp*>(imp); }
} // namespace

Tavrel::Tavrel(const UTF8String& name, const UTF8String& filePath)
    : DesignTreeNode(new TavrelImp(name, filePath, UTF8String(), true)) {
    document(imp)->handle = this;
}
Tavrel::Tavrel(const UTF8String& json)
    : DesignTreeNode(new TavrelImp(UTF8String(), UTF8String(), json, false)) {
    document(imp)->handle = this;
}
Tavrel::~Tavrel() = default;
bool Tavrel::openForRead() { return document(imp)->openForRead(); }
bool Tavrel::openForWrite() { return document(imp)->openForWrite(); }
bool Tavrel::close() { return document(imp)->close(); }
void Tavrel::setJSON(const UTF8String& json) { document(imp)->setJSON(json); }
void Tavrel::setReadLimit(std::int64_t bytes) { document(imp)->setReadLimit(bytes); }
void Tavrel::setTextKept(bool kept) { document(imp)->setTextKept(kept); }
bool Tavrel::toJSON(UTF8String& json) const { return document(imp)->toJSON(json); }
bool Tavrel::getURN(UTF8String& urn) const { return document(imp)->getURN(urn); }
void Tavrel::setURN(const UTF8String& urn) { document(imp)->setURN(urn); }
void Tavrel::setReport(DocumentReport* report) { document(imp)->setReport(report); }
void Tavrel::setWorkerThreads(int count) { document(imp)->setWorkerThreads(count); }
int Tavrel::workerThreads() const { return document(imp)->workerThreads(); }
DocumentError Tavrel::getError() const { return document(imp)->getError(); }
bool Tavrel::getErrorMessage(UTF8String& message) const { return document(imp)->getErrorMessage(message); }
bool Tavrel::getErrorPosition(std::int64_t& line, std::int64_t& column, std::int64_t& offset) const {
    return document(imp)->getErrorPosition(line, column, offset);
}

} // namespace veltrane::tessary::tavrel
