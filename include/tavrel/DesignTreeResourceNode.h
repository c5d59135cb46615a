// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/DesignTreeNode.h>

namespace veltrane::tessary::tavrel {

/// A resource: a reference to a file the translator produced. A resource has the empty name.
class TAVREL_EXPORT DesignTreeResourceNode : public DesignTreeNode {
public:
    /// A stand-alone resource, owned by the caller: the root of a tree of
    /// its own, never part of a document (see DesignTreeNode). Make a document's nodes with create…Node.
    DesignTreeResourceNode();
    ~DesignTreeResourceNode() override;

    /// The "role" attribute; false when the resource has none (a new resource has none).
    bool getRole(UTF8String& value) const;
    /// Sets the "role" attribute.
    void setRole(const UTF8String& value);
    /// The "id" attribute; false when the resource has none.
    bool getID(UTF8String& value) const;
    /// Sets the "id" attribute.
    void setID(const UTF8String& value);
    /// The "urn" attribute, the reference to the file; false when the resource has none.
    bool getURN(UTF8String& value) const;
    /// Stores `value` with every backslash replaced by a slash.
    void setURN(const UTF8String& value);
    /// Stores "$file$" followed by `path` normalised: backslashes become slashes, a leading "." of a path
    /// longer than two bytes is dropped, and a "/" is put in front when the path does not start with one.
    /// For example "./output/scene.bin" gives "$file$/output/scene.bin". Replaces any URN set before.
    void setBubbleURN(const UTF8String& path);
    /// The "mime" attribute; false when the resource has none.
    bool getMIMEType(UTF8String& value) const;
    /// Sets the "mime" attribute.
    void setMIMEType(const UTF8String& value);
    /// The "size" attribute; false when the resource has none, and also when the stored number is not a
    /// number or lies outside the range of int.
    bool getFileSize(int& value) const;
    /// Sets the "size" attribute (stored as a number).
    void setFileSize(int value);
    /// The "size" attribute as a 64-bit count, for files of 2 GiB and more; false when the resource has
    /// none, and also when the stored number is not a number or lies outside the range of std::int64_t. A
    /// fraction is truncated toward zero. Reads the same number as getFileSize.
    bool getFileSize64(std::int64_t& value) const;
    /// Sets the "size" attribute from a 64-bit count (the same stored number as setFileSize: the document
    /// does not change). getFileSize64 then answers true for every value: up to 2^53 in size it gives the
    /// value back exactly; beyond, the nearest number a double holds (its 53 significant bits), and from
    /// 2^63 - 1023 up to INT64_MAX, whose nearest double 2^63 lies outside std::int64_t, the largest double
    /// below it, 2^63 - 1024 (saturated).
    void setFileSize64(std::int64_t value);
    /// True only when exactly two numbers are stored, both within the range of int.
    bool getFileResolution(int& value0, int& value1) const;
    /// Appends two numbers: a second call leaves four, and getFileResolution then answers false.
    void setFileResolution(int value0, int value1);

private:
    friend class DesignTreeNodeImp;
    // A handle on a node of a tree, whose implementation the tree's arena holds.
    explicit DesignTreeResourceNode(DesignTreeNodeImp* imp);
};

} // namespace veltrane::tessary::tavrel
