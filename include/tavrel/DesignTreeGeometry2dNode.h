#pragma once

#include <tavrel/DesignTreeNode.h>

namespace veltrane::tessary::tavrel {

/// 2D geometry: a drawing or sheet of the design.
class TAVREL_EXPORT DesignTreeGeometry2dNode : public DesignTreeNode {
public:
    /// A stand-alone 2D geometry node named `name`, owned by the caller.
    explicit DesignTreeGeometry2dNode(const UTF8String& name);
    ~DesignTreeGeometry2dNode() override;

    bool getUnits(UTF8String& value) const;
    void setUnits(const UTF8String& value);
    bool getIntermediateFile(UTF8String& value) const;
    /// Stores `value` with every backslash replaced by a slash; nothing else changes.
    void setIntermediateFile(const UTF8String& value);
    bool getIntermediateID(UTF8String& value) const;
    void setIntermediateID(const UTF8String& value);
    bool getViewableID(UTF8String& value) const;
    void setViewableID(const UTF8String& value);
    /// True only when exactly four numbers are stored.
    bool getViewToModelTransform(double& value0, double& value1, double& value2, double& value3) const;
    /// Appends four numbers: a second call leaves eight, and the getter then answers false.
    void setViewToModelTransform(double value0, double value1, double value2, double value3);
};

} // namespace veltrane::tessary::tavrel
