// SPDX-License-Identifier: MIT
// Node and its six kinds: kind, name, GUID, every attribute of each kind, the children as a sequence, the
// create functions and the lookup by GUID.

#include "Bindings.h"
#include "HandleClass.h"
#include "ModuleTypes.h"
#include "NodeLists.h"

#include <array>

namespace tavrel_python {

namespace {

using Node = tv::DesignTreeNode;

// The C++ node behind a handle, as the class of the handle's kind.
inline Node& target(const NodeHandle& handle) { return handle.get(); }
// Chosen over the NodeHandle overload for a handle of one kind, so that textAttribute and
// fourNumbers can apply a pointer to a member of that kind, such as Resource::getURN, to the
// result.
template <typename Kind> Kind& target(const KindHandle<Kind>& handle) { return handle.node(); }

// `value` must stay a reference. Callers write optional(getter(value), value), where C++ leaves
// open which argument is evaluated first; the reference is read in the body, when the getter has
// already filled the variable. A by-value parameter could copy the initial 0 or false instead.
template <typename Value> py::object optional(bool present, const Value& value) {
    return present ? py::cast(value) : py::none();
}
// The same for text, and by reference for the same reason. Wrapping the text in py::object gives
// both branches of the conditional one type.
py::object optionalText(bool present, const UTF8String& value) {
    return present ? py::object(toPython(value)) : py::none();
}

// The deleter of the attribute `key`: del removes it.
auto removing(const char* key) {
    // The lambda keeps the pointer and not a copy of the text, so `key` must live as long as the
    // bound class; the callers here pass string literals. Taking a NodeHandle lets one deleter
    // serve the attributes of all kinds, since the removal needs the key alone and no method of
    // the kind.
    return [key](const NodeHandle& h) { removeAttribute(h, key); };
}

// An attribute of one text under `key`, None when absent.
template <typename Handle, typename Class, typename Kind>
void textAttribute(Class& cls, const char* name, const char* key, bool (Kind::*getter)(UTF8String&) const,
                   void (Kind::*setter)(const UTF8String&), const char* doc) {
    // `key` is used by del alone, while the getter and the setter know their own attribute, so the
    // two have to agree: mime_type reads through getMIMEType and is deleted under "mime". A
    // mismatch compiles and would show up only when del leaves the value in place.
    cls.def_property(
        name,
        [getter](const Handle& h) {
            // Whether the attribute is there is taken from the getter's bool and not from the text
            // being empty.
            UTF8String value;
            return optionalText((target(h).*getter)(value), value);
        },
        [setter](const Handle& h, const UTF8String& value) { (target(h).*setter)(value); }, doc,
        removing(key));
}

// An attribute of four numbers, read as a tuple and set (appended) through its own method.
template <typename Handle, typename Class, typename Kind>
void fourNumbers(Class& cls, const char* name, const char* key, const char* setterName,
                 bool (Kind::*getter)(double&, double&, double&, double&) const,
                 void (Kind::*setter)(double, double, double, double), const char* doc,
                 const char* setterDoc) {
    // There is no assignment here because the C++ setter appends: assigning twice would not
    // replace the first value. A script that wants new numbers deletes the property and then calls
    // the setter method. Example: after set_view_box(0, 0, 210, 297) the property reads (0.0, 0.0,
    // 210.0, 297.0).
    cls.def_removable_readonly(
        name,
        [getter](const Handle& h) {
            double a = 0, b = 0, c = 0, d = 0;
            // Kept as a statement of its own: make_tuple copies the four numbers at the moment it
            // is evaluated, so with the getter in the same argument list the tuple could be packed
            // with the zeros from above.
            const bool present = (target(h).*getter)(a, b, c, d);
            return optional(present, std::make_tuple(a, b, c, d));
        },
        doc, removing(key));
    cls.def(
        setterName,
        [setter](const Handle& h, double a, double b, double c, double d) {
            (target(h).*setter)(a, b, c, d);
        },
        py::arg("a"), py::arg("b"), py::arg("c"), py::arg("d"), setterDoc);
}

// The attributes the two geometry kinds share.
template <typename Handle, typename Class> void geometryAttributes(Class& cls) {
    using Kind = std::remove_reference_t<decltype(std::declval<Handle>().node())>;
    // `Kind` is read off the handle's node(), so these calls serve both geometry classes, and a
    // kind lacking one of the methods fails to compile. If a method is inherited from a common
    // base, textAttribute deduces that base for its own Kind and the pointer still applies to the
    // node.
    textAttribute<Handle>(cls, "units", "units", &Kind::getUnits, &Kind::setUnits,
                          "The \"units\" attribute (any text, e.g. \"m\"), or None.");
    // From here on the two names differ: the first is what a Python script writes, the second is
    // the stored key that del removes.
    textAttribute<Handle>(
        cls, "intermediate_file", "intermediateFile", &Kind::getIntermediateFile, &Kind::setIntermediateFile,
        "The \"intermediateFile\" attribute, or None; set with every backslash made a slash.");
    textAttribute<Handle>(cls, "intermediate_id", "intermediateID", &Kind::getIntermediateID,
                          &Kind::setIntermediateID, "The \"intermediateID\" attribute, or None.");
    textAttribute<Handle>(cls, "viewable_id", "viewableID", &Kind::getViewableID, &Kind::setViewableID,
                          "The \"viewableID\" attribute, or None.");
}

// The type text for the result of Node.find, which can be a node of any kind or None, so that no
// single handle class could name it.
struct MaybeNode {
    static constexpr char text[] = "tavrel.Node | None";
};

// Also for a node that was removed or whose document is in use: repr never raises for either.
std::string reprOf(const NodeHandle& handle, const char* className) {
    // Built before the try, so that the class name is shown whichever way the rest ends. A full
    // result looks like <tavrel.Folder name='parts' guid='g1'>.
    std::string text = std::string("<tavrel.") + className;
    try {
        // Taken inside the try, so that a document in use ends in the second catch and not in an
        // exception out of repr().
        const CallGuard guard(*handle.document);
        // Raises for a removed node. This and both reads come before anything is appended, so the
        // " (removed)" text then follows the class name directly.
        const Node& node = handle.get();
        UTF8String name, guid;
        node.getName(name);
        node.getGUID(guid);
        // Python's own repr adds the quotes and escapes line breaks, so a name with odd characters
        // still gives one readable line.
        text += " name=" + py::repr(toPython(name)).cast<std::string>();
        text += " guid=" + py::repr(toPython(guid)).cast<std::string>();
    } catch (py::error_already_set&) {
        // Caught ahead of std::runtime_error because there are pybind11 releases in which
        // error_already_set derives from it; in the other order a removed node would be shown as
        // busy there. The exception object has already taken the Python error over, so none stays
        // set after the catch.
        text += " (removed)";
    } catch (std::runtime_error&) {
        text += " (busy)";
    }
    return text + ">";
}

// Builds the Camera by position: three triples, three scalars and one integer, 3 * 3 + 3 + 1 = 13
// numbers in 7 parts. cameraFrom reads the parts in the same order, so a Camera read from one view
// can be passed to set_camera of another; a change of order has to be made in both.
py::object cameraOf(const tv::CameraDefinition& c) {
    auto xyz = [](float x, float y, float z) { return py::make_tuple(x, y, z); };
    return py::reinterpret_borrow<py::object>(moduleTypes().camera)(
        xyz(c.firstPoint.x, c.firstPoint.y, c.firstPoint.z),
        xyz(c.secondPoint.x, c.secondPoint.y, c.secondPoint.z),
        xyz(c.unitVector.x, c.unitVector.y, c.unitVector.z), c.firstScalar, c.secondScalar, c.thirdScalar,
        c.integer);
}

// The camera a Camera or a sequence of its parts stands for. A caster converts it (running whatever Python
// code its parts bring) before the call holds the node.
tv::CameraDefinition cameraFrom(const py::handle& value) {
    // reinterpret_borrow adds a reference and checks nothing. That is why the next line tests for
    // a sequence first: `||` stops there, and size() is not asked of an object that has no length.
    py::sequence parts = py::reinterpret_borrow<py::sequence>(value);
    // A str also counts as a sequence. One of seven characters passes this test and is refused by
    // point() below, because its first part is a str of length 1 and not 3.
    if (!PySequence_Check(value.ptr()) || parts.size() != 7)
        throw py::type_error("a camera is a Camera or a sequence of its 7 parts");
    auto point = [](const py::handle& part) {
        py::sequence xyz = py::reinterpret_borrow<py::sequence>(part);
        if (!PySequence_Check(part.ptr()) || xyz.size() != 3)
            throw py::type_error("a camera's point or unit vector is a sequence of 3 numbers");
        // Python's doubles are narrowed to float here, so a coordinate may read back slightly
        // changed: 0.1 becomes 0.10000000149011612.
        return std::array<float, 3>{xyz[0].cast<float>(), xyz[1].cast<float>(), xyz[2].cast<float>()};
    };
    tv::CameraDefinition camera;
    // All parts are checked and converted before the camera reaches the node, so a malformed one
    // is refused without a single number having been appended.
    auto first = point(parts[0]), second = point(parts[1]), unit = point(parts[2]);
    camera.firstPoint = {first[0], first[1], first[2]};
    camera.secondPoint = {second[0], second[1], second[2]};
    camera.unitVector = {unit[0], unit[1], unit[2]};
    camera.firstScalar = parts[3].cast<float>();
    camera.secondScalar = parts[4].cast<float>();
    camera.thirdScalar = parts[5].cast<float>();
    // This part must be an integer: pybind11's conversion to int refuses a float, even 1.0.
    camera.integer = parts[6].cast<int>();
    return camera;
}

} // namespace

} // namespace tavrel_python

namespace pybind11::detail {

// Lets a bound function take a CameraDefinition directly. The specialisation has to stand before
// bindNodes, where set_camera first needs it; C++ does not allow one to be declared after the
// general template was already used for the type.
template <> struct type_caster<tavrel_python::tv::CameraDefinition> {
    // The macro declares the member `value` that load() fills, and gives "Camera" as the type's
    // name in signatures.
    PYBIND11_TYPE_CASTER(tavrel_python::tv::CameraDefinition, const_name("Camera"));
    // Returning false would leave pybind11 to report incompatible arguments in general terms.
    // cameraFrom throws its own TypeError for a wrong shape instead, so the caller reads what a
    // camera has to look like. The unnamed bool, which asks whether implicit conversion is
    // allowed, is ignored.
    bool load(handle source, bool) {
        value = tavrel_python::cameraFrom(source);
        return true;
    }
    // release() passes the new reference on to pybind11; without it the tuple would be destroyed
    // on return. The policy and the parent play no part, since the Camera is a copy of the numbers
    // and not a view into the node.
    static handle cast(const tavrel_python::tv::CameraDefinition& camera, return_value_policy, handle) {
        return tavrel_python::cameraOf(camera).release();
    }
};

} // namespace pybind11::detail

namespace tavrel_python {

// Fills the module in a fixed order: list types, then classes, then the members of each class. The
// lambdas run when Python calls them, so what they use, such as moduleTypes(), has to be ready by
// the first call and not while this function runs.
void bindNodes(py::module_& module) {
    // Node.children allocates objects of these types, so they have to be ready before a script can
    // reach a node.
    defineNodeLists(module);

    // Must precede the seven classes below, which name NodeHandle as their base: Python needs the
    // base class to exist when a derived one is made.
    HandleClass<NodeHandle> node(
        module, "Node",
        "A node of a design tree. Nodes are made by their parent (add_folder, …) or by "
        "reading a document, never directly; each keeps its document alive.");
    // Also for every kind and Document, which inherit it (Document(path, name) makes one all the same).
    node.refuseNew("tavrel nodes are made by their parent, by reading a document or by Document(path, name)");
    // Every class is registered before any function is bound, so that signatures name the classes they
    // return (add_folder() -> tavrel.Folder) and not the C++ types.
    HandleClass<FolderHandle, NodeHandle> folder(module, "Folder", "A folder: a node that groups others.");
    HandleClass<ResourceHandle, NodeHandle> resource(
        module, "Resource", "A resource: a reference to a file the translator produced. Its name is empty.");
    HandleClass<Geometry2dHandle, NodeHandle> geometry2d(module, "Geometry2d",
                                                         "2D geometry: a drawing or sheet of the design.");
    HandleClass<Geometry3dHandle, NodeHandle> geometry3d(module, "Geometry3d",
                                                         "3D geometry: a model of the design.");
    HandleClass<View2dHandle, NodeHandle> view2d(module, "View2d", "A 2D view.");
    HandleClass<View3dHandle, NodeHandle> view3d(module, "View3d", "A 3D view, with an optional camera.");
    // This function adds no members of its own to Document. It is registered here so that it
    // inherits those of Node and so that Node.document can name it in its signature.
    HandleClass<DocumentHandle, NodeHandle> document(
        module, "Document",
        "A design document: the root of a design tree (of kind DESIGN), bound to a file or read from a "
        "text.\n\n"
        "Document(path, name) makes an empty one to be saved to path; read and read_text load one. The tree "
        "lives as long as the Document or any of its nodes and properties. As a context manager, a Document "
        "is saved when the block ends without an exception, and is not saved when it raised.\n\n"
        "A Document may be used from one thread at a time; while it is read or saved, other threads run.");
    // Goes through EnumType::of, so a type number without a member in NodeKind comes back as a
    // plain int instead of raising.
    node.def_property_readonly(
            "kind", [](const NodeHandle& h) { return moduleTypes().nodeKind.of(h.get().getType()); },
            "The node's NodeKind.")
        .def_property_readonly(
            "name",
            [](const NodeHandle& h) {
                UTF8String name;
                h.get().getName(name);
                return name;
            },
            "The node's name (a resource's is empty).")
        .def_property(
            "guid",
            [](const NodeHandle& h) {
                UTF8String guid;
                h.get().getGUID(guid);
                return guid;
            },
            [](const NodeHandle& h, const UTF8String& guid) { h.get().setGUID(guid); },
            "The node's GUID: made when the node is made, or the document's; any text may replace it.")
        .def_property_readonly(
            "document",
            [](const NodeHandle& h) {
                // Called for its check alone: a removed node raises here, although the document
                // could be answered without looking at the node.
                h.get();
                // The root handle shares `document` with this one, so the returned object keeps
                // the tree alive by itself, even when the node it came from is dropped.
                return DocumentHandle(h.document, h.document->tavrel.get());
            },
            "The Document the node belongs to.")
        .def_property_readonly(
            "children",
            [](const NodeHandle& h) {
                // newNodeList returns a new reference, which is taken over here;
                // reinterpret_borrow would add a second one that nobody gives back.
                return py::reinterpret_steal<py::object>(newNodeList(h, ListKind::Children));
            },
            "The children, a ChildList.")
        .def(
            "find",
            [](const NodeHandle& h, const UTF8String& guid) {
                return Named<MaybeNode>{wrapNode(h.document, h.get().findNodeByGUID(guid))};
            },
            py::arg("guid"),
            "The first node, depth first from this one (itself included), whose GUID is guid; None when none "
            "is.");
    // Bound on Node with the plain NodeHandle, so the first target() overload applies and all the
    // kinds inherit these attributes.
    textAttribute<NodeHandle>(node, "status", "status", &Node::getStatus, &Node::setStatus,
                              "The \"status\" attribute, or None.");
    textAttribute<NodeHandle>(node, "progress", "progress", &Node::getProgress, &Node::setProgress,
                              "The \"progress\" attribute (free text), or None.");
    textAttribute<NodeHandle>(node, "channel", "channel", &Node::getChannel, &Node::setChannel,
                              "The \"channel\" attribute, or None.");
    // A number or flag follows the pattern of optional(): a local with a harmless start value, a
    // getter that fills it and says whether it did, and None when it did not.
    node.def_property(
            "order",
            [](const NodeHandle& h) {
                int value = 0;
                return optional(h.get().getOrder(value), value);
            },
            [](const NodeHandle& h, int value) { h.get().setOrder(value); },
            "The \"order\" attribute, or None (also when the stored number is not an int).",
            removing("order"))
        .def_property_readonly(
            "has_thumbnail",
            [](const NodeHandle& h) {
                bool value = false;
                return optional(h.get().getHasThumbnail(value), value);
            },
            "The boolean \"hasThumbnail\" attribute, or None; read only.")
        .def_property(
            "use_as_default",
            [](const NodeHandle& h) {
                bool value = false;
                return optional(h.get().getUseAsDefault(value), value);
            },
            [](const NodeHandle& h, bool value) { h.get().setUseAsDefault(value); },
            "The \"useAsDefault\" flag, or None.", removing("useAsDefault"));

    // The create functions: each appends a child and answers it.
    node.def(
            "add_folder",
            [](const NodeHandle& h, const UTF8String& name) {
                // The create function fixes the kind of the new node, so its handle class is named
                // directly, without a look at the node's type. Passing h.document on makes the
                // child keep the same document alive. The other create functions work alike.
                return FolderHandle(h.document, h.get().createFolderNode(name));
            },
            py::arg("name"), "Appends a Folder named name and returns it.")
        .def(
            "add_resource",
            [](const NodeHandle& h) { return ResourceHandle(h.document, h.get().createResourceNode()); },
            "Appends a Resource (resources have the empty name) and returns it.")
        .def(
            "add_geometry2d",
            [](const NodeHandle& h, const UTF8String& name) {
                return Geometry2dHandle(h.document, h.get().createGeometry2dNode(name));
            },
            py::arg("name"), "Appends a Geometry2d named name and returns it.")
        .def(
            "add_geometry3d",
            [](const NodeHandle& h, const UTF8String& name) {
                return Geometry3dHandle(h.document, h.get().createGeometry3dNode(name));
            },
            py::arg("name"), "Appends a Geometry3d named name and returns it.")
        .def(
            "add_view2d",
            [](const NodeHandle& h, const UTF8String& name) {
                return View2dHandle(h.document, h.get().createView2dNode(name));
            },
            py::arg("name"), "Appends a View2d named name and returns it.")
        .def(
            "add_view3d",
            [](const NodeHandle& h, const UTF8String& name) {
                return View3dHandle(h.document, h.get().createView3dNode(name));
            },
            py::arg("name"), "Appends a View3d named name and returns it.");

    // Two objects of the same node are equal, whichever call made them.
    node.def(
            "__eq__",
            [](Self<NodeHandle> a, const py::object& b) -> py::object {
                // `b` is taken as a plain object so that any operand gets this far; handleOf
                // answers null for one that is not a node. NotImplemented then lets Python try the
                // other operand and fall back to identity, so that node == 3 is False and not a
                // TypeError.
                const NodeHandle* other = handleOf<NodeHandle>(b);
                if (!other) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                // Equality is the node's address, not its GUID or name: two nodes carrying the
                // same GUID stay different. __hash__ is built from the same address, so equal
                // objects have equal hashes, which sets and dict keys depend on; change the two
                // together.
                return py::bool_(a.handle->address() == other->address());
            },
            py::arg("other"), py::is_operator())
        .def("__hash__",
             [](Self<NodeHandle> self) { return std::hash<const void*>()(self.handle->address()); })
        .def("__repr__", [](Self<NodeHandle> self) { return reprOf(*self.handle, "Node"); });

    textAttribute<FolderHandle>(folder, "role", "role", &tv::DesignTreeFolderNode::getRole,
                                &tv::DesignTreeFolderNode::setRole, "The \"role\" attribute, or None.");
    // Each kind needs its own __repr__, because the inherited one passes the fixed text "Node" and
    // would show a folder as tavrel.Node.
    folder.def("__repr__", [](Self<FolderHandle> self) { return reprOf(*self.handle, "Folder"); });

    using Resource = tv::DesignTreeResourceNode;
    textAttribute<ResourceHandle>(resource, "role", "role", &Resource::getRole, &Resource::setRole,
                                  "The \"role\" attribute, or None.");
    textAttribute<ResourceHandle>(resource, "id", "id", &Resource::getID, &Resource::setID,
                                  "The \"id\" attribute, or None.");
    textAttribute<ResourceHandle>(resource, "urn", "urn", &Resource::getURN, &Resource::setURN,
                                  "The \"urn\" attribute, the reference to the file, or None; set with every "
                                  "backslash made a slash.");
    textAttribute<ResourceHandle>(resource, "mime_type", "mime", &Resource::getMIMEType,
                                  &Resource::setMIMEType, "The \"mime\" attribute, or None.");
    resource
        .def(
            "set_bubble_urn",
            [](const ResourceHandle& h, const UTF8String& path) { h.node().setBubbleURN(path); },
            py::arg("path"),
            "Sets urn to \"$file$\" and path normalised: \"./output/scene.bin\" gives "
            "\"$file$/output/scene.bin\".")
        .def_property(
            "file_size",
            [](const ResourceHandle& h) {
                // A 64-bit local and the 64-bit methods, since a file may exceed what an int
                // holds: 3000000000 bytes is already above 2147483647.
                std::int64_t value = 0;
                return optional(h.node().getFileSize64(value), value);
            },
            [](const ResourceHandle& h, std::int64_t value) { h.node().setFileSize64(value); },
            "The \"size\" attribute in bytes, or None.", removing("size"))
        .def_removable_readonly(
            "file_resolution",
            [](const ResourceHandle& h) {
                int width = 0, height = 0;
                // Separate from the tuple for the reason given in fourNumbers: make_tuple copies
                // width and height at once, so the getter has to be finished first.
                const bool present = h.node().getFileResolution(width, height);
                return optional(present, std::make_tuple(width, height));
            },
            "The \"resolution\" attribute as (width, height), or None unless exactly two ints are stored; "
            "del "
            "removes it.",
            removing("resolution"))
        .def(
            "set_file_resolution",
            [](const ResourceHandle& h, int width, int height) { h.node().setFileResolution(width, height); },
            py::arg("width"), py::arg("height"),
            "Appends two numbers to the resolution: a second call leaves four, and file_resolution is then "
            "None.")
        .def("__repr__", [](Self<ResourceHandle> self) { return reprOf(*self.handle, "Resource"); });

    geometryAttributes<Geometry2dHandle>(geometry2d);
    fourNumbers<Geometry2dHandle>(
        geometry2d, "view_to_model_transform", "viewtransform", "set_view_to_model_transform",
        &tv::DesignTreeGeometry2dNode::getViewToModelTransform,
        &tv::DesignTreeGeometry2dNode::setViewToModelTransform,
        "The view-to-model transform as four floats, or None unless exactly four are stored; del removes it.",
        "Appends four numbers: a second call leaves eight, and view_to_model_transform is then None.");
    geometry2d.def("__repr__",
                   [](Self<Geometry2dHandle> self) { return reprOf(*self.handle, "Geometry2d"); });

    geometryAttributes<Geometry3dHandle>(geometry3d);
    geometry3d
        .def(
            "add_zarn_resources",
            [](const Geometry3dHandle& h, const UTF8String& packageFile, const UTF8String& folder) {
                // Opened before the node is touched: if the package cannot be built from the path
                // and its constructor throws, no child has been added.
                veltrane::tessary::package::Package package(packageFile);
                tv::DesignTreeGeometry3dNode& node = h.node();
                node.addZarnResources(package, folder);
                // addZarnResources hands nothing back that is used here, so the new resource is
                // found as the last child: with two children before the call there are three after
                // it, and index 2 is taken. This relies on the resource being the last node the
                // call appends; anything appended after it would be wrapped in the wrong handle
                // class.
                return ResourceHandle(h.document, node.getChild(node.numberOfChildren() - 1));
            },
            py::arg("package_file"), py::arg("folder"),
            "Appends and returns the Resource of the viewable package stored in package_file: urn "
            "\"$file$/<folder>/<last part of package_file>\", role \"graphics\", MIME type "
            "\"application/veltrane-qel\".")
        .def("__repr__", [](Self<Geometry3dHandle> self) { return reprOf(*self.handle, "Geometry3d"); });

    fourNumbers<View2dHandle>(
        view2d, "view_box", "viewbox", "set_view_box", &tv::DesignTreeView2dNode::getViewBox,
        &tv::DesignTreeView2dNode::setViewBox,
        "The view box as four floats, or None unless exactly four are stored; del removes it.",
        "Appends four numbers: a second call leaves eight, and view_box is then None.");
    view2d.def("__repr__", [](Self<View2dHandle> self) { return reprOf(*self.handle, "View2d"); });

    using View3d = tv::DesignTreeView3dNode;
    // A property and not a method, despite its name: it reads and writes the name of the set under
    // the key "set". The node's own name is read-only.
    textAttribute<View3dHandle>(view3d, "set_name", "set", &View3d::getSetName, &View3d::setSetName,
                                "The \"set\" attribute, the name of the set the view belongs to, or None.");
    // A second set_camera leaves 26 numbers, and the getter still answers the first thirteen, so
    // the old camera stays visible, unlike view_box, which turns to None. To replace a camera,
    // delete it and then set the new one.
    view3d
        .def_removable_readonly(
            "camera",
            [](const View3dHandle& h) {
                // No separate `present` is needed: the condition of ?: is complete before cameraOf
                // reads the camera, and cameraOf is not called at all when too few numbers are
                // stored.
                tv::CameraDefinition camera;
                return h.node().getCamera(camera) ? cameraOf(camera) : py::none();
            },
            "The first thirteen stored camera numbers as a Camera, or None when fewer are stored; del "
            "removes "
            "them.",
            removing("camera"))
        .def(
            "set_camera",
            [](const View3dHandle& h, const tv::CameraDefinition& camera) { h.node().setCamera(camera); },
            py::arg("camera"), "Appends the Camera's thirteen numbers: a second call appends thirteen more.")
        .def("__repr__", [](Self<View3dHandle> self) { return reprOf(*self.handle, "View3d"); });
}

} // namespace tavrel_python
