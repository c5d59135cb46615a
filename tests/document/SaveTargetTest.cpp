// SPDX-License-Identifier: MIT
// Saving respects the file it saves to: a file the caller may not write is left alone, a writable file in a
// folder the caller may not write is written in place, and so is a file with other hard links. Extended
// attributes (user attributes, ACLs) stay with the file. A failed stream leaves the cause in errno.

#include "document/DocumentTestSupport.h"

#include <tavrel/FileDataWriteStream.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace tavrel_test;
using tv::Tavrel;
using veltrane::tessary::core::io::FileDataWriteStream;

namespace {

namespace fs = std::filesystem;

constexpr uid_t unprivileged = 65534; // nobody
constexpr uid_t someoneElse = 65533;
constexpr int cannotSetUp = 77;

// Longer than any document below, so that an in-place save must also cut the file.
const std::string oldText =
    "{\"name\":\"the previous document\",\"padding\":\"" + std::string(4096, '.') + "\"}";

struct FileState {
    std::string content;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    ino_t inode = 0;

    explicit FileState(const std::string& path) : content(readFile(path)) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
        owner = st.st_uid;
        group = st.st_gid;
        mode = st.st_mode & 07777;
        inode = st.st_ino;
    }
    bool operator==(const FileState& o) const {
        return content == o.content && owner == o.owner && group == o.group && mode == o.mode &&
               inode == o.inode;
    }
};

// Runs `body` in a forked child as an unprivileged user (the user itself when it is not root) and answers
// its exit status; cannotSetUp when the child cannot become that user or reach `folder`.
int asUnprivilegedUser(const fs::path& folder, const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(unprivileged) != 0 || setuid(unprivileged) != 0))
            _exit(cannotSetUp);
        if (access(folder.c_str(), X_OK) != 0) _exit(cannotSetUp);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The user the child runs as owns what it is given: as root, hand it over.
void giveToTheChild(const fs::path& path) {
    if (geteuid() == 0 && chown(path.c_str(), unprivileged, unprivileged) != 0)
        throw std::runtime_error("cannot chown " + path.string());
}

// The same document every time: its GUIDs are fixed.
void fillNew(Tavrel& doc) {
    fixGuid(doc, "R");
    fixGuid(*doc.createFolderNode("F"), "f");
}

std::string newDocument() {
    Tavrel doc("New", "");
    fillNew(doc);
    return jsonOf(doc);
}

// 0 when the save answers `expected`, 1 otherwise; and 2 when errno does not then hold `error`.
int saveAnswers(const std::string& path, bool expected, int error = 0) {
    Tavrel doc("New", path.c_str());
    fillNew(doc);
    doc.openForWrite();
    errno = 0;
    const bool saved = doc.close();
    if (saved != expected) return 1;
    return !saved && errno != error ? 2 : 0;
}

struct Scene {
    TempDir dir;
    fs::path folder = dir.path() / "folder";
    std::string path = (folder / "doc.json").string();

    Scene() {
        // The unprivileged user must reach the folder.
        if (chmod(dir.path().c_str(), 0755) != 0) throw std::runtime_error("chmod failed");
        fs::create_directory(folder);
        writeFile(path, oldText);
    }
};

TEST(SaveTarget, AFileTheCallerMayNotWriteIsNotReplaced) {
    struct Case {
        const char* what;
        bool ownFile;
        mode_t fileMode;
    };
    const Case cases[] = {
        {"its own 0444 file in its own folder", true, 0444},
        {"another owner's 0644 file in a folder it may write", false, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        giveToTheChild(scene.folder);
        ASSERT_EQ(chmod(scene.folder.c_str(), 0755), 0);
        if (c.ownFile) {
            giveToTheChild(scene.path);
        } else if (geteuid() != 0 || chown(scene.path.c_str(), someoneElse, someoneElse) != 0) {
            GTEST_SKIP() << "cannot make a file of another owner";
        }
        ASSERT_EQ(chmod(scene.path.c_str(), c.fileMode), 0);
        const FileState before(scene.path);

        const int status =
            asUnprivilegedUser(scene.folder, [&] { return saveAnswers(scene.path, false, EACCES); });
        if (status == cannotSetUp)
            GTEST_SKIP() << "cannot run as an unprivileged user that reaches the folder";
        EXPECT_EQ(status, 0) << (status == 2 ? "errno is not EACCES" : "the save did not answer false");
        EXPECT_TRUE(FileState(scene.path) == before) << "the file changed";
        EXPECT_EQ(listing(scene.folder), std::vector<std::string>{"doc.json"});
    }
}

// The file holds the new document and is otherwise the file it was; nothing else appeared beside it.
void expectWrittenInPlace(const Scene& scene, const FileState& before) {
    const FileState after(scene.path);
    EXPECT_EQ(after.content, newDocument());
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.owner, before.owner);
    EXPECT_EQ(after.group, before.group);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(listing(scene.folder), std::vector<std::string>{"doc.json"});
}

TEST(SaveTarget, AWritableFileInAFolderTheCallerMayNotWriteIsWrittenInPlace) {
    Scene scene;
    giveToTheChild(scene.path);
    ASSERT_EQ(chmod(scene.path.c_str(), 0644), 0);
    // Neither root's folder (for the unprivileged child) nor 0555 lets the child create a file in it.
    ASSERT_EQ(chmod(scene.folder.c_str(), 0555), 0);
    const FileState before(scene.path);

    const int status = asUnprivilegedUser(scene.folder, [&] { return saveAnswers(scene.path, true); });
    ASSERT_EQ(chmod(scene.folder.c_str(), 0755), 0);
    if (status == cannotSetUp) GTEST_SKIP() << "cannot run as an unprivileged user that reaches the folder";
    EXPECT_EQ(status, 0) << "the save did not succeed";
    expectWrittenInPlace(scene, before);
}

// A replacement would make the caller the owner of someone else's shared document: it is written in place.
TEST(SaveTarget, AGroupWritableFileOfAnotherOwnerKeepsItsOwner) {
    Scene scene;
    giveToTheChild(scene.folder);
    if (geteuid() != 0 || chown(scene.path.c_str(), someoneElse, unprivileged) != 0)
        GTEST_SKIP() << "cannot make a file of another owner";
    ASSERT_EQ(chmod(scene.path.c_str(), 0664), 0);
    const FileState before(scene.path);

    const int status = asUnprivilegedUser(scene.folder, [&] { return saveAnswers(scene.path, true); });
    if (status == cannotSetUp) GTEST_SKIP() << "cannot run as an unprivileged user that reaches the folder";
    EXPECT_EQ(status, 0) << "the save did not succeed";
    expectWrittenInPlace(scene, before);
}

TEST(SaveTarget, EveryHardLinkSeesTheNewDocument) {
    for (const char* through : {"doc.json", "other.json"}) {
        SCOPED_TRACE(std::string("saved through ") + through);
        Scene scene;
        const std::string other = (scene.folder / "other.json").string();
        fs::create_hard_link(scene.path, other);
        ASSERT_EQ(chmod(scene.path.c_str(), 0640), 0);
        const FileState before(scene.path);

        ASSERT_EQ(saveAnswers((scene.folder / through).string(), true), 0);
        const FileState doc(scene.path);
        EXPECT_EQ(doc.content, newDocument());
        EXPECT_TRUE(FileState(other) == doc);
        EXPECT_EQ(doc.inode, before.inode);
        EXPECT_EQ(doc.mode, 0640u);
        EXPECT_EQ(fs::hard_link_count(scene.path), 2u);
        EXPECT_EQ(listing(scene.folder), (std::vector<std::string>{"doc.json", "other.json"}));

        // A longer document grows the file in place just as well.
        Tavrel longer("Longer", other.c_str());
        longer.createFolderNode(std::string(8000, 'x').c_str());
        longer.openForWrite();
        ASSERT_TRUE(longer.close());
        EXPECT_EQ(readFile(scene.path), jsonOf(longer));
    }
}

// Every extended attribute of a file, by name.
std::map<std::string, std::string> attributesOf(const std::string& path) {
    std::map<std::string, std::string> found;
    std::vector<char> names(65536);
    const ssize_t size = llistxattr(path.c_str(), names.data(), names.size());
    if (size < 0) throw std::runtime_error("cannot list the attributes of " + path);
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
        const char* name = names.data() + at;
        std::vector<char> value(65536);
        const ssize_t n = lgetxattr(path.c_str(), name, value.data(), value.size());
        if (n < 0) throw std::runtime_error(std::string("cannot read ") + name);
        found[name] = std::string(value.data(), static_cast<std::size_t>(n));
    }
    return found;
}

// Runs a program (setfacl) and answers its exit status; 127 when it cannot be run.
int run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder on a file system with user attributes: the temporary folder, else /dev/shm (tmpfs); removed
// with everything in it at the end. Empty when neither has them.
class AttributeFolder {
public:
    AttributeFolder() {
        for (const fs::path& root : {fs::temp_directory_path(), fs::path("/dev/shm")}) {
            std::string pattern = (root / "tavrel-xattr-XXXXXX").string();
            if (!mkdtemp(pattern.data())) continue;
            const std::string probe = pattern + "/probe";
            writeFile(probe, "");
            const bool works = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
            fs::remove(probe);
            if (works && chmod(pattern.c_str(), 0755) == 0) {
                path = pattern;
                return;
            }
            fs::remove_all(pattern);
        }
    }
    ~AttributeFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    AttributeFolder(const AttributeFolder&) = delete;
    AttributeFolder& operator=(const AttributeFolder&) = delete;

    std::string path;
};

// A replacement keeps every extended attribute the file had and gains none from the folder; where one
// cannot be copied, the file is written in place and so keeps them all the same.
TEST(SaveTarget, ExtendedAttributesAndACLsStayWithTheFile) {
    const bool haveSetfacl = run({"setfacl", "--version"}) == 0;
    struct Case {
        const char* what;
        mode_t mode;
        bool acl;       // the file has an access ACL
        bool folderAcl; // the folder has a default ACL the file does not
        bool label;     // the file has a security attribute only a privileged process may set
        bool replaced;  // saved through a replacement (else in place)
    };
    const Case cases[] = {
        {"user attributes", 0644, false, false, false, true},
        {"user attributes and an access ACL", 0640, true, false, false, true},
        {"a folder's default ACL the file lacks", 0644, false, true, false, true},
        // The saver may write the file but not read its user attributes: they cannot be copied.
        {"attributes the saver cannot read", 0200, false, false, false, false},
        // The saver may read a security attribute but not set one: it cannot be copied either.
        {"a security attribute the saver may not set", 0644, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AttributeFolder folder;
        if (folder.path.empty())
            GTEST_SKIP() << "neither the temporary folder nor /dev/shm has user attributes";
        if ((c.acl || c.folderAcl) && !haveSetfacl) {
            std::printf("skipped \"%s\": no setfacl (Debian's acl package)\n", c.what);
            continue;
        }
        const std::string path = folder.path + "/doc.json";
        writeFile(path, oldText);
        giveToTheChild(folder.path);
        giveToTheChild(path);
        ASSERT_EQ(setxattr(path.c_str(), "user.test", "hello", 5, 0), 0);
        ASSERT_EQ(setxattr(path.c_str(), "user.empty", "", 0, 0), 0);
        const std::string binary("\0\x01\xFF", 3);
        ASSERT_EQ(setxattr(path.c_str(), "user.binary", binary.data(), binary.size(), 0), 0);
        if (c.acl && run({"setfacl", "-m", "u:" + std::to_string(someoneElse) + ":rw", path}) != 0) {
            std::printf("skipped \"%s\": the file system takes no ACL\n", c.what);
            continue;
        }
        if (c.folderAcl &&
            run({"setfacl", "-d", "-m", "u:" + std::to_string(someoneElse) + ":r", folder.path}) != 0) {
            std::printf("skipped \"%s\": the file system takes no ACL\n", c.what);
            continue;
        }
        if (c.label && (geteuid() != 0 || setxattr(path.c_str(), "security.tavrel", "label", 5, 0) != 0)) {
            std::printf("skipped \"%s\": needs root and a file system that takes the attribute\n", c.what);
            continue;
        }
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        // This process reads the file and its attributes as the test's user: one that is not root may need
        // the read bit for a moment (the unreadable case has no ACL that the bits could change).
        const auto state = [&] {
            const bool lend = geteuid() != 0 && (c.mode & 0400) == 0;
            if (lend && chmod(path.c_str(), c.mode | 0400) != 0) throw std::runtime_error("chmod failed");
            std::pair<FileState, std::map<std::string, std::string>> now{FileState(path), attributesOf(path)};
            if (lend && chmod(path.c_str(), c.mode) != 0) throw std::runtime_error("chmod failed");
            now.first.mode = c.mode;
            return now;
        };
        const auto [before, attributes] = state();
        ASSERT_EQ(attributes.count("user.test"), 1u);
        EXPECT_EQ(attributes.count("system.posix_acl_access"), c.acl ? 1u : 0u);

        const int status = asUnprivilegedUser(folder.path, [&] { return saveAnswers(path, true); });
        if (status == cannotSetUp)
            GTEST_SKIP() << "cannot run as an unprivileged user that reaches the folder";
        EXPECT_EQ(status, 0) << "the save did not succeed";
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        const auto [after, attributesAfter] = state();
        EXPECT_EQ(after.content, newDocument());
        EXPECT_EQ(after.inode != before.inode, c.replaced) << (c.replaced ? "written in place" : "replaced");
        EXPECT_EQ(after.owner, before.owner);
        EXPECT_EQ(attributesAfter, attributes);
        EXPECT_EQ(listing(folder.path), std::vector<std::string>{"doc.json"});
    }
}

// errno holds the cause of the first failure once the stream answers false, after its clean-up.
TEST(SaveTarget, AFailedStreamLeavesTheCauseInErrno) {
    TempDir dir;
    const std::string missing = dir.file("missing/doc.json");
    const std::string regular = dir.file("doc.json");
    writeFile(regular, oldText);
    struct Case {
        const char* what;
        std::string path;
        bool opens;
        int error;
    };
    const Case cases[] = {
        {"a missing folder", missing, false, ENOENT},
        {"a path that is a folder", dir.path().string(), false, EISDIR},
        {"a parent that is a regular file", regular + "/inner.json", false, ENOTDIR},
        {"a device", "/dev/full", false, EINVAL},
    };
    const std::string bytes(10000, 'b');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring wide(c.path.begin(), c.path.end());
        FileDataWriteStream stream(wide.c_str(), 4096);
        errno = 0;
        ASSERT_EQ(stream.openForWrite(), c.opens);
        if (c.opens) {
            stream.write(bytes.data(), static_cast<unsigned>(bytes.size()));
            errno = 0;
            EXPECT_FALSE(stream.closeForWrite());
        }
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
    }

    // A write that fails half-way: the temporary file is removed, and errno still says why.
    const int status = [&] {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(cannotSetUp);
            const std::wstring wide(regular.begin(), regular.end());
            FileDataWriteStream stream(wide.c_str(), 4096);
            if (!stream.openForWrite()) _exit(1);
            const bool all = stream.write(bytes.data(), static_cast<unsigned>(bytes.size())) == bytes.size();
            if (all || errno != EFBIG) _exit(2);
            errno = 0;
            _exit(!stream.closeForWrite() && errno == EFBIG ? 0 : 3);
        }
        int s = 0;
        return waitpid(pid, &s, 0) == pid && WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    }();
    ASSERT_NE(status, cannotSetUp);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(regular), oldText);
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"doc.json"});
}

} // namespace
