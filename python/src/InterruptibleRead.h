// SPDX-License-Identifier: MIT
#pragma once

// A read of a file waits without the GIL, and a Python signal handler runs only when the interpreter gets
// control back: a read from a pipe whose writer is silent would never see Ctrl-C. While an
// InterruptibleRead lives, a signal that interrupts a read of the calling thread runs the Python handlers
// at once; one that raises (KeyboardInterrupt) ends the read as failed, its exception left set for the
// caller to raise. Without the library's hook (an older release) reads stay uninterruptible.

namespace tavrel_python {

class InterruptibleRead {
public:
    InterruptibleRead();
    ~InterruptibleRead();
    InterruptibleRead(const InterruptibleRead&) = delete;
    InterruptibleRead& operator=(const InterruptibleRead&) = delete;

private:
    bool (*replaced)() = nullptr;
};

} // namespace tavrel_python
