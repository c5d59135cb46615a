// SPDX-License-Identifier: MIT
#include <tavrel/FileDataReadStream.h>

#include "platform/ReadInterrupt.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using veltrane::tessary::core::io::FileDataReadStream;
using veltrane::tessary::core::io::setReadInterruptCheck;

namespace {

std::atomic<int> signals{0};
void countSignal(int) { ++signals; }
bool stop() { return true; }

// A pipe whose writer stays silent until `write` is called, and a thread that reads it through a
// FileDataReadStream, with the thread's interrupt check set to `check`.
class SilentPipe {
public:
    explicit SilentPipe(veltrane::tessary::core::io::ReadInterruptCheck check) {
        struct sigaction action {};
        action.sa_handler = countSignal; // no SA_RESTART: the blocked read(2) answers EINTR
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &previous);
        const std::string path = folder.file("pipe");
        mkfifo(path.c_str(), 0600);
        writer = open(path.c_str(), O_RDWR); // the reader's open does not wait for a writer
        const std::wstring wide(path.begin(), path.end());
        reader = std::thread([this, check, wide] {
            setReadInterruptCheck(check);
            FileDataReadStream stream(wide.c_str(), 64);
            char bytes[16] = {};
            if (stream.openForRead() && stream.availableToRead()) got.assign(bytes, stream.read(bytes, 2));
            errorAfterRead = errno;
            closed = stream.closeForRead();
            done = true;
        });
    }
    ~SilentPipe() {
        write("{}"); // a read that went on ends here, so that the test fails instead of waiting
        reader.join();
        close(writer);
        sigaction(SIGUSR1, &previous, nullptr);
    }

    // Interrupts the reader by a signal every 20 ms, `times` times or until its read ended.
    void interrupt(int times) {
        for (int i = 0; i < times && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            pthread_kill(reader.native_handle(), SIGUSR1);
        }
    }
    bool readEnded(std::chrono::seconds within) {
        const auto end = std::chrono::steady_clock::now() + within;
        while (!done && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done;
    }
    void write(const char* text) { (void)!::write(writer, text, 2); }

    std::string got;
    int errorAfterRead = 0;
    bool closed = false;
    std::atomic<bool> done{false};

private:
    tavrel_test::TempDir folder;
    struct sigaction previous {};
    int writer = -1;
    std::thread reader;
};

} // namespace

TEST(ReadInterrupt, ACheckThatSaysStopEndsAReadThatWaitsAsAFailedOne) {
    SilentPipe pipe(stop);
    pipe.interrupt(500);
    ASSERT_TRUE(pipe.readEnded(std::chrono::seconds(10)));
    EXPECT_EQ(pipe.got, "");
    EXPECT_EQ(pipe.errorAfterRead, EINTR);
    EXPECT_FALSE(pipe.closed);
}

TEST(ReadInterrupt, WithoutACheckOnItsThreadAReadGoesOnAfterSignals) {
    // The check belongs to the thread that sets it: the reader has none.
    const auto replaced = setReadInterruptCheck(stop);
    SilentPipe pipe(nullptr);
    const int before = signals;
    pipe.interrupt(5);
    EXPECT_FALSE(pipe.done);
    pipe.write("{}");
    ASSERT_TRUE(pipe.readEnded(std::chrono::seconds(10)));
    EXPECT_GT(signals - before, 0);
    EXPECT_EQ(pipe.got, "{}");
    EXPECT_TRUE(pipe.closed);
    EXPECT_EQ(setReadInterruptCheck(replaced), stop);
}
