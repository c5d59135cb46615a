// SPDX-License-Identifier: MIT
#include "TerminalOutput.h"

#include "Text.h"

#include <cerrno>
#include <new>
#include <string>

namespace tavrel_inspect {

namespace {

struct Terminal {
    std::FILE* out;
    std::string pending; // the end of what was written that may be cut inside a character or a colour
};

// A place where the text can be cut: after an ASCII byte that can be part neither of a UTF-8 sequence nor
// of an unfinished colour sequence.
std::size_t cutAfter(const std::string& text) {
    for (std::size_t at = text.size(); at > 0; --at) {
        const auto byte = static_cast<unsigned char>(text[at - 1]);
        if (byte < 0x80 && byte != '\033' && byte != '[' && byte != ';' && (byte < '0' || byte > '9'))
            return at;
    }
    return 0;
}

bool pass(Terminal& terminal, std::size_t length) {
    const std::string shown = terminalSafe(terminal.pending.data(), length, TerminalKept::LayoutAndColours);
    terminal.pending.erase(0, length);
    return std::fwrite(shown.data(), 1, shown.size(), terminal.out) == shown.size() &&
           std::fflush(terminal.out) == 0;
}

ssize_t write(void* cookie, const char* data, std::size_t size) {
    Terminal& terminal = *static_cast<Terminal*>(cookie);
    try {
        terminal.pending.append(data, size);
        if (!pass(terminal, cutAfter(terminal.pending))) return -1;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

int close(void* cookie) {
    Terminal* terminal = static_cast<Terminal*>(cookie);
    bool passed = false;
    try {
        passed = pass(*terminal, terminal->pending.size());
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
    }
    const int error = errno;
    const bool closed = std::fclose(terminal->out) == 0;
    delete terminal;
    if (!passed) errno = error;
    return passed && closed ? 0 : -1;
}

} // namespace

std::FILE* terminalOutput(std::FILE* terminal) {
    Terminal* state = new (std::nothrow) Terminal{terminal, {}};
    if (!state) return nullptr;
    const cookie_io_functions_t functions{nullptr, write, nullptr, close};
    std::FILE* stream = fopencookie(state, "w", functions);
    if (!stream) {
        delete state;
        return nullptr;
    }
    std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
    return stream;
}

} // namespace tavrel_inspect
