// SPDX-License-Identifier: MIT
#pragma once

// The pybind11 classes of the node handles, through which every method and attribute of Node and its kinds
// is bound. A function written for a handle (its first parameter a const NodeHandle& or a kind's handle) is
// bound as one that takes its object as a Self, which refuses an object made by __new__ alone, and runs as
// one call holding the document (CallGuard): pybind11 converts the other arguments before, so the Python
// code they run (__index__, __float__, a sequence's __getitem__) runs before any handle is checked. A
// function whose first parameter is a Self is bound as it is: it holds nothing (equality, hashing, repr).
// A function that takes its object any other way does not compile.

#include "CallGuard.h"

#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace tavrel_python {

// An object of the class of handle `H`, made by the module (never one that __new__ alone made).
template <typename H> struct Self {
    py::handle object;
    const H* handle = nullptr;
};

// The handle of `object` when it is an object of the class of `H`, null otherwise; TypeError when __new__
// made it without a handle in it (pybind11 would hand out uninitialised memory).
template <typename H> const H* handleOf(py::handle object) {
    if (!py::isinstance<H>(object)) return nullptr;
    for (auto& part : py::detail::values_and_holders(reinterpret_cast<py::detail::instance*>(object.ptr())))
        if (!part.holder_constructed())
            throw py::type_error(std::string(Py_TYPE(object.ptr())->tp_name) +
                                 " object was not made by the module (only __new__ ran)");
    return &object.cast<const H&>();
}

namespace bound {

// Defined for the two ways a method may take its object, and no other: a handle, or a Self.
template <typename Signature> struct HandleCall;

template <typename R, typename H, typename... A> struct HandleCall<R(const H&, A...)> {
    static_assert(std::is_base_of_v<NodeHandle, H>, "a method takes its object as a handle or a Self");
    template <typename F> static auto bind(F f) {
        return [f](Self<H> self, A... arguments) -> R {
            const CallGuard guard(*self.handle->document);
            return f(*self.handle, std::forward<A>(arguments)...);
        };
    }
};

template <typename R, typename H, typename... A> struct HandleCall<R(Self<H>, A...)> {
    template <typename F> static F bind(F f) { return f; }
};

template <typename F, typename = void> struct SignatureOf {};
template <typename F>
struct SignatureOf<F, std::void_t<decltype(&F::operator())>> : SignatureOf<decltype(&F::operator())> {};
template <typename R, typename... A> struct SignatureOf<R (*)(A...)> { using type = R(A...); };
template <typename C, typename R, typename... A> struct SignatureOf<R (C::*)(A...) const> {
    using type = R(A...);
};

// `f`, bound as described above.
template <typename F> auto bindCall(F&& f) {
    using Function = std::decay_t<F>;
    return HandleCall<typename SignatureOf<Function>::type>::bind(Function(std::forward<F>(f)));
}

// `value` as the attribute `what` ("Node.order") takes it. None is refused with the way to remove the
// attribute; anything else pybind11 cannot convert raises in Python's words, not pybind11's.
template <typename T> T attributeValue(py::handle value, const std::string& what) {
    py::detail::make_caster<T> caster;
    if (!value.is_none() && caster.load(value, true)) return py::detail::cast_op<T>(std::move(caster));
    const char* type = py::detail::make_caster<T>::name.text;
    const std::string article = std::string(type).find_first_of("aeiou") == 0 ? "an " : "a ";
    if (value.is_none())
        throw py::type_error(what + " takes " + article + type + ", not None (del removes the attribute)");
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        if (PyLong_Check(value.ptr()))
            throw py::value_error(what + " takes an int from " +
                                  std::to_string(std::numeric_limits<T>::min()) + " to " +
                                  std::to_string(std::numeric_limits<T>::max()));
    }
    throw py::type_error(what + " takes " + article + type + ", not " + Py_TYPE(value.ptr())->tp_name);
}

template <typename Signature> struct SetterCall;
template <typename H, typename T> struct SetterCall<void(const H&, T)> {
    using Value = std::decay_t<T>;
    template <typename F> static auto bind(F f, std::string what) {
        return [f, what](Self<H> self, py::handle value) {
            Value converted = attributeValue<Value>(value, what);
            const CallGuard guard(*self.handle->document);
            f(*self.handle, converted);
        };
    }
};

// The setter `f` of the attribute `what`: it takes any object, converts it (before the call holds the
// document) and then sets it.
template <typename F> auto bindSetter(F&& f, std::string what) {
    using Function = std::decay_t<F>;
    return SetterCall<typename SignatureOf<Function>::type>::bind(Function(std::forward<F>(f)),
                                                                  std::move(what));
}

} // namespace bound

template <typename H, typename... Bases> class HandleClass : public py::class_<H, Bases...> {
    using Base = py::class_<H, Bases...>;

public:
    using Base::Base;

    // The class `name` of the module, bound already.
    static HandleClass of(py::module_& module, const char* name) {
        return py::reinterpret_borrow<HandleClass>(module.attr(name));
    }

    template <typename F, typename... Extra>
    HandleClass& def(const char* name, F&& f, const Extra&... extra) {
        Base::def(name, bound::bindCall(std::forward<F>(f)), extra...);
        return *this;
    }
    template <typename... A, typename... Extra>
    HandleClass& def(py::detail::initimpl::factory<A...>&& init, const Extra&... extra) {
        Base::def(std::move(init), extra...);
        return *this;
    }
    template <typename G, typename... Extra>
    HandleClass& def_property_readonly(const char* name, G&& getter, const Extra&... extra) {
        Base::def_property_readonly(name, bound::bindCall(std::forward<G>(getter)), extra...);
        return *this;
    }
    // An attribute read by `getter`, set by `setter` (whose TypeError names the attribute) and removed by
    // `del` through `deleter`, when one is given (a function of a handle).
    template <typename G, typename S, typename D = std::nullptr_t>
    HandleClass& def_property(const char* name, G&& getter, S&& setter, const char* doc,
                              D&& deleter = nullptr) {
        const std::string what = py::str(this->attr("__name__")).template cast<std::string>() + "." + name;
        py::object remove = py::none();
        std::string text = doc;
        if constexpr (!std::is_same_v<std::decay_t<D>, std::nullptr_t>) {
            remove = py::cpp_function(bound::bindCall(std::forward<D>(deleter)), py::is_method(*this));
            text += " del removes it.";
        }
        py::handle property(reinterpret_cast<PyObject*>(&PyProperty_Type));
        this->attr(name) =
            property(py::cpp_function(bound::bindCall(std::forward<G>(getter)), py::is_method(*this)),
                     py::cpp_function(bound::bindSetter(std::forward<S>(setter), what), py::is_method(*this),
                                      py::arg("value")),
                     remove, text);
        return *this;
    }
    // A read-only attribute that `del` removes through `deleter`.
    template <typename G, typename D>
    HandleClass& def_removable_readonly(const char* name, G&& getter, const char* doc, D&& deleter) {
        py::handle property(reinterpret_cast<PyObject*>(&PyProperty_Type));
        this->attr(name) = property(
            py::cpp_function(bound::bindCall(std::forward<G>(getter)), py::is_method(*this)), py::none(),
            py::cpp_function(bound::bindCall(std::forward<D>(deleter)), py::is_method(*this)), doc);
        return *this;
    }
    // Objects of the class are made by the module only: __new__ refuses, as the class's call does.
    HandleClass& refuseNew(const char* why) {
        Base::def_static(
            "__new__", [why](const py::args&, const py::kwargs&) -> py::object { throw py::type_error(why); },
            why);
        return *this;
    }
};

} // namespace tavrel_python

namespace pybind11::detail {

template <typename H> struct type_caster<tavrel_python::Self<H>> {
    PYBIND11_TYPE_CASTER(tavrel_python::Self<H>, make_caster<H>::name);
    bool load(handle source, bool) {
        value.object = source;
        value.handle = tavrel_python::handleOf<H>(source);
        return value.handle != nullptr;
    }
    static handle cast(const tavrel_python::Self<H>& self, return_value_policy, handle) {
        return self.object.inc_ref();
    }
};

} // namespace pybind11::detail
