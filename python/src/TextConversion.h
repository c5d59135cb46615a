// SPDX-License-Identifier: MIT
#pragma once

// Texts between Python and the library. The library keeps any bytes; Python's str holds code points. UTF-8
// with "surrogateescape" maps both ways without loss: a byte that is not UTF-8 becomes a lone surrogate in
// Python and the same byte again when it goes back.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <tavrel/UTF8String.h>

namespace tavrel_python {

namespace py = pybind11;
using veltrane::tessary::core::string::UTF8String;

// A new str of `text`'s bytes.
inline PyObject* newText(const UTF8String& text) {
    PyObject* result =
        PyUnicode_DecodeUTF8(text.value(), static_cast<Py_ssize_t>(text.length()), "surrogateescape");
    if (!result) throw py::error_already_set();
    return result;
}

inline py::str toPython(const UTF8String& text) { return py::reinterpret_steal<py::str>(newText(text)); }

// The bytes of the str `text`; false (with no Python error set) when it is not a str.
inline bool fromPython(PyObject* text, UTF8String& out) {
    if (!PyUnicode_Check(text)) return false;
    Py_ssize_t length = 0;
    if (const char* bytes = PyUnicode_AsUTF8AndSize(text, &length)) {
        out = UTF8String(bytes, static_cast<std::size_t>(length));
        return true;
    }
    // Lone surrogates: the bytes they stand for.
    PyErr_Clear();
    py::object encoded =
        py::reinterpret_steal<py::object>(PyUnicode_AsEncodedString(text, "utf-8", "surrogateescape"));
    if (!encoded) throw py::error_already_set();
    out = UTF8String(PyBytes_AS_STRING(encoded.ptr()),
                     static_cast<std::size_t>(PyBytes_GET_SIZE(encoded.ptr())));
    return true;
}

// A file path as the library takes it: a str (a byte that is not UTF-8 as os.fsdecode escapes it), bytes or
// an os.PathLike of either; its bytes.
struct PathText {
    UTF8String text;
};

// A Python object that signatures name as `Name::text` ("tavrel.Node | None"), not as "object".
template <typename Name> struct Named { py::object object; };

} // namespace tavrel_python

namespace pybind11::detail {

template <typename Name> struct type_caster<tavrel_python::Named<Name>> {
    PYBIND11_TYPE_CASTER(tavrel_python::Named<Name>, const_name(Name::text));
    bool load(handle, bool) { return false; }
    static handle cast(const tavrel_python::Named<Name>& named, return_value_policy, handle) {
        return named.object.inc_ref();
    }
};

template <> struct type_caster<tavrel_python::UTF8String> {
    PYBIND11_TYPE_CASTER(tavrel_python::UTF8String, const_name("str"));
    bool load(handle source, bool) { return tavrel_python::fromPython(source.ptr(), value); }
    static handle cast(const tavrel_python::UTF8String& text, return_value_policy, handle) {
        return tavrel_python::newText(text);
    }
};

template <> struct type_caster<tavrel_python::PathText> {
    PYBIND11_TYPE_CASTER(tavrel_python::PathText, const_name("str | bytes | os.PathLike"));
    bool load(handle source, bool) {
        object path = reinterpret_steal<object>(PyOS_FSPath(source.ptr()));
        if (!path) {
            PyErr_Clear();
            return false;
        }
        if (PyBytes_Check(path.ptr())) {
            value.text = tavrel_python::UTF8String(PyBytes_AS_STRING(path.ptr()),
                                                   static_cast<std::size_t>(PyBytes_GET_SIZE(path.ptr())));
        } else if (!tavrel_python::fromPython(path.ptr(), value.text)) {
            return false;
        }
        // The file system ends a name at its first zero byte: that would be another file.
        if (std::char_traits<char>::find(value.text.value(), value.text.length(), '\0'))
            throw value_error("a file path holds no zero byte");
        return true;
    }
    static handle cast(const tavrel_python::PathText& path, return_value_policy, handle) {
        return tavrel_python::newText(path.text);
    }
};

} // namespace pybind11::detail
