// SPDX-License-Identifier: MIT
#include "CheckWorkers.h"

#include "Text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrel_inspect {

namespace {

// Messages are a length (8 bytes) and that many bytes; a result is its fields in order, texts as a length
// and bytes, numbers as 8 bytes.
void putNumber(std::string& out, std::uint64_t value) {
    // Shifting rather than copying memory fixes the lowest byte first whatever the machine's own
    // order: 258 becomes the bytes 2, 1 and six zeros.
    for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The length goes first, so a text may hold any byte, zeros included, and needs no terminator:
// "ab" takes ten bytes, eight for the number 2 and two for the letters.
void putText(std::string& out, const std::string& text) {
    putNumber(out, text.size());
    out += text;
}

// Takes the fields back out of a message in the order they were put in. It only points into the
// string it is given, which must outlive it unchanged. A read that finds too few bytes answers
// false.
class Reader {
public:
    explicit Reader(const std::string& bytes) : at(bytes.data()), end(bytes.data() + bytes.size()) {}
    bool number(std::uint64_t& value) {
        // Tested before any byte is touched, so a number cut short is refused and the position
        // stays where it was.
        if (end - at < 8) return false;
        value = 0;
        // Without the unsigned char step, a byte above 127 would be sign-extended where char is
        // signed, and would set all the higher bits.
        for (int i = 0; i < 8; ++i) value |= std::uint64_t(static_cast<unsigned char>(at[i])) << (8 * i);
        at += 8;
        return true;
    }
    // For fields narrower than 64 bits or signed. An int of -1 is sent as 2^64 - 1 and the cast
    // brings back -1. The call inside picks the plain overload, since its argument is exactly a
    // std::uint64_t, so this does not recurse.
    template <typename Integer> bool number(Integer& value) {
        std::uint64_t raw = 0;
        if (!number(raw)) return false;
        value = static_cast<Integer>(raw);
        return true;
    }
    bool text(std::string& value) {
        std::uint64_t length = 0;
        // The length is compared with what is left, not added to the position, so a huge length
        // can't overflow the pointer.
        if (!number(length) || length > std::uint64_t(end - at)) return false;
        value.assign(at, static_cast<std::size_t>(length));
        at += length;
        return true;
    }
    bool done() const { return at == end; }

private:
    const char* at;
    const char* end;
};

// The order here is the whole format: decoded must read the same fields in the same order, so a
// field added to one has to be added to the other. The result's path is left out, because collect
// already holds it.
std::string encoded(const DocumentCheck& result) {
    std::string out;
    putNumber(out, static_cast<std::uint64_t>(result.status));
    for (const std::string* text :
         {&result.shown, &result.error.code, &result.error.message, &result.errorText})
        putText(out, *text);
    putNumber(out, static_cast<std::uint64_t>(result.error.line));
    putNumber(out, static_cast<std::uint64_t>(result.error.column));
    putNumber(out, static_cast<std::uint64_t>(result.dropped));
    putNumber(out, result.identified);
    putNumber(out, static_cast<std::uint64_t>(result.device));
    putNumber(out, static_cast<std::uint64_t>(result.inode));
    // The count precedes the findings so that decoded knows how many groups of five fields follow.
    putNumber(out, result.findings.size());
    for (const CheckFinding& finding : result.findings) {
        putText(out, finding.reason);
        putText(out, finding.path);
        putText(out, finding.text);
        putNumber(out, static_cast<std::uint64_t>(finding.line));
        putNumber(out, static_cast<std::uint64_t>(finding.column));
    }
    return out;
}

// Reads what encoded wrote, and answers true only if the bytes fit exactly. On false, `result` may
// be partly filled and must be thrown away, as collect does.
bool decoded(const std::string& bytes, DocumentCheck& result) {
    Reader in(bytes);
    int status = 0;
    std::uint64_t findings = 0;
    // The && chain runs left to right and stops at the first short field, which is what keeps the
    // reads in encoded's order.
    bool ok = in.number(status) && in.text(result.shown) && in.text(result.error.code) &&
              in.text(result.error.message) && in.text(result.errorText) && in.number(result.error.line) &&
              in.number(result.error.column) && in.number(result.dropped) && in.number(result.identified) &&
              in.number(result.device) && in.number(result.inode) && in.number(findings);
    result.status = static_cast<DocumentCheck::Status>(status);
    // Testing `ok` on each turn ends the loop at the first finding that runs short, however large
    // the count claims to be.
    for (std::uint64_t i = 0; ok && i < findings; ++i) {
        CheckFinding finding;
        ok = in.text(finding.reason) && in.text(finding.path) && in.text(finding.text) &&
             in.number(finding.line) && in.number(finding.column);
        result.findings.push_back(std::move(finding));
    }
    // Bytes left over mean the two sides disagree about the format, so they fail as well, and so
    // does a status outside 0 to 2.
    return ok && in.done() && status >= 0 && status <= 2;
}

// A stream socket may accept only part of the data, so this sends the rest until all of it is
// taken; an interrupted call is simply tried again.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL: a peer that is gone is an answer here, not a SIGPIPE.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Gathers exactly `size` bytes, however the stream splits them. A read of 0 is the other side's
// end and gives false, even after part of the data has come.
bool readAll(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// An empty message is still sent, as eight zero bytes, and arrives as an empty string with true,
// so it can't be taken for the end of the stream.
bool sendMessage(int fd, const std::string& message) {
    std::string length;
    putNumber(length, message.size());
    return writeAll(fd, length.data(), length.size()) && writeAll(fd, message.data(), message.size());
}

bool receiveMessage(int fd, std::string& message) {
    std::string length(8, '\0');
    std::uint64_t size = 0;
    if (!readAll(fd, length.data(), 8) || !Reader(length).number(size)) return false;
    message.resize(static_cast<std::size_t>(size));
    return readAll(fd, message.data(), message.size());
}

// A worker's life: a path in, its result out, until the requests end.
[[noreturn]] void serve(int socket, bool strict, std::int64_t maxSize, bool positions) {
    std::string path, message;
    // The loop ends when stop closes the other end of the socket: the read of the next length then
    // gets 0 bytes.
    while (receiveMessage(socket, path)) {
        try {
            // checkFile already turns memory running out during the check into a result; the catch
            // below is for the rest, such as encoding a long list of findings.
            message = encoded(checkFile(path, strict, maxSize, positions));
        } catch (const std::bad_alloc&) {
            message.clear();
            DocumentCheck result;
            result.status = DocumentCheck::Status::Unreadable;
            result.error.code = "out-of-memory";
            result.error.message = "out of memory";
            result.shown = path == "-" ? "standard input" : terminalSafe(path);
            result.errorText = result.shown + ": out of memory";
            message = encoded(result);
        }
        // A failed send means that nobody is left to read results.
        if (!sendMessage(socket, message)) break;
    }
    ::_exit(0);
}

} // namespace

// stop waits for each process in turn, so a worker still busy with a document delays this until
// its check is over.
CheckWorkers::~CheckWorkers() {
    for (Worker& worker : workers) stop(worker);
}

// Only the parent returns from here; the child goes into serve and leaves through _exit. The
// parent keeps sockets[0] and the child sockets[1], each closing the other's end, since an end
// left open elsewhere would hide the close from its reader.
bool CheckWorkers::startOne(Worker& worker) {
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return false;
    // A worker ends with _exit, but a sanitizer's exit still flushes the streams it was forked with: nothing
    // of this process's output may wait in them then.
    std::fflush(out);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(sockets[0]);
        ::close(sockets[1]);
        return false;
    }
    if (pid == 0) {
        // The other workers' sockets would keep them from seeing their end.
        for (const Worker& other : workers) ::close(other.socket);
        ::close(sockets[0]);
        serve(sockets[1], strict, maxSize, positions);
    }
    ::close(sockets[1]);
    worker.pid = pid;
    worker.socket = sockets[0];
    worker.busy = false;
    return true;
}

// The order matters: the worker sits in a read until its socket closes, so waiting first would
// never finish. The wait also reaps the process, leaving no zombie. Both fields go back to -1, so
// a second call does nothing.
void CheckWorkers::stop(Worker& worker) {
    if (worker.socket >= 0) ::close(worker.socket);
    worker.socket = -1;
    if (worker.pid > 0) {
        int status = 0;
        while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    worker.pid = -1;
}

bool CheckWorkers::canTake() const {
    if (static_cast<int>(workers.size()) < count) return true;
    for (const Worker& worker : workers)
        if (!worker.busy) return true;
    return false;
}

int CheckWorkers::busy() const {
    int count = 0;
    for (const Worker& worker : workers) count += worker.busy;
    return count;
}

// The index and path stay in the Worker while the process checks, for collect to join them to the
// answer.
bool CheckWorkers::take(std::size_t index, const std::string& path) {
    Worker* idle = nullptr;
    for (Worker& worker : workers)
        if (!worker.busy) {
            idle = &worker;
            break;
        }
    // A process is forked only when no started worker is idle, so a short batch never starts the
    // full number.
    if (!idle && static_cast<int>(workers.size()) < count) {
        Worker started;
        if (!startOne(started)) {
            // Lowering the limit makes canTake stop offering room: with a limit of 8 and 3
            // running, a failed fourth start leaves 3.
            count = static_cast<int>(workers.size()); // no more processes: these are all there will be
            return false;
        }
        workers.push_back(started);
        idle = &workers.back();
    }
    if (!idle) return false;
    idle->busy = true;
    idle->index = index;
    idle->path = path;
    // A worker that is gone is found by collect, which sees its socket closed.
    (void)sendMessage(idle->socket, path);
    return true;
}

// Results are added as they are found ready, not in document order; the index paired with each
// lets the caller put them in order.
void CheckWorkers::collect(int milliseconds, std::vector<std::pair<std::size_t, DocumentCheck>>& results) {
    std::vector<pollfd> waiting;
    for (const Worker& worker : workers)
        if (worker.busy) waiting.push_back({worker.socket, POLLIN, 0});
    // A timeout and a failed or interrupted poll end alike: nothing is added, the workers stay
    // busy, and the caller can call again.
    if (waiting.empty() || ::poll(waiting.data(), waiting.size(), milliseconds) <= 0) return;
    std::string message;
    for (const pollfd& ready : waiting) {
        // Any event counts, not just POLLIN: poll also reports a hang-up or an error, and that is
        // how a dead worker shows up.
        if (!ready.revents) continue;
        for (Worker& worker : workers) {
            if (worker.socket != ready.fd) continue;
            DocumentCheck result;
            if (!receiveMessage(worker.socket, message) || !decoded(message, result)) {
                // The worker ended (a signal, a limit) in the middle of this document.
                result = DocumentCheck();
                result.shown = worker.path == "-" ? "standard input" : terminalSafe(worker.path);
                result.status = DocumentCheck::Status::Unreadable;
                result.error.code = "cannot-read";
                result.error.message = "the process that checked it ended without a result";
                result.errorText = result.shown + ": " + result.error.message;
                // stop sets the socket to -1, so if startOne then fails the worker is left marked
                // for the removal below.
                stop(worker);
                startOne(worker);
            }
            result.path = worker.path;
            worker.busy = false;
            results.emplace_back(worker.index, std::move(result));
            break;
        }
    }
    // A worker that could not be started again takes no more documents, and is not tried again.
    for (std::size_t i = workers.size(); i-- > 0;)
        if (workers[i].socket < 0) {
            // Going from the last to the first keeps the erase from shifting entries not yet
            // visited.
            workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(i));
            --count;
        }
}

} // namespace tavrel_inspect
