// SPDX-License-Identifier: MIT
#pragma once

#include "document/FileText.h"
#include "tree/DesignTreeNodeImp.h"

namespace veltrane::tessary::tavrel {

class TavrelImp final : public DesignTreeNodeImp {
public:
    enum DocumentState : std::int32_t { Reading = 0, Writing = 1, Closed = 2 };

    TavrelImp(const UTF8String& name, const UTF8String& filePath, const UTF8String& json);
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

private:
    bool readDocument();
    bool readFile(FileText& text) const;
    bool writeDocument() const;

    DocumentState state = Closed;
    UTF8String filePath;
    UTF8String jsonText;
    FileText fileText; // the file's text, kept once read when no JSON text was given
};

} // namespace veltrane::tessary::tavrel
