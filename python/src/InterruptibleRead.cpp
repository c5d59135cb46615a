// SPDX-License-Identifier: MIT
#include "InterruptibleRead.h"

#include <Python.h>

#if __has_include("platform/ReadInterrupt.h")
#include "platform/ReadInterrupt.h"
#define TAVREL_PYTHON_HAS_READ_INTERRUPT 1
#else
#define TAVREL_PYTHON_HAS_READ_INTERRUPT 0
#endif

namespace tavrel_python {

#if TAVREL_PYTHON_HAS_READ_INTERRUPT
namespace {

namespace io = veltrane::tessary::core::io;

// Runs on the reading thread, which holds no GIL: the handlers need it.
bool handlerRaised() {
    const PyGILState_STATE state = PyGILState_Ensure();
    const bool raised = PyErr_CheckSignals() < 0;
    PyGILState_Release(state);
    return raised;
}

} // namespace

InterruptibleRead::InterruptibleRead() : replaced(io::setReadInterruptCheck(handlerRaised)) {}
InterruptibleRead::~InterruptibleRead() { io::setReadInterruptCheck(replaced); }
#else
InterruptibleRead::InterruptibleRead() = default;
InterruptibleRead::~InterruptibleRead() = default;
#endif

} // namespace tavrel_python
