// SPDX-License-Identifier: MIT
#pragma once

// The keys and words of the design document, in one place.
namespace veltrane::tessary::tavrel::keys {

// Structure of a node object.
inline constexpr char children[] = "children";
inline constexpr char properties[] = "properties";
inline constexpr char messages[] = "messages";

// Internal attributes made at construction.
inline constexpr char version[] = "version";
inline constexpr char type[] = "type";
inline constexpr char role[] = "role";
inline constexpr char name[] = "name";
inline constexpr char guid[] = "guid";
inline constexpr char urn[] = "urn";

// Attributes of every node.
inline constexpr char status[] = "status";
inline constexpr char progress[] = "progress";
inline constexpr char channel[] = "channel";
inline constexpr char order[] = "order";
inline constexpr char hasThumbnail[] = "hasThumbnail";
inline constexpr char useAsDefault[] = "useAsDefault";

// Attributes of resources.
inline constexpr char id[] = "id";
inline constexpr char mime[] = "mime";
inline constexpr char size[] = "size";
inline constexpr char resolution[] = "resolution";

// Attributes of geometry and views.
inline constexpr char units[] = "units";
inline constexpr char intermediateFile[] = "intermediateFile";
inline constexpr char intermediateID[] = "intermediateID";
inline constexpr char viewableID[] = "viewableID";
inline constexpr char viewTransform[] = "viewtransform";
inline constexpr char viewBox[] = "viewbox";
inline constexpr char setName[] = "set";
inline constexpr char camera[] = "camera";

// Members of a message object.
inline constexpr char messageType[] = "type";
inline constexpr char messageCode[] = "code";
inline constexpr char messageText[] = "message";

// Words.
inline constexpr char formatVersion[] = "2.0";
inline constexpr char role2d[] = "2d";
inline constexpr char role3d[] = "3d";
inline constexpr char urnPlaceholder[] = "$file$";
inline constexpr char info[] = "info";
inline constexpr char warning[] = "warning";
inline constexpr char error[] = "error";
inline constexpr char graphicsRole[] = "graphics";
inline constexpr char packageMimeType[] = "application/veltrane-qel";

} // namespace veltrane::tessary::tavrel::keys
