// SPDX-License-Identifier: MIT
#include "DocumentGenerator.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <utility>

namespace tavrel_bench {

namespace tv = veltrane::tessary::tavrel;
using veltrane::tessary::core::string::UTF8String;

namespace {

// splitmix64: the same numbers on every platform and standard library.
class Random {
public:
    // The seed is the whole state, so equal seeds give equal sequences.
    explicit Random(std::uint64_t seed) : state(seed) {}
    // Steps the state by an odd constant, then mixes a copy of it; the unsigned arithmetic has to
    // wrap modulo 2^64. Adding, dropping or reordering a draw anywhere changes what is generated
    // after it for the same seed.
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. n must be positive: zero would divide by zero, and a negative n would
    // become a huge unsigned divisor.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // Both ends are included: between(2, 4) is 2 + below(3), so 2, 3 or 4. hi must not be less
    // than lo.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    // The length comes from the array type, so a table can grow without a count to update, though
    // a new length changes what a given seed picks.
    template <std::size_t N> const char* pick(const char* const (&words)[N]) {
        return words[below(static_cast<int>(N))];
    }

private:
    std::uint64_t state;
};

// Repeated entries act as weights: three of the six make "success" about half of all picks.
const char* const kStatus[] = {"success", "success", "success", "pending", "failed", "inprogress"};
const char* const kProgress[] = {"translation complete", "translation complete", "50% of geometry translated",
                                 "queued for translation", "translating geometry"};
const char* const kUnits[] = {"mm", "m", "cm", "in", "ft"};
// userProperties() takes up to three distinct names from here, so the table needs at least three
// entries.
const char* const kSections[] = {"identity", "material", "hidden", "custom", "metadata", "physical"};
// attributes() compares the picked role with "thumbnail" to choose the resolution, so that
// spelling must stay the same in both places.
const char* const kResourceRoles[] = {"graphics", "thumbnail", "metadata", "preview"};
const char* const kMime[] = {"application/veltrane-qel", "image/png", "application/json",
                             "application/octet-stream"};
// "Bolt M8" holds a space, so node names and resource paths made from these words can hold one
// too.
const char* const kPartWords[] = {"Bracket", "Housing", "Shaft",  "Flange",   "Cover",  "Gasket",
                                  "Spacer",  "Bolt M8", "Washer", "Bearing",  "Panel",  "Frame",
                                  "Rib",     "Hinge",   "Clamp",  "Manifold", "Sleeve", "Plate"};
const char* const kMaterials[] = {
    "Stainless steel AISI 304", "Aluminium 6061-T6",    "ABS plastic, matte", "Brass C360",
    "Titanium Ti-6Al-4V",       "Polycarbonate, clear", "Grey cast iron",     "Oak veneer"};
const char* const kTexts[] = {"Level 2 - Structural",      "Issued for construction",
                              "Checked by design review",  "Imported from assembly",
                              "Revision pending approval", "Default"};
const char* const kLayers[] = {"Walls", "Roof", "Doors", "Windows", "Furniture", "Annotations", "Grid"};
// User property identifiers: none of them is an attribute key, so every one makes a new property.
const char* const kIds[] = {
    "partNumber", "description", "material",   "mass",       "volume",     "area",
    "density",    "visible",     "selectable", "layers",     "tolerances", "comment",
    "revision",   "author",      "createdOn",  "finish",     "colour",     "supplier",
    "cost",       "quantity",    "locked",     "tags",       "bounds",     "elevation",
    "phase",      "category",    "family",     "mirrored",   "weldable",   "reviewedOn",
    "lengths",    "flags",       "designer",   "approvedBy", "lineWeight", "translucent"};
const char* const kMessages[] = {"Texture not found", "Geometry could not be tessellated", "Unit mismatch",
                                 "Missing reference", "Translation took longer than expected"};

// Pads with zeros to at least `width` digits: number("output/", 42, 5) gives "output/00042", and a
// width of 1 adds no padding. Text beyond 63 characters would be cut off, so prefixes must stay
// short.
std::string number(const char* prefix, long value, int width) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%0*ld", prefix, width, value);
    return buffer;
}

// Lays two draws out as a version 4 GUID: `a` fills the first three groups and `b` the last two.
// The literal 4 is the version, and 0x8000 over 14 random bits keeps the fourth group within 8000
// to bfff. The 36 characters and the terminator fit the buffer.
std::string guid(Random& random) {
    std::uint64_t a = random.next(), b = random.next();
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xfff),
                  static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3fff)),
                  static_cast<unsigned long long>(b & 0xffffffffffffull));
    return buffer;
}

// A decimal that prints short: three digits after the point at most.
double decimal(Random& random, int whole) { return random.below(whole * 1000) / 1000.0; }

// The type decides which vector holds the value: strings for texts, numbers for numbers and
// booleans. fill() and items() read index 0 of single values without checking, so each such branch
// must push one. A null property returns before any draw.
UserProperty userProperty(Random& random, const char* id, bool isNull) {
    using Type = UserProperty::Type;
    UserProperty p;
    p.id = id;
    if (isNull) {
        p.type = Type::Null;
        return p;
    }
    // One roll is compared with rising limits, which gives strings 36%, numbers 26%, booleans 14%,
    // string arrays 10%, number arrays 10% and boolean arrays 4%. A roll of 80 fails 36, 62 and 76
    // and makes a string array.
    int roll = random.below(100);
    if (roll < 36) {
        p.type = Type::String;
        int form = random.below(4);
        if (form == 0)
            p.strings.push_back(random.pick(kMaterials));
        else if (form == 1)
            p.strings.push_back(random.pick(kTexts));
        else if (form == 2)
            p.strings.push_back(number("PN-", random.between(10000, 99999), 5) + "-A/Rev-" +
                                char('A' + random.below(8)));
        else
            p.strings.push_back(std::string(random.pick(kPartWords)) + " for " + random.pick(kPartWords) +
                                " assembly");
    } else if (roll < 62) {
        p.type = Type::Number;
        // The int arm is converted to double, the common type of the two. Half the numbers are
        // whole, 0 to 5000, the others run from 0 to 999.999.
        p.numbers.push_back(random.chance(50) ? random.between(0, 5000) : decimal(random, 1000));
    } else if (roll < 76) {
        p.type = Type::Boolean;
        p.numbers.push_back(random.below(2));
    } else if (roll < 86) {
        p.type = Type::StringArray;
        // Layers are drawn independently, so one list may name the same layer twice.
        for (int i = random.between(2, 4); i > 0; --i) p.strings.push_back(random.pick(kLayers));
    } else if (roll < 96) {
        p.type = Type::NumberArray;
        for (int i = random.between(2, 6); i > 0; --i) p.numbers.push_back(decimal(random, 100));
    } else {
        p.type = Type::BooleanArray;
        for (int i = random.between(2, 4); i > 0; --i) p.numbers.push_back(random.below(2));
    }
    return p;
}

void userProperties(Random& random, Node& node, std::size_t& count) {
    constexpr int ids = static_cast<int>(sizeof kIds / sizeof kIds[0]);
    constexpr int sectionNames = static_cast<int>(sizeof kSections / sizeof kSections[0]);
    // The upper bound must not exceed the number of identifiers in kIds, and the lower bound must
    // cover the largest number of sections, since each section gets at least one property.
    int total = random.between(8, 20);
    int sections = random.between(2, 3);
    // Distinct identifiers and section names, drawn by a partial shuffle.
    int idOrder[ids], sectionOrder[sectionNames];
    for (int i = 0; i < ids; ++i) idOrder[i] = i;
    for (int i = 0; i < sectionNames; ++i) sectionOrder[i] = i;
    // Step i swaps a random entry from position i onwards into place i, so the first `total` slots
    // are distinct without shuffling the rest.
    for (int i = 0; i < total; ++i) std::swap(idOrder[i], idOrder[i + random.below(ids - i)]);
    for (int i = 0; i < sections; ++i)
        std::swap(sectionOrder[i], sectionOrder[i + random.below(sectionNames - i)]);
    // Exactly one property of each node is null, whichever section it lands in.
    int nullAt = random.below(total);
    int used = 0;
    for (int s = 0; s < sections; ++s) {
        Section section;
        section.name = kSections[sectionOrder[s]];
        // Leaves at least one property for each later section, and the last takes what remains.
        // With 8 properties in 3 sections the first gets 1 to 6; if it takes 6, the second can
        // only take 1 and the last gets 1.
        int share = s == sections - 1 ? total - used : random.between(1, total - used - (sections - s - 1));
        // `used` runs on across the sections, so an identifier is unique in the whole node and not
        // just in its section.
        for (int i = 0; i < share; ++i, ++used)
            section.properties.push_back(userProperty(random, kIds[idOrder[used]], used == nullAt));
        node.sections.push_back(std::move(section));
    }
    count += static_cast<std::size_t>(total);
}

// Needs node.kind to be set already, because the switch fills only the fields of that kind and
// leaves the others at their defaults.
void attributes(Random& random, Node& node) {
    node.guid = guid(random);
    node.status = random.pick(kStatus);
    node.progress = random.pick(kProgress);
    node.order = random.below(1000);
    switch (node.kind) {
    case Kind::Geometry2d:
    case Kind::Geometry3d:
        node.units = random.pick(kUnits);
        break;
    case Kind::Resource: {
        node.role = random.pick(kResourceRoles);
        node.mime = random.pick(kMime);
        // Stored without the "$file$/" prefix, which items() puts in front; fill() hands the path
        // over as it is.
        node.urnPath = number("output/", random.below(100000), 5) + "/" + random.pick(kPartWords) + ".bin";
        node.size = random.between(1000, 50000000);
        // Thumbnails get a fixed 256 x 256 and use no draws for it; other roles draw width and
        // height.
        bool thumbnail = node.role == "thumbnail";
        node.resolution[0] = thumbnail ? 256 : random.between(640, 4096);
        node.resolution[1] = thumbnail ? 256 : random.between(480, 2160);
        break;
    }
    case Kind::View2d:
        node.viewBox[0] = 0;
        node.viewBox[1] = 0;
        node.viewBox[2] = random.chance(50) ? 841 : decimal(random, 1200);
        node.viewBox[3] = random.chance(50) ? 594 : decimal(random, 900);
        break;
    case Kind::View3d:
        // Eighths from -625 to 625 are exact in a float, so widening them to double in items()
        // adds no stray digits to the text.
        for (int i = 0; i < 6; ++i) node.camera[i] = static_cast<float>(random.between(-5000, 5000)) / 8;
        // Elements 6 to 8 are the vector (0, 0, 1), which has length one as the Camera's
        // UnitVector3 calls for; 9 to 11 are the scalars.
        node.camera[6] = 0;
        node.camera[7] = 0;
        node.camera[8] = 1;
        node.camera[9] = 1.5f;
        node.camera[10] = static_cast<float>(random.between(1, 90));
        node.camera[11] = 0.25f;
        node.cameraInteger = random.below(2);
        break;
    default:
        break;
    }
}

void maybeMessages(Random& random, Node& node) {
    if (!random.chance(10)) return;
    for (int i = random.between(1, 2); i > 0; --i) {
        Message m;
        // The number serves three times: it picks the code letter below, indexes the words in
        // items() and is cast to the library's MessageType in fill(). 0 is info, 1 warning, 2
        // error.
        m.type = random.below(3);
        m.text = random.pick(kMessages);
        m.code = number(m.type == 2 ? "E" : m.type == 1 ? "W" : "I", random.below(100), 2);
        // Set for about half the messages, so that items() writes both forms of "message".
        // argument2 stays empty in generated documents.
        if (random.chance(50)) m.argument1 = std::string(random.pick(kPartWords)) + ".png";
        node.messages.push_back(std::move(m));
    }
}

// Spends a budget of nodes depth first: folders under the root, geometry in folders, resources and
// views in geometry, sometimes a resource in a view. `made` rises as `budget` falls, so once the
// root is counted their sum stays at the number asked for.
class Builder {
public:
    // The budget must be at least 1: run() takes one off for the root, and an unsigned zero would
    // wrap round to a huge count.
    Builder(std::size_t budget, std::uint64_t seed) : random(seed), budget(budget) {}

    Document run() {
        Document d;
        d.root.kind = Kind::Design;
        d.root.name = "Generated design";
        describe(d.root);
        // The root does not pass through add(), so its share is taken here. Each folder() call
        // then uses at least one node, which ends the loop; the last folder may be cut short.
        --budget;
        while (budget > 0) folder(d.root);
        d.nodes = made;
        d.userProperties = properties;
        return d;
    }

private:
    // Returns nullptr, with nothing drawn, once the budget is spent. The pointer leads into
    // parent.children and holds only until that parent gets another child, since the vector may
    // move its elements.
    Node* add(Node& parent, Kind kind, std::string name) {
        if (budget == 0) return nullptr;
        --budget;
        Node child;
        child.kind = kind;
        child.name = std::move(name);
        // Runs after the kind is set, because attributes() depends on it, and before the node is
        // moved into its parent.
        describe(child);
        parent.children.push_back(std::move(child));
        return &parent.children.back();
    }

    void describe(Node& node) {
        ++made;
        attributes(random, node);
        userProperties(random, node, properties);
        maybeMessages(random, node);
    }

    // An uncut call makes 7 to 55 nodes: the folder and 2 to 6 geometries, each with 1 or 2
    // resources and 1 to 3 views that may hold one more resource. Only the children of the
    // innermost node in use grow, which keeps f, geometry and view valid.
    void folder(Node& parent) {
        // The name is built before describe() raises `made`, so it carries the number of nodes
        // already there: the first folder, right after the root, is "Folder 1".
        Node* f = add(parent, Kind::Folder, number("Folder ", static_cast<long>(made), 1));
        if (!f) return;
        for (int g = random.between(2, 6); g > 0 && budget > 0; --g) {
            bool is3d = random.chance(60);
            Node* geometry =
                add(*f, is3d ? Kind::Geometry3d : Kind::Geometry2d,
                    std::string(random.pick(kPartWords)) + number(" ", static_cast<long>(made), 6));
            if (!geometry) return;
            for (int r = random.between(1, 2); r > 0; --r) add(*geometry, Kind::Resource, "");
            // v counts down, so three views are added as "View 3", "View 2", "View 1".
            for (int v = random.between(1, 3); v > 0 && budget > 0; --v) {
                Node* view = add(*geometry, is3d ? Kind::View3d : Kind::View2d,
                                 number(is3d ? "View " : "Sheet ", v, 1));
                if (view && random.chance(50)) add(*view, Kind::Resource, "");
            }
        }
    }

    Random random;
    std::size_t budget;
    std::size_t made = 0;
    std::size_t properties = 0;
};

// --- the library side ------------------------------------------------------------------------------

using Point = veltrane::tessary::core::math::Point3<float>;
using Unit = veltrane::tessary::core::math::UnitVector3<float>;

// Presents the flat camera array of a Node through the library's camera interface: elements 0 to 2
// are the first point, 3 to 5 the second, 6 to 8 the unit vector and 9 to 11 the scalars.
class Camera : public veltrane::tessary::package::ICameraDefinition {
public:
    explicit Camera(const Node& n)
        : first(n.camera[0], n.camera[1], n.camera[2]), second(n.camera[3], n.camera[4], n.camera[5]),
          unit(n.camera[6], n.camera[7], n.camera[8]), scalars{n.camera[9], n.camera[10], n.camera[11]},
          integer(n.cameraInteger) {}
    void setFirstPoint(const Point& p) override { first = p; }
    // The reference leads into this object and ends with it; fill() passes a temporary that lives
    // until setCamera() returns.
    const Point& getFirstPoint() const override { return first; }
    const Point& getSecondPoint() const override { return second; }
    void setSecondPoint(const Point& p) override { second = p; }
    void setUnitVector(const Unit& v) override { unit = v; }
    const Unit& getUnitVector() const override { return unit; }
    void setFirstScalar(float v) override { scalars[0] = v; }
    float getFirstScalar() const override { return scalars[0]; }
    void setSecondScalar(float v) override { scalars[1] = v; }
    float getSecondScalar() const override { return scalars[1]; }
    void setInteger(int v) override { integer = v; }
    int getInteger() const override { return integer; }
    void setThirdScalar(float v) override { scalars[2] = v; }
    float getThirdScalar() const override { return scalars[2]; }

private:
    Point first, second;
    Unit unit;
    float scalars[3];
    int integer;
};

UTF8String text(const std::string& s) { return UTF8String(s.data(), s.size()); }

// Declared ahead because child() and fill() call each other to walk down the tree.
void fill(tv::DesignTreeNode& t, const Node& n);

// Creates the library node that matches n.kind, then has fill() set it up. fill() casts back by
// the same kind, so the two switches must agree.
void child(tv::DesignTreeNode& parent, const Node& n) {
    switch (n.kind) {
    case Kind::Folder:
        fill(*parent.createFolderNode(text(n.name)), n);
        break;
    // No name is passed here, while items() writes any name that is not empty. The two sides agree
    // because Builder gives resources an empty name.
    case Kind::Resource: {
        tv::DesignTreeResourceNode* r = parent.createResourceNode();
        fill(*r, n);
        break;
    }
    case Kind::Geometry2d:
        fill(*parent.createGeometry2dNode(text(n.name)), n);
        break;
    case Kind::Geometry3d:
        fill(*parent.createGeometry3dNode(text(n.name)), n);
        break;
    case Kind::View2d:
        fill(*parent.createView2dNode(text(n.name)), n);
        break;
    case Kind::View3d:
        fill(*parent.createView3dNode(text(n.name)), n);
        break;
    // A design occurs only as the root, which buildTree() creates itself.
    case Kind::Design:
        break;
    }
}

void fill(tv::DesignTreeNode& t, const Node& n) {
    t.setGUID(text(n.guid));
    t.setStatus(text(n.status));
    t.setProgress(text(n.progress));
    t.setOrder(n.order);
    switch (n.kind) {
    case Kind::Geometry2d:
        // The cast is unchecked and relies on child() having created this type for this kind.
        static_cast<tv::DesignTreeGeometry2dNode&>(t).setUnits(text(n.units));
        break;
    case Kind::Geometry3d:
        static_cast<tv::DesignTreeGeometry3dNode&>(t).setUnits(text(n.units));
        break;
    case Kind::Resource: {
        auto& r = static_cast<tv::DesignTreeResourceNode&>(t);
        r.setRole(text(n.role));
        r.setBubbleURN(text(n.urnPath));
        r.setMIMEType(text(n.mime));
        r.setFileSize(n.size);
        r.setFileResolution(n.resolution[0], n.resolution[1]);
        break;
    }
    case Kind::View2d:
        static_cast<tv::DesignTreeView2dNode&>(t).setViewBox(n.viewBox[0], n.viewBox[1], n.viewBox[2],
                                                             n.viewBox[3]);
        break;
    case Kind::View3d:
        static_cast<tv::DesignTreeView3dNode&>(t).setCamera(Camera(n));
        break;
    default:
        break;
    }
    using Type = UserProperty::Type;
    for (const Section& s : n.sections) {
        UTF8String section = text(s.name);
        for (const UserProperty& p : s.properties) {
            UTF8String id = text(p.id);
            switch (p.type) {
            case Type::String:
                t.createStringProperty(id, text(p.strings[0]), section);
                break;
            case Type::Number:
                t.createNumberProperty(id, p.numbers[0], section);
                break;
            case Type::Boolean:
                t.createBooleanProperty(id, p.numbers[0] != 0, section);
                break;
            case Type::Null:
                t.createNullProperty(id, section);
                break;
            case Type::StringArray: {
                tv::StringProperty* a = t.createStringPropertyArray(id, section);
                for (const std::string& v : p.strings) a->addValue(text(v));
                break;
            }
            case Type::NumberArray: {
                tv::NumberProperty* a = t.createNumberPropertyArray(id, section);
                for (double v : p.numbers) a->addValue(v);
                break;
            }
            case Type::BooleanArray: {
                tv::BooleanProperty* a = t.createBooleanPropertyArray(id, section);
                for (double v : p.numbers) a->addValue(v != 0);
                break;
            }
            }
        }
    }
    // The cast needs the library's enumerators to run info, warning, error from 0, as the word
    // list in items() does.
    for (const Message& m : n.messages)
        t.addMessage(static_cast<tv::DesignTreeNode::MessageType>(m.type), text(m.text), text(m.code),
                     text(m.argument1), text(m.argument2));
    for (const Node& c : n.children) child(t, c);
}

// --- the cJSON side: the same members in the same order ---------------------------------------------

void add(cJSON* object, const char* key, const std::string& value) {
    // cJSON copies the characters, and the object takes over the new item, so nothing here has to
    // be freed.
    cJSON_AddItemToObject(object, key, cJSON_CreateString(value.c_str()));
}
void add(cJSON* object, const char* key, double value) {
    cJSON_AddItemToObject(object, key, cJSON_CreateNumber(value));
}
template <typename T> void addArray(cJSON* object, const char* key, const T* values, int count) {
    cJSON* a = cJSON_CreateArray();
    for (int i = 0; i < count; ++i)
        cJSON_AddItemToArray(a, cJSON_CreateNumber(static_cast<double>(values[i])));
    cJSON_AddItemToObject(object, key, a);
}

// Both dimensions share one word; the "role" member that items() writes next tells 2d from 3d.
const char* typeWord(Kind k) {
    switch (k) {
    case Kind::Design:
        return "design";
    case Kind::Folder:
        return "folder";
    case Kind::Resource:
        return "resource";
    case Kind::Geometry2d:
    case Kind::Geometry3d:
        return "geometry";
    default:
        return "view";
    }
}

// cJSON prints members in the order they were added, so the order of these calls is part of the
// result: moving one breaks the match with the library's text.
void items(cJSON* o, const Node& n) {
    if (n.kind == Kind::Design) add(o, "version", std::string("2.0"));
    cJSON_AddItemToObject(o, "type", cJSON_CreateString(typeWord(n.kind)));
    if (n.kind == Kind::Geometry2d || n.kind == Kind::View2d)
        cJSON_AddItemToObject(o, "role", cJSON_CreateString("2d"));
    if (n.kind == Kind::Geometry3d || n.kind == Kind::View3d)
        cJSON_AddItemToObject(o, "role", cJSON_CreateString("3d"));
    if (!n.name.empty()) add(o, "name", n.name);
    add(o, "guid", n.guid);
    if (n.kind == Kind::Design) add(o, "urn", std::string("$file$"));
    add(o, "status", n.status);
    add(o, "progress", n.progress);
    add(o, "order", n.order);
    switch (n.kind) {
    case Kind::Geometry2d:
    case Kind::Geometry3d:
        add(o, "units", n.units);
        break;
    case Kind::Resource:
        // For a resource "role" comes here, after "order", and not straight after "type" as for
        // geometry and views.
        add(o, "role", n.role);
        add(o, "urn", "$file$/" + n.urnPath);
        add(o, "mime", n.mime);
        add(o, "size", n.size);
        addArray(o, "resolution", n.resolution, 2);
        break;
    case Kind::View2d:
        addArray(o, "viewbox", n.viewBox, 4);
        break;
    case Kind::View3d: {
        // Gathers the twelve floats and the integer as doubles, so that one array of 13 numbers
        // can be written.
        double camera[13];
        for (int i = 0; i < 12; ++i) camera[i] = n.camera[i];
        camera[12] = n.cameraInteger;
        addArray(o, "camera", camera, 13);
        break;
    }
    default:
        break;
    }
    if (!n.messages.empty()) {
        static const char* const words[] = {"info", "warning", "error"};
        cJSON* list = cJSON_CreateArray();
        for (const Message& m : n.messages) {
            cJSON* e = cJSON_CreateObject();
            cJSON_AddItemToObject(e, "type", cJSON_CreateString(words[m.type]));
            add(e, "code", m.code);
            // Without arguments the message is a plain string; with one it becomes an array such
            // as ["Unit mismatch", "Shaft.png"].
            if (m.argument1.empty() && m.argument2.empty()) {
                add(e, "message", m.text);
            } else {
                cJSON* a = cJSON_CreateArray();
                cJSON_AddItemToArray(a, cJSON_CreateString(m.text.c_str()));
                // Written even when empty if argument2 is set, so that each argument keeps its
                // position.
                cJSON_AddItemToArray(a, cJSON_CreateString(m.argument1.c_str()));
                if (!m.argument2.empty()) cJSON_AddItemToArray(a, cJSON_CreateString(m.argument2.c_str()));
                cJSON_AddItemToObject(e, "message", a);
            }
            cJSON_AddItemToArray(list, e);
        }
        cJSON_AddItemToObject(o, "messages", list);
    }
    if (!n.sections.empty()) {
        using Type = UserProperty::Type;
        cJSON* all = cJSON_CreateObject();
        for (const Section& s : n.sections) {
            cJSON* so = cJSON_CreateObject();
            for (const UserProperty& p : s.properties) {
                const char* id = p.id.c_str();
                switch (p.type) {
                case Type::String:
                    add(so, id, p.strings[0]);
                    break;
                case Type::Number:
                    add(so, id, p.numbers[0]);
                    break;
                case Type::Boolean:
                    cJSON_AddItemToObject(so, id, cJSON_CreateBool(p.numbers[0] != 0));
                    break;
                case Type::Null:
                    cJSON_AddItemToObject(so, id, cJSON_CreateNull());
                    break;
                case Type::StringArray: {
                    cJSON* a = cJSON_CreateArray();
                    for (const std::string& v : p.strings)
                        cJSON_AddItemToArray(a, cJSON_CreateString(v.c_str()));
                    cJSON_AddItemToObject(so, id, a);
                    break;
                }
                case Type::NumberArray:
                    addArray(so, id, p.numbers.data(), static_cast<int>(p.numbers.size()));
                    break;
                case Type::BooleanArray: {
                    cJSON* a = cJSON_CreateArray();
                    for (double v : p.numbers) cJSON_AddItemToArray(a, cJSON_CreateBool(v != 0));
                    cJSON_AddItemToObject(so, id, a);
                    break;
                }
                }
            }
            cJSON_AddItemToObject(all, s.name.c_str(), so);
        }
        cJSON_AddItemToObject(o, "properties", all);
    }
    if (!n.children.empty()) {
        cJSON* list = cJSON_CreateArray();
        for (const Node& c : n.children) {
            cJSON* co = cJSON_CreateObject();
            // Recursion is shallow: a generated document has at most five levels, from design
            // through folder, geometry and view to resource.
            items(co, c);
            cJSON_AddItemToArray(list, co);
        }
        cJSON_AddItemToObject(o, "children", list);
    }
}

} // namespace

// Zero is raised to 1 because the root is made in any case and Builder needs a budget for it.
Document generateDocument(std::size_t nodes, std::uint64_t seed) {
    if (nodes == 0) nodes = 1;
    return Builder(nodes, seed).run();
}

// The root is filled in by hand and gets no properties or messages, so all the properties sit on
// the one geometry node.
Document generateWideNode(std::size_t properties, std::uint64_t seed) {
    Random random(seed);
    Document d;
    d.root.kind = Kind::Design;
    d.root.name = "Wide node";
    d.root.guid = guid(random);
    d.root.status = "success";
    d.root.progress = "complete";
    Node n;
    n.kind = Kind::Geometry3d;
    n.name = "Assembly";
    attributes(random, n);
    static const char* const names[] = {"identity", "custom", "metadata"};
    for (const char* name : names) n.sections.push_back(Section{name, {}});
    for (std::size_t i = 0; i < properties; ++i) {
        // Unique identifiers sharing a long prefix: each comparison of the lookup reads past it.
        std::string id = number("attribute", static_cast<long>(i), 6);
        // Splits the properties into three consecutive runs: with 10 of them, i of 0 to 3 goes to
        // section 0, 4 to 6 to section 1 and 7 to 9 to section 2. With zero properties the loop
        // does not run, so nothing is divided by zero. The first property is the null one.
        n.sections[i * 3 / properties].properties.push_back(userProperty(random, id.c_str(), i == 0));
    }
    d.root.children.push_back(std::move(n));
    d.nodes = 2;
    d.userProperties = properties;
    return d;
}

tv::Tavrel* buildTree(const Document& document, const char* path) {
    // The root's name goes in through the constructor; fill() sets the other attributes and then
    // adds the whole tree below.
    auto* t = new tv::Tavrel(text(document.root.name), path);
    fill(*t, document.root);
    return t;
}

cJSON* buildItems(const Document& document) {
    cJSON* root = cJSON_CreateObject();
    items(root, document.root);
    return root;
}

std::string readFile(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long size = std::ftell(f);
        // Rejects both an empty file and the -1 that ftell returns on failure, before the size is
        // turned into an unsigned length.
        if (size > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            out.resize(static_cast<std::size_t>(size));
            // Trims the string to the bytes really read, so a short read leaves no zero bytes at
            // the end.
            out.resize(std::fread(&out[0], 1, out.size(), f));
        }
    }
    std::fclose(f);
    return out;
}

bool writeFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first so that the file is closed even after a short write. It also flushes the
    // buffer, so a full disk may show up only here.
    return std::fclose(f) == 0 && ok;
}

} // namespace tavrel_bench
