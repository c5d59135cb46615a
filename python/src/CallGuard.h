// SPDX-License-Identifier: MIT
#pragma once

// The module's types written against Python's C API call C++ that may throw: each of their functions runs
// its body through guarded.

#include <pybind11/pybind11.h>

#include <new>
#include <stdexcept>

namespace tavrel_python {

namespace py = pybind11;

// Runs `body`; a C++ exception becomes the Python error it stands for, and the answer is then `failed`.
template <typename Result, typename Body> Result guarded(Result failed, Body body) noexcept {
    try {
        return body();
    } catch (py::error_already_set& error) {
        error.restore();
    } catch (const py::builtin_exception& error) {
        error.set_error();
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
    }
    return failed;
}

} // namespace tavrel_python
