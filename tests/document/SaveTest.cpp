// SPDX-License-Identifier: MIT
// Saving: the previous document survives every failure, links, devices and permission bits are respected.

#include "document/DocumentTestSupport.h"

#include <tavrel/FileDataWriteStream.h>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tavrel_test;
using tv::Tavrel;

namespace {

namespace fs = std::filesystem;

// Saves small documents and checks what is then on disk: bytes, folder listing, permission bits or
// inode. A save here is a Tavrel bound to a path, then openForWrite(), then close(), whose answer
// tells whether the document reached the path. Saves that need a file size limit or another user
// run through inChild(), because the test process could not simply take those settings back; the
// parent inspects the files afterwards. This text plays the previous document, whose bytes must
// survive a save that fails.
const std::string oldText = "{ \"name\" : \"the previous document\" }";

// Runs `body` in a forked child and answers its exit status (-1 when it did not exit normally).
int inChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    // The child must end here: returning would let it run the remaining tests a second time. _exit
    // also skips exit handlers and destructors of the frames above, so the parent's TempDir is not
    // removed by the child.
    if (pid == 0) _exit(body());
    int status = 0;
    // A failed fork gives -1, and waitpid(-1) would wait for any child, so that case has to be
    // sorted out first.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Masking with 07777 drops the file type, so 0100640 becomes 0640. A file that cannot be examined
// gives 0, which no expected mode below equals.
mode_t modeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A design whose text is far larger than the file size limit used below.
void fillLarge(Tavrel& doc) {
    // 64 names of 4096 bytes make 262144 bytes, four times the limit of 65536. The letters repeat
    // after 26 names, but 26 different ones already come to 106496 bytes.
    for (int i = 0; i < 64; ++i) doc.createFolderNode(std::string(4096, 'a' + i % 26).c_str());
}

// The tree is built before the fork, so the child's failed save and the parent's later one start
// from the same document. What the child does to its copy of `doc` never reaches the parent.
TEST(Save, AFailureHalfWayKeepsThePreviousFileAndLeavesNoTemporaryFile) {
    for (bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "existing file" : "new file");
        TempDir dir;
        const std::string path = dir.file("doc.json");
        if (existing) writeFile(path, oldText);
        Tavrel doc("Large", path.c_str());
        fillLarge(doc);
        const int status = inChild([&] {
            // By default SIGXFSZ kills a process that writes past its limit. Ignored, it lets the
            // write fail with EFBIG, so the saving code itself gets to handle the error and clean
            // up.
            std::signal(SIGXFSZ, SIG_IGN);
            // The hard limit drops along with the soft one, and an unprivileged process cannot
            // raise it again; this is one reason for the child.
            const rlimit limit{64 * 1024, 64 * 1024};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
            doc.openForWrite();
            // The exit status is reversed on purpose: 0 means that close() failed as wanted, 1
            // that it saved, 2 that the limit could not be set.
            return doc.close() ? 1 : 0;
        });
        EXPECT_EQ(status, 0) << "the save did not fail";
        if (existing) {
            EXPECT_EQ(readFile(path), oldText);
            // The listing would reveal a temporary file left beside the document, which reading
            // the document alone would not.
            EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"doc.json"});
        } else {
            EXPECT_TRUE(listing(dir.path()).empty());
        }
        // Without the limit the same tree saves: the failure came from the file size alone.
        ASSERT_TRUE(doc.openForWrite());
        ASSERT_TRUE(doc.close());
        EXPECT_EQ(readFile(path), jsonOf(doc));
        EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"doc.json"});
    }
}

TEST(Save, FailsWhereNoFileCanBeMadeAndTouchesNothing) {
    TempDir dir;
    writeFile(dir.file("plain.txt"), oldText);
    fs::create_directory(dir.path() / "folder");
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"missing folder", dir.file("missing/doc.json")},
        {"parent is a regular file", dir.file("plain.txt/doc.json")},
        {"the path is a folder", dir.file("folder")},
        {"a device with no room", "/dev/full"},
    };
    for (const auto& [what, path] : cases) {
        SCOPED_TRACE(what);
        Tavrel doc("Doc", path.c_str());
        // openForWrite() answers true even for these paths; the failure shows only in the answer
        // of close(), so callers have to look at that one.
        ASSERT_TRUE(doc.openForWrite());
        EXPECT_FALSE(doc.close());
        // One folder serves the whole table, so anything a case leaves behind also fails the cases
        // after it.
        EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"folder", "plain.txt"}));
        EXPECT_EQ(readFile(dir.file("plain.txt")), oldText);
        EXPECT_TRUE(listing(dir.path() / "folder").empty());
    }
}

// A device, a FIFO or a socket is no document: the save refuses it before opening it, so it never blocks on
// a FIFO nobody reads, and leaves it as it was.
TEST(Save, RefusesWhatIsNotARegularFileWithoutBlocking) {
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = dir.file("socket");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink(fifo, dir.path() / "link-to-pipe");

    for (const std::string& path : {fifo, socketPath, dir.file("link-to-pipe"), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        const auto before = fs::status(path).type();
        // A save that blocked would be stopped by the alarm: the child then dies of SIGALRM.
        const int status = inChild([&] {
            alarm(10);
            Tavrel doc("Doc", path.c_str());
            doc.openForWrite();
            errno = 0;
            if (doc.close() || errno != EINVAL) return 1;
            UTF8String message;
            return doc.getErrorMessage(message) && std::strstr(message.value(), "not a regular file") ? 0 : 2;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(fs::status(path).type(), before);
    }
    close(listener);
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"link-to-pipe", "pipe", "socket"}));
}

TEST(Save, ReplacesTheFileALinkPointsToAndKeepsTheLink) {
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    const std::string target = dir.file("real/target.json");
    writeFile(target, oldText);
    const std::string link = dir.file("link.json");
    // A relative target is resolved from the folder that holds the link, not from the working
    // directory: link.json leads to real/target.json inside the temporary folder.
    fs::create_symlink("real/target.json", link);
    // A link to a link is followed to the end.
    const std::string second = dir.file("second.json");
    fs::create_symlink("link.json", second);

    Tavrel doc("Doc", second.c_str());
    doc.createFolderNode("F");
    ASSERT_TRUE(doc.openForWrite());
    ASSERT_TRUE(doc.close());
    EXPECT_EQ(readFile(target), jsonOf(doc));
    // A rename onto the path as given would have turned a link into a regular file and left the
    // target with its old text.
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "real/target.json");
    ASSERT_TRUE(fs::is_symlink(second));
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"link.json", "real", "second.json"}));
    EXPECT_EQ(listing(dir.path() / "real"), std::vector<std::string>{"target.json"});
}

TEST(Save, KeepsThePermissionBitsOrTakesTheUmask) {
    struct Case {
        const char* what;
        mode_t existing; // 0: no file before the save
        mode_t umask;
        mode_t expected;
    };
    const std::vector<Case> cases = {
        {"existing 0640, umask 0", 0640, 0, 0640},
        {"existing 0600, umask 077", 0600, 077, 0600},
        {"existing 0604, umask 022", 0604, 022, 0604},
        {"new file, umask 022", 0, 022, 0644},
        {"new file, umask 027", 0, 027, 0640},
        // A design document is no program: set-id and sticky bits are not kept.
        {"existing 4755, umask 022", 04755, 022, 0755},
        {"existing 3770, umask 0", 03770, 0, 0770},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("doc.json");
        if (c.existing) {
            writeFile(path, oldText);
            ASSERT_EQ(chmod(path.c_str(), c.existing), 0);
        }
        const mode_t previous = umask(c.umask);
        Tavrel doc("Doc", path.c_str());
        doc.openForWrite();
        const bool saved = doc.close();
        umask(previous);
        ASSERT_TRUE(saved);
        EXPECT_EQ(readFile(path), jsonOf(doc));
        EXPECT_EQ(modeOf(path), c.expected);
    }
}

TEST(Save, AFolderTheUserMayNotWriteKeepsItsFiles) {
    TempDir dir;
    // The unprivileged user must reach the folder, and may not write in it.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const fs::path locked = dir.path() / "locked";
    fs::create_directory(locked);
    ASSERT_EQ(chmod(locked.c_str(), 0755), 0);
    const std::string existing = (locked / "old.json").string();
    writeFile(existing, oldText);
    ASSERT_EQ(chmod(existing.c_str(), 0644), 0);

    const int status = inChild([&] {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. Without root the first call already fails, and 77 makes the parent skip the
        // test.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 77;
        int failures = 0;
        for (const std::string& path : {existing, (locked / "new.json").string()}) {
            Tavrel doc("Doc", path.c_str());
            doc.openForWrite();
            if (!doc.close()) ++failures;
        }
        // Both saves have to fail, the one over old.json and the one that would create new.json; a
        // single success gives status 1.
        return failures == 2 ? 0 : 1;
    });
    if (status == 77) GTEST_SKIP() << "cannot drop to an unprivileged user";
    EXPECT_EQ(status, 0) << "a save into the unwritable folder succeeded";
    EXPECT_EQ(readFile(existing), oldText);
    EXPECT_EQ(listing(locked), std::vector<std::string>{"old.json"});
}

// Answers 0 for a missing file, so in the round with a new file any real inode counts as a change.
// In the round with an existing file a different number shows that another file took its place.
ino_t inodeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// True when `bytes` is UTF-8 made of whole sequences (the cut of a long name must not split one).
bool wholeUTF8(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // The lead byte gives the length of the sequence: 0xC3 starts two bytes, 0xE6 three. A
        // byte from 0x80 to 0xBF cannot lead, gives 0 and ends the check with false.
        const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        // Catches a sequence cut at the end: a lone 0xC3 as the last byte needs two bytes where
        // one is left.
        if (n == 0 || i + n > bytes.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Every name the file system takes saves, new and existing, through a replacement: the temporary name is
// cut to fit the limit on name length (and never inside a character).
TEST(Save, EveryNameTheFileSystemTakesSavesNewAndExisting) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"238 bytes", std::string(233, 'c') + ".json"},
        {"NAME_MAX bytes", std::string(NAME_MAX - 5, 'c') + ".json"},
        {"125 two-byte characters", repeated("\xC3\xA9", 125) + ".json"},
        {"three-byte characters up to NAME_MAX", repeated("\xE6\xBC\xA2", 83) + "x.json"},
        {"a short name", "doc.json"},
        // File names are bytes: one from a Latin-1 system, or any glob, reads and saves as it is.
        {"a name that is no UTF-8", "caf\xE9 \xFF\xC3.json"},
    };
    for (const auto& [what, name] : cases) {
        SCOPED_TRACE(what);
        ASSERT_LE(name.size(), static_cast<std::size_t>(NAME_MAX));
        TempDir dir;
        const std::string path = dir.file(name);
        for (const char* round : {"new", "existing"}) {
            SCOPED_TRACE(round);
            const ino_t before = inodeOf(path);
            Tavrel doc(round, path.c_str());
            doc.createFolderNode("F");
            doc.openForWrite();
            ASSERT_TRUE(doc.close());
            EXPECT_EQ(readFile(path), jsonOf(doc));
            EXPECT_NE(inodeOf(path), before) << "not saved through a replacement";
            EXPECT_EQ(listing(dir.path()), std::vector<std::string>{name});
        }
        Tavrel reread("", path.c_str());
        EXPECT_TRUE(reread.openForRead());
        EXPECT_EQ(nameOf(reread), "existing");

        // While the stream is open, its temporary file is there: a name that fits, of whole characters.
        const std::wstring wide =
            veltrane::tessary::core::string::StringAlgorithm::UTF8Decode(path.c_str()).value();
        veltrane::tessary::core::io::FileDataWriteStream stream(wide.c_str(), 4096);
        ASSERT_TRUE(stream.openForWrite());
        const std::vector<std::string> names = listing(dir.path());
        ASSERT_EQ(names.size(), 2u);
        const std::string& temporary = names[0] == name ? names[1] : names[0];
        EXPECT_LE(temporary.size(), static_cast<std::size_t>(NAME_MAX));
        if (wholeUTF8(name)) {
            EXPECT_TRUE(wholeUTF8(temporary)) << temporary;
        }
        EXPECT_EQ(temporary.compare(0, 1, "."), 0);
        EXPECT_EQ(name.compare(0, temporary.size() - 19, temporary, 1, temporary.size() - 19), 0)
            << "the temporary name starts with the target's";
    }
}

TEST(Save, ADocumentMadeFromATextHasNoFileToWrite) {
    const fs::path here = fs::current_path();
    // A document without a path could only drop a stray file into the working directory, so that
    // folder is compared before and after. The inner block ends first, so the destructor has run
    // by then.
    const auto before = listing(here);
    {
        Tavrel doc(R"({"name":"FromText"})");
        ASSERT_TRUE(doc.openForRead());
        ASSERT_TRUE(doc.openForWrite());
        EXPECT_FALSE(doc.close());
        doc.openForWrite(); // and the destructor writes nothing either
    }
    EXPECT_EQ(listing(here), before);
}

TEST(Save, AFailedReadLeavesTreeAndTextAsTheyWere) {
    const std::string document = R"({"guid":"G","children":[{"type":"folder","name":"F","guid":"f"}]})";
    for (bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "the path is a folder" : "the file is missing");
        TempDir dir;
        const std::string path = dir.file("doc.json");
        if (folder) fs::create_directory(path);
        Tavrel doc("Mine", path.c_str());
        doc.createFolderNode("built");
        const std::string before = jsonOf(doc);
        EXPECT_FALSE(doc.openForRead());
        EXPECT_EQ(jsonOf(doc), before);
        // The text stayed empty: once the file is there, the next read takes it.
        fs::remove(path);
        // The path is free by now: the removal took away the empty folder in one round and found
        // nothing in the other.
        writeFile(path, document);
        ASSERT_TRUE(doc.openForRead());
        // Reading adds to the tree instead of replacing it: "built" is still there and F from the
        // file joins it, which makes two.
        EXPECT_EQ(doc.numberOfChildren(), 2);
    }
}

} // namespace
