// SPDX-License-Identifier: MIT
#pragma once

#include "tree/DesignTreeNodeImp.h"

#include <tavrel/ICameraDefinition.h>
#include <tavrel/Package.h>

namespace veltrane::tessary::tavrel {

// Gives each kind of child node an implementation class with the attributes particular to it. Each
// constructor passes its fixed kind to the DesignTreeNodeImp constructor, which writes the
// matching type and role properties. The classes add methods but no data members, so their state
// is held in the lists of the base class. The 2D and 3D geometry classes share a middle class for
// their common attributes, and the cast helper at the end goes from the base pointer to one of
// these classes.
class DesignTreeFolderNodeImp final : public DesignTreeNodeImp {
public:
    // The arena and the GUID come last, in this order, because appendChild passes them after the
    // arguments of the kind. Without an arena the node becomes the root of its own tree.
    explicit DesignTreeFolderNodeImp(const UTF8String& name, BlockArena* arena = nullptr,
                                     const UTF8String* guid = nullptr)
        : DesignTreeNodeImp(DesignTreeNode::Folder, name, arena, guid) {}
    bool getRole(UTF8String& value) const;
    void setRole(const UTF8String& value);
};

class DesignTreeResourceNodeImp final : public DesignTreeNodeImp {
public:
    // Takes no name, unlike the other kinds, and hands an empty one to the base, so the name
    // property still exists.
    explicit DesignTreeResourceNodeImp(BlockArena* arena = nullptr, const UTF8String* guid = nullptr)
        : DesignTreeNodeImp(DesignTreeNode::Resource, UTF8String(), arena, guid) {}
    bool getRole(UTF8String& value) const;
    void setRole(const UTF8String& value);
    bool getID(UTF8String& value) const;
    void setID(const UTF8String& value);
    bool getURN(UTF8String& value) const;
    void setURN(const UTF8String& value);
    void setBubbleURN(const UTF8String& path);
    bool getMIMEType(UTF8String& value) const;
    void setMIMEType(const UTF8String& value);
    bool getFileSize(int& value) const;
    // The size travels as an int, so with a 32-bit int the largest value that can be given is
    // 2147483647.
    void setFileSize(int value);
    bool getFileResolution(int& value0, int& value1) const;
    void setFileResolution(int value0, int value1);
};

// The attributes 2D and 3D geometry have in common.
class DesignTreeGeometryNodeImp : public DesignTreeNodeImp {
public:
    using DesignTreeNodeImp::DesignTreeNodeImp;
    bool getUnits(UTF8String& value) const;
    void setUnits(const UTF8String& value);
    bool getIntermediateFile(UTF8String& value) const;
    void setIntermediateFile(const UTF8String& value);
    bool getIntermediateID(UTF8String& value) const;
    void setIntermediateID(const UTF8String& value);
    bool getViewableID(UTF8String& value) const;
    void setViewableID(const UTF8String& value);
};

class DesignTreeGeometry2dNodeImp final : public DesignTreeGeometryNodeImp {
public:
    // The kind fixed here makes the base constructor store keys::role2d as the role, next to the
    // type word shared with 3D geometry.
    explicit DesignTreeGeometry2dNodeImp(const UTF8String& name, BlockArena* arena = nullptr,
                                         const UTF8String* guid = nullptr)
        : DesignTreeGeometryNodeImp(DesignTreeNode::Geometry2d, name, arena, guid) {}
    bool getViewToModelTransform(double& value0, double& value1, double& value2, double& value3) const;
    void setViewToModelTransform(double value0, double value1, double value2, double value3);
};

class DesignTreeGeometry3dNodeImp final : public DesignTreeGeometryNodeImp {
public:
    // The type word is the same as for 2D geometry; only the role stored by the base constructor,
    // keys::role3d, tells the two apart when childKindOf reads them back.
    explicit DesignTreeGeometry3dNodeImp(const UTF8String& name, BlockArena* arena = nullptr,
                                         const UTF8String* guid = nullptr)
        : DesignTreeGeometryNodeImp(DesignTreeNode::Geometry3d, name, arena, guid) {}
    // The package is taken by non-const reference, so the caller must have one of its own and keep
    // it alive during the call.
    void addZarnResources(package::Package& package, const UTF8String& folder);
};

class DesignTreeView2dNodeImp final : public DesignTreeNodeImp {
public:
    // Derives straight from the node base, so a view has none of the geometry attributes such as
    // units.
    explicit DesignTreeView2dNodeImp(const UTF8String& name, BlockArena* arena = nullptr,
                                     const UTF8String* guid = nullptr)
        : DesignTreeNodeImp(DesignTreeNode::View2d, name, arena, guid) {}
    bool getViewBox(double& value0, double& value1, double& value2, double& value3) const;
    void setViewBox(double value0, double value1, double value2, double value3);
};

class DesignTreeView3dNodeImp final : public DesignTreeNodeImp {
public:
    // Stored with the type word of a 2D view and the 3D role, as with geometry.
    explicit DesignTreeView3dNodeImp(const UTF8String& name, BlockArena* arena = nullptr,
                                     const UTF8String* guid = nullptr)
        : DesignTreeNodeImp(DesignTreeNode::View3d, name, arena, guid) {}
    bool getSetName(UTF8String& value) const;
    void setSetName(const UTF8String& value);
    void setCamera(const package::ICameraDefinition& camera);
    // The camera is filled in through the caller's object, while setCamera only reads the one it
    // is given. The result must be checked before the camera is used.
    bool getCamera(package::ICameraDefinition& camera) const;
};

// The implementation of a handle of a known kind.
template <typename Imp> Imp* as(DesignTreeNodeImp* imp) { return static_cast<Imp*>(imp); }

// Every backslash replaced by a slash, nothing else changed.
UTF8String withSlashes(const UTF8String& path);

} // namespace veltrane::tessary::tavrel
