// SPDX-License-Identifier: MIT
#pragma once

// Every call of the module that touches a tree holds its document from before the first check of a handle
// to after the last use of the library: a CallGuard. Meanwhile any other use of the document raises
// RuntimeError, whether it comes from another thread (while this call waits without the GIL, or runs
// Python code and so lets the interpreter switch threads) or from Python code that this call runs itself
// (a finalizer, a signal handler). So no Python code can change the tree between the check of a handle
// and the library's use of its target. The module's types written against Python's C API call C++ that
// may throw: each of their functions runs its body through guarded (or guardedCall, which also holds the
// document).

#include "DocumentState.h"

#include <new>
#include <stdexcept>

namespace tavrel_python {

class CallGuard {
public:
    explicit CallGuard(DocumentState& document) : document(document) {
        if (document.inUse) throwBusy(document);
        document.inUse = true;
        document.user = PyThread_get_thread_ident();
    }
    ~CallGuard() {
        document.inUse = false;
        document.unlocked = false;
    }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

private:
    DocumentState& document;
};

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

// guarded, holding `document` while `body` runs.
template <typename Result, typename Body>
Result guardedCall(DocumentState& document, Result failed, Body body) noexcept {
    return guarded<Result>(failed, [&]() -> Result {
        const CallGuard guard(document);
        return body();
    });
}

} // namespace tavrel_python
