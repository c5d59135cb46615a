// SPDX-License-Identifier: MIT
// Saving where another user can write too: a sticky folder everyone may write, or the caller's own folder
// watched by someone else. The other user may plant links, swap names during a save and open whatever it
// can; afterwards every file must be as the save's owner meant it, whatever the save answered.

#include "document/DocumentTestSupport.h"

#include <tavrel/FileDataWriteStream.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrel_test;
using tv::Tavrel;
using veltrane::tessary::core::io::FileDataWriteStream;

namespace {

namespace fs = std::filesystem;

constexpr uid_t victimUser = 60001;
constexpr uid_t attackerUser = 60002;
constexpr int cannotSetUp = 77;

const std::string oldText = "{\"name\":\"as it was\"}";

// Runs `body` in a forked child as `uid` (root stays root) and answers its exit status, -1 when it did not
// exit. The child is killed when `seconds` pass.
int asUser(uid_t uid, const std::function<int()>& body, unsigned seconds = 60) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(seconds);
        if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0))
            _exit(cannotSetUp);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Status {
    std::string content;
    uid_t owner;
    mode_t mode;
    bool operator==(const Status& o) const {
        return content == o.content && owner == o.owner && mode == o.mode;
    }
};

Status statusOf(const fs::path& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return {"(missing)", 0, 0};
    return {readFile(path.string()), st.st_uid, st.st_mode & 07777};
}

void own(const fs::path& path, uid_t uid, mode_t mode) {
    if (lchown(path.c_str(), uid, uid) != 0 || (!fs::is_symlink(path) && chmod(path.c_str(), mode) != 0))
        throw std::runtime_error("cannot give " + path.string() + " away");
}

// A folder of root's, 0755, holding a sticky folder that everyone may write ("shared"), a file of the
// victim's and a file of root's that only root and its group may read.
struct Scene {
    TempDir dir;
    fs::path shared = dir.path() / "shared";
    fs::path victims = dir.path() / "victims.json";
    fs::path roots = dir.path() / "roots.json";

    explicit Scene(uid_t victim) {
        own(dir.path(), 0, 0755);
        fs::create_directory(shared);
        own(shared, 0, 01777);
        writeFile(victims.string(), oldText);
        own(victims, victim, 0644);
        writeFile(roots.string(), "root's own secret");
        own(roots, 0, 0640);
    }
};

bool save(const std::string& path) {
    Tavrel doc("New", path.c_str());
    doc.createFolderNode("F");
    doc.openForWrite();
    return doc.close();
}

TEST(SharedFolderSave, ALinkOfAnotherUserInASharedFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs two users besides the caller";
    struct Case {
        const char* what;
        uid_t victim;
        uid_t linkOwner;
        const char* pointsTo; // in the scene's folder
        bool followed;
    };
    const Case cases[] = {
        {"another user's link to root's own file", 0, attackerUser, "victims.json", false},
        {"another user's link to the saver's own file", victimUser, attackerUser, "victims.json", false},
        {"another user's link to a file only root may read", 0, attackerUser, "roots.json", false},
        {"another user's dangling link", 0, attackerUser, "planted.json", false},
        {"another user's link behind the saver's own link", victimUser, attackerUser, "victims.json", false},
        {"the saver's own link", victimUser, victimUser, "victims.json", true},
        {"a link of the folder's owner", victimUser, 0, "victims.json", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(c.victim);
        const fs::path link = scene.shared / "design.json";
        const fs::path pointsTo = scene.dir.path() / c.pointsTo;
        fs::create_symlink(pointsTo, link);
        own(link, c.linkOwner, 0);
        fs::path saved = link;
        if (std::strstr(c.what, "behind")) {
            // The saver's own link, in its own folder, leads to the planted one.
            saved = scene.dir.path() / "mine";
            fs::create_directory(saved);
            own(saved, c.victim, 0755);
            saved /= "design.json";
            fs::create_symlink(link, saved);
            own(saved, c.victim, 0);
        }
        const Status victims = statusOf(scene.victims);
        const Status roots = statusOf(scene.roots);

        const int answer = asUser(c.victim, [&] {
            Tavrel doc("New", saved.c_str());
            doc.createFolderNode("F");
            doc.openForWrite();
            errno = 0;
            if (doc.close()) return 0;
            UTF8String message;
            return errno == EACCES && doc.getErrorMessage(message) && std::strstr(message.value(), "link")
                       ? 1
                       : 2;
        });
        ASSERT_NE(answer, cannotSetUp);
        EXPECT_EQ(answer, c.followed ? 0 : 1);
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), pointsTo);
        EXPECT_EQ(statusOf(scene.roots), roots);
        if (c.followed) {
            EXPECT_NE(statusOf(scene.victims).content, oldText);
            EXPECT_EQ(statusOf(scene.victims).owner, c.victim);
        } else {
            EXPECT_EQ(statusOf(scene.victims), victims);
            EXPECT_FALSE(fs::exists(scene.dir.path() / "planted.json"));
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(scene.shared), fs::directory_iterator()), 1)
            << "a temporary file was left";
    }
}

// Another user swaps a file of its own and a link to root's file under the name root saves to. Neither
// root's file nor a set-id copy of anything may come out of it, however the saves fall.
TEST(SharedFolderSave, ANameSwappedDuringTheSaveRedirectsNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "needs another user besides the caller";
    Scene scene(0);
    own(scene.roots, 0, 04750);
    const Status roots = statusOf(scene.roots);
    const fs::path target = scene.shared / "design.json";
    // The name is the attacker's from the start: in the sticky folder it could not replace one of root's.
    writeFile(target.string(), "");
    own(target, attackerUser, 04755);

    // The attacker tells each set-id document it finds under the name by a byte on this pipe.
    int found[2];
    ASSERT_EQ(pipe2(found, O_NONBLOCK), 0);
    std::fflush(nullptr);
    const pid_t attacker = fork();
    if (attacker == 0) {
        alarm(60);
        close(found[0]);
        if (setgroups(0, nullptr) != 0 || setgid(attackerUser) != 0 || setuid(attackerUser) != 0)
            _exit(cannotSetUp);
        const std::string link = (scene.shared / "l").string(), file = (scene.shared / "f").string();
        // Looks at what the name holds right before each swap, when a save has had the longest to land.
        const auto inspect = [&] {
            const int fd = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
            struct stat st;
            char head[4096] = "";
            if (fd >= 0 && fstat(fd, &st) == 0 && (st.st_mode & (S_ISUID | S_ISGID)) &&
                read(fd, head, sizeof head - 1) > 0 && std::strstr(head, "\"F\"") &&
                write(found[1], "!", 1) < 0) {
            }
            if (fd >= 0) close(fd);
        };
        for (unsigned round = 0;; ++round) {
            unlink(link.c_str());
            usleep(round % 5 * 30);
            inspect();
            if (symlink(scene.roots.c_str(), link.c_str()) == 0) rename(link.c_str(), target.c_str());
            const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 04755);
            if (fd >= 0) {
                fchmod(fd, 04755);
                close(fd);
            }
            usleep(round % 7 * 30);
            rename(file.c_str(), target.c_str());
        }
    }
    close(found[1]);
    int saved = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    for (int i = 0; i < 3000 && std::chrono::steady_clock::now() < until; ++i) saved += save(target.string());
    kill(attacker, SIGKILL);
    int attackerStatus = 0;
    waitpid(attacker, &attackerStatus, 0);
    ASSERT_TRUE(WIFSIGNALED(attackerStatus)) << "the attacker stopped early";
    char bytes[256];
    const ssize_t setIdDocuments = read(found[0], bytes, sizeof bytes);
    close(found[0]);

    EXPECT_LE(setIdDocuments, 0) << "the document was saved with a set-id bit (" << saved << " saves)";
    EXPECT_EQ(statusOf(scene.roots), roots);
    for (const auto& entry : fs::recursive_directory_iterator(scene.dir.path())) {
        struct stat st;
        ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
        if (S_ISLNK(st.st_mode) || entry.path() == scene.roots) continue;
        EXPECT_FALSE(st.st_uid == 0 && (st.st_mode & (S_ISUID | S_ISGID))) << entry.path();
    }
    RecordProperty("saves", saved);
}

// A watcher of the saver's folder opens every file the moment it appears: a 0600 document's replacement
// must never open for it, whatever the saver's umask.
TEST(SharedFolderSave, AnotherUserNeverOpensTheReplacementOfAPrivateDocument) {
    if (geteuid() != 0) GTEST_SKIP() << "needs two users besides the caller";
    for (const mode_t mask : {022, 000}) {
        SCOPED_TRACE(mask);
        TempDir dir;
        own(dir.path(), 0, 0755);
        const fs::path folder = dir.path() / "private";
        fs::create_directory(folder);
        own(folder, victimUser, 0755);
        const fs::path document = folder / "doc.json";
        writeFile(document.string(), oldText);
        own(document, victimUser, 0600);

        int stop[2];
        ASSERT_EQ(pipe(stop), 0);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        std::fflush(nullptr);
        const pid_t watcher = fork();
        if (watcher == 0) {
            alarm(60);
            close(stop[1]);
            close(ready[0]);
            if (setgroups(0, nullptr) != 0 || setgid(attackerUser) != 0 || setuid(attackerUser) != 0)
                _exit(cannotSetUp);
            const int watch = inotify_init1(IN_NONBLOCK);
            if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) _exit(cannotSetUp);
            if (write(ready[1], "r", 1) != 1) _exit(cannotSetUp);
            int opened = 0;
            alignas(inotify_event) char events[8192];
            for (;;) {
                pollfd waits[2] = {{watch, POLLIN, 0}, {stop[0], POLLIN, 0}};
                poll(waits, 2, -1);
                if (waits[1].revents) _exit(opened > 100 ? 100 : opened);
                const ssize_t n = read(watch, events, sizeof events);
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    const int fd = openat(AT_FDCWD, (folder / event->name).c_str(), O_RDONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        ++opened;
                        close(fd);
                    }
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
        }
        close(stop[0]);
        close(ready[1]);
        char byte;
        ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the watcher did not start";
        close(ready[0]);
        const int saves = asUser(victimUser, [&] {
            umask(mask);
            int failed = 0;
            for (int i = 0; i < 1500; ++i) failed += !save(document.string());
            return failed;
        });
        close(stop[1]);
        int status = 0;
        ASSERT_EQ(waitpid(watcher, &status, 0), watcher);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), cannotSetUp);
        EXPECT_EQ(saves, 0) << "saves failed";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user opened a replacement";
        const Status after = statusOf(document);
        EXPECT_EQ(after.mode, 0600u);
        EXPECT_EQ(after.owner, victimUser);
    }
}

// The rename replaces the very file the save opened, and a new file takes only a free name: what took the
// name in between stays, and the save says why it failed.
TEST(SharedFolderSave, ANameThatChangedBeforeTheCommitIsLeftAlone) {
    TempDir dir;
    const std::string existing = dir.file("doc.json"), fresh = dir.file("new.json");
    writeFile(existing, oldText);
    const std::string other = "{\"name\":\"someone else's\"}";
    for (const std::string& path : {existing, fresh}) {
        SCOPED_TRACE(path);
        const std::wstring wide(path.begin(), path.end());
        FileDataWriteStream stream(wide.c_str(), 4096);
        ASSERT_TRUE(stream.openForWrite());
        ASSERT_EQ(stream.write("{}", 2), 2u);
        writeFile(dir.file("swap"), other);
        fs::rename(dir.file("swap"), path);
        errno = 0;
        EXPECT_FALSE(stream.closeForWrite());
        EXPECT_EQ(errno, EAGAIN);
        ASSERT_NE(stream.failureReason(), nullptr);
        EXPECT_NE(std::strstr(stream.failureReason(), "replaced"), nullptr);
        EXPECT_EQ(readFile(path), other);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

} // namespace
