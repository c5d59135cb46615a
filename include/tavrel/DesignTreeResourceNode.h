#pragma once

#include <tavrel/DesignTreeNode.h>

namespace veltrane::tessary::tavrel {

/// A resource: a reference to a file the translator produced. A resource has the empty name.
class TAVREL_EXPORT DesignTreeResourceNode : public DesignTreeNode {
public:
    /// A stand-alone resource, owned by the caller.
    DesignTreeResourceNode();
    ~DesignTreeResourceNode() override;

    bool getRole(UTF8String& value) const;
    void setRole(const UTF8String& value);
    bool getID(UTF8String& value) const;
    void setID(const UTF8String& value);
    bool getURN(UTF8String& value) const;
    /// Stores `value` with every backslash replaced by a slash.
    void setURN(const UTF8String& value);
    /// Stores "$file$" followed by `path` normalised: backslashes become slashes, a leading "." of a path
    /// longer than two bytes is dropped, and a "/" is put in front when the path does not start with one.
    /// For example "./output/scene.bin" gives "$file$/output/scene.bin". Replaces any URN set before.
    void setBubbleURN(const UTF8String& path);
    bool getMIMEType(UTF8String& value) const;
    void setMIMEType(const UTF8String& value);
    /// False also when the stored number is not a number or lies outside the range of int.
    bool getFileSize(int& value) const;
    void setFileSize(int value);
    /// True only when exactly two numbers are stored, both within the range of int.
    bool getFileResolution(int& value0, int& value1) const;
    /// Appends two numbers: a second call leaves four, and getFileResolution then answers false.
    void setFileResolution(int value0, int value1);
};

} // namespace veltrane::tessary::tavrel
