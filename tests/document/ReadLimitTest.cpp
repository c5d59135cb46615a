// SPDX-License-Identifier: MIT
// The read limit: a file longer than it, and input that never ends, is refused after the limit and one
// byte more, with the tree and the text as they were.

#include "document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrel_test;
using tv::DocumentError;
using tv::Tavrel;

namespace {

// A document of exactly `size` bytes (at least 40): one folder and padding in a string.
std::string documentOfSize(std::size_t size, bool byteOrderMark = false) {
    const std::string head =
        std::string(byteOrderMark ? "\xEF\xBB\xBF" : "") + R"({"children":[{"type":"folder"}],"p":")";
    return head + std::string(size - head.size() - 2, 'x') + "\"}";
}

void expectTooLarge(Tavrel& doc, const std::string& path, std::int64_t limit) {
    EXPECT_FALSE(doc.openForRead());
    EXPECT_EQ(doc.getError(), DocumentError::TooLarge);
    EXPECT_EQ(messageOf(doc),
              path + ": cannot read: longer than the read limit of " + std::to_string(limit) + " bytes");
    EXPECT_EQ(doc.numberOfChildren(), 0) << "the tree stays as it was";
}

} // namespace

TEST(ReadLimit, AFileOfTheLimitIsReadAndOneByteMoreIsRefused) {
    struct Case {
        std::size_t size;
        bool byteOrderMark;
    };
    // Within the first chunk, across the chunk boundary, and with a byte-order mark, which counts.
    for (const Case c : {Case{100, false}, Case{16384, false}, Case{40000, false}, Case{100, true}}) {
        SCOPED_TRACE(std::to_string(c.size) + (c.byteOrderMark ? " with a byte-order mark" : ""));
        TempDir dir;
        const std::string path = dir.file("house.json");
        writeFile(path, documentOfSize(c.size, c.byteOrderMark));
        const auto size = static_cast<std::int64_t>(c.size);

        Tavrel refused("", path);
        refused.setReadLimit(size - 1);
        expectTooLarge(refused, path, size - 1);
        // Nothing of the refused read is kept: without the limit the file is read.
        refused.setReadLimit(0);
        EXPECT_TRUE(refused.openForRead());
        EXPECT_EQ(refused.numberOfChildren(), 1);

        Tavrel read("", path);
        read.setReadLimit(size);
        EXPECT_TRUE(read.openForRead()) << messageOf(read);
        EXPECT_EQ(read.numberOfChildren(), 1);
    }
}

TEST(ReadLimit, NoLimitAndATextAreNotLimited) {
    TempDir dir;
    const std::string path = dir.file("house.json");
    writeFile(path, documentOfSize(1000));
    for (const std::int64_t none : {std::int64_t(0), std::int64_t(-1), INT64_MIN}) {
        Tavrel doc("", path);
        doc.setReadLimit(none);
        EXPECT_TRUE(doc.openForRead()) << none;
    }
    Tavrel given(bytes(documentOfSize(1000)));
    given.setReadLimit(10);
    EXPECT_TRUE(given.openForRead()) << "a text handed over is not read";
}

TEST(ReadLimit, StopsInputThatNeverEnds) {
    Tavrel zeros("", "/dev/zero");
    zeros.setReadLimit(1 << 20);
    expectTooLarge(zeros, "/dev/zero", 1 << 20);

    // A FIFO whose writer goes on until the reader leaves.
    TempDir dir;
    const std::string fifo = dir.file("endless");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = open(fifo.c_str(), O_WRONLY);
        const std::string chunk = "{\"children\":[" + std::string(4096, ' ');
        if (fd >= 0 && write(fd, chunk.data(), 14) == 14)
            while (write(fd, chunk.data() + 14, chunk.size() - 14) > 0) {
            }
        _exit(0); // or SIGPIPE once the reader is gone
    }
    Tavrel endless("", fifo);
    endless.setReadLimit(1 << 20);
    expectTooLarge(endless, fifo, 1 << 20);
    kill(writer, SIGKILL);
    int status = 0;
    EXPECT_EQ(waitpid(writer, &status, 0), writer);
}
