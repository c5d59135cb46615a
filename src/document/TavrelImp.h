// SPDX-License-Identifier: MIT
#pragma once

#include "document/FileText.h"
#include "tree/DesignTreeNodeImp.h"

#include <tavrel/DocumentError.h>
#include <tavrel/DocumentReport.h>

#include <cstdint>
#include <string>

namespace veltrane::tessary::tavrel {

class DocumentText;

class TavrelImp final : public DesignTreeNodeImp {
public:
    enum DocumentState : std::int32_t { Reading = 0, Writing = 1, Closed = 2 };

    // `named`: made with a file path (which may be empty), not from a JSON text.
    TavrelImp(const UTF8String& name, const UTF8String& filePath, const UTF8String& json, bool named);
    // Saves first when open for writing, like ~Tavrel; the outcome is lost.
    ~TavrelImp() override;

    bool openForRead();
    bool openForWrite();
    bool close();
    void setJSON(const UTF8String& json) {
        jsonText = json;
        fileText.clear();
    }
    bool toJSON(UTF8String& json) const;
    bool getURN(UTF8String& urn) const;
    void setURN(const UTF8String& urn);

    void setReadLimit(std::int64_t bytes) { readLimit = bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0; }
    void setTextKept(bool kept) { textKept = kept; }
    void setReport(DocumentReport* into) { report = into; }
    void setWorkerThreads(int count) {
        threads = count > 1 ? static_cast<unsigned>(count < 256 ? count : 256) : 1;
    }
    int workerThreads() const { return threads > 1 ? static_cast<int>(threads) : 0; }
    DocumentError getError() const { return error; }
    bool getErrorMessage(UTF8String& message) const;
    bool getErrorPosition(std::int64_t& line, std::int64_t& column, std::int64_t& offset) const;

private:
    bool readDocument();
    // None, or CannotRead (errno says why), or TooLarge.
    DocumentError readFile(FileText& text) const;
    // `recording`: false for the destructor's save, whose report may be gone already.
    bool writeDocument(bool recording) const;
    // Clears the error, and the report when the call records one, at the start of a call.
    void startCall(bool clearReport = true) const;
    bool fail(DocumentError code, const std::string& message) const;
    // Records DocumentError::OutOfMemory, with the shortest message when even that cannot be made.
    void outOfMemory() const noexcept;
    // The name messages start with: the file path ("" when it is empty), or "JSON text" for a document made
    // from one.
    std::string source() const;
    std::string droppedNodeText(const DocumentText& document) const;

    // The error of the last openForRead, close or toJSON; toJSON is const, hence mutable.
    mutable DocumentError error = DocumentError::None;
    mutable UTF8String errorMessage;
    mutable std::int64_t errorLine = 0;
    mutable std::int64_t errorColumn = 0;
    mutable std::int64_t errorOffset = -1;
    DocumentReport* report = nullptr; // the caller's, not owned
    std::uint64_t readLimit = 0;      // bytes of a file openForRead reads at most; 0: no limit
    unsigned threads = 1;             // the most threads a save or toJSON may use
    bool textKept = true;             // the text read stays for the next openForRead

public:
    const DesignTreeNode* handle = nullptr; // the Tavrel, for the report's nodes

private:
    DocumentState state = Closed;
    UTF8String filePath;
    bool pathGiven; // constructed with a file path, even an empty one
    UTF8String jsonText;
    FileText fileText; // the file's text, kept once read when no JSON text was given
};

} // namespace veltrane::tessary::tavrel
