// SPDX-License-Identifier: MIT
// A save that is killed at any moment, or that fails, never leaves the target damaged: it holds the
// complete previous document or the complete new one.

#include "reliability/ReliabilitySupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <grp.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tavrel_test;
using tv::Tavrel;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A document of about `size` bytes held mostly in long texts: cheap to print, so that a save spends most
// of its time writing and syncing the file, where a kill matters.
void fillBulky(Tavrel& doc, std::size_t size, char flavour) {
    constexpr std::size_t piece = 32 * 1024;
    for (std::size_t i = 0; i * piece < size; ++i) {
        tv::DesignTreeFolderNode* folder = doc.createFolderNode(("Folder " + std::to_string(i)).c_str());
        folder->createStringProperty(
            "content", std::string(piece, static_cast<char>(flavour + i % 8)).c_str(), "custom");
        folder->createNumberProperty("index", static_cast<double>(i), tv::Property::sInternal);
        folder->createGeometry3dNode("Part")->setStatus("done");
    }
}

std::string whichDocument(const std::string& path, const std::string& a, const std::string& b) {
    const std::string content = readWhole(path);
    if (content == a) return "a";
    if (content == b) return "b";
    return "neither (" + std::to_string(content.size()) + " bytes)";
}

// Both texts read back through the library as themselves, so a file equal to one of them reads.
void expectReadsBackAsItself(const std::string& path, const std::string& content) {
    writeFile(path, content);
    Tavrel check("", path.c_str());
    ASSERT_TRUE(check.openForRead());
    EXPECT_EQ(jsonOf(check), content);
}

// Removes what killed savers left behind, after checking that it is only their temporary files, named
// ".<target>.tmp-" and twelve hexadecimal digits.
int removeStrayTemporaries(const fs::path& folder, const std::string& target) {
    const std::string prefix = "." + target + ".tmp-";
    int removed = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == target) continue;
        const bool temporary = name.size() == prefix.size() + 12 &&
                               name.compare(0, prefix.size(), prefix) == 0 &&
                               name.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos;
        EXPECT_TRUE(temporary) << "unexpected file " << name;
        fs::remove(entry.path());
        ++removed;
    }
    return removed;
}

TEST(CrashSafeSave, AKilledSaveLeavesTheOldOrTheNewDocument) {
    TempDir dir;
    const std::string path = dir.file("doc.json");
    const std::size_t size = scaled(4u << 20, 1u << 20);
    Tavrel a("Old", path.c_str());
    Tavrel b("New", path.c_str());
    fillBulky(a, size, 'a');
    fillBulky(b, size, 'k');
    const std::string textA = jsonOf(a);
    const std::string textB = jsonOf(b);
    ASSERT_GE(textA.size(), size);
    ASSERT_GE(textB.size(), size);
    expectReadsBackAsItself(path, textB);

    // Time one print and one whole save, to aim the kills at the moments that matter.
    auto start = Clock::now();
    UTF8String printed;
    ASSERT_TRUE(b.toJSON(printed));
    const double printSeconds = secondsSince(start);
    a.openForWrite();
    start = Clock::now();
    ASSERT_TRUE(a.close());
    const double saveSeconds = secondsSince(start);
    ASSERT_EQ(whichDocument(path, textA, textB), "a");
    expectReadsBackAsItself(path, textA);
    ASSERT_EQ(everything(dir.path()), std::vector<std::string>{"doc.json"});

    std::mt19937 random(20240611);
    // Half the delays fall anywhere from before the save to well after it (a child's save takes longer
    // than this process's: its syncs wait for earlier ones). The other half aim at the file phase, while the
    // temporary file is written, synced and renamed: the aim moves later after a kill that found no
    // temporary file and the old document, earlier after one that found the new document.
    std::uniform_real_distribution<double> anywhere(0.0, 2.5 * saveSeconds);
    std::uniform_real_distribution<double> jitter(-0.25 * saveSeconds, 0.25 * saveSeconds);
    double aim = (printSeconds + saveSeconds) / 2;
    const int rounds = static_cast<int>(scaled(100, 40));
    int kills = 0, killsWithTemporary = 0, completed = 0, endedOld = 0, endedNew = 0;
    bool holdsA = true;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Tavrel& next = holdsA ? b : a;
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(ready[0]);
            next.openForWrite();
            const char go = 1;
            const bool written = ::write(ready[1], &go, 1) == 1;
            _exit(written && next.close() ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        ::close(ready[1]);
        char go = 0;
        const bool started = ::read(ready[0], &go, 1) == 1;
        ::close(ready[0]);
        const bool aimed = round % 2 == 1;
        const double delay = std::max(0.0, aimed ? aim + jitter(random) : anywhere(random));
        usleep(static_cast<useconds_t>(delay * 1e6));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(started);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (killed) {
            ++kills;
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save that was not killed failed";
            ++completed;
        }

        const std::string now = whichDocument(path, textA, textB);
        ASSERT_TRUE(now == "a" || now == "b") << now;
        const bool replaced = (now == "a") != holdsA;
        holdsA = now == "a";
        (replaced ? endedNew : endedOld)++;
        const int strays = removeStrayTemporaries(dir.path(), "doc.json");
        if (strays > 0) ++killsWithTemporary;
        if (!killed) {
            EXPECT_TRUE(replaced) << "a completed save did not replace the file";
            EXPECT_EQ(strays, 0) << "a completed save left a temporary file";
        } else if (aimed && strays == 0) {
            aim += (replaced ? -0.1 : 0.1) * saveSeconds;
        }
    }
    std::printf(
        "[figures] %d rounds on %zu-byte documents (save %.1f ms, print %.1f ms): %d kills, %d of them "
        "during the file phase (a temporary file was left), %d saves completed; %d ended with the old "
        "document, %d with the new one\n",
        rounds, textA.size(), saveSeconds * 1e3, printSeconds * 1e3, kills, killsWithTemporary, completed,
        endedOld, endedNew);
    RecordProperty("kills", kills);
    RecordProperty("killsWithTemporary", killsWithTemporary);
    // Otherwise the timing missed the window the test is about.
    EXPECT_GT(killsWithTemporary, 0);
    EXPECT_GT(endedOld, 0);
    EXPECT_GT(endedNew, 0);

    // A last save that nobody stops leaves only the target.
    Tavrel& last = holdsA ? b : a;
    last.openForWrite();
    ASSERT_TRUE(last.close());
    EXPECT_EQ(whichDocument(path, textA, textB), holdsA ? "b" : "a");
    EXPECT_EQ(everything(dir.path()), std::vector<std::string>{"doc.json"});
}

// How a save is made to fail. `prepare` runs in a forked child right before the save (null: the save runs
// in this process); it answers false when the child cannot set the failure up.
struct FailureMode {
    const char* what;
    std::function<std::string(const TempDir&)> setUp; // makes the scene, answers the path to save to
    std::function<bool(std::size_t newSize)> prepare;
    const char* previous; // the file that holds the previous document, relative to the folder; or null
};

bool dropToNobody() {
    if (geteuid() != 0) return true; // permission bits already stop an ordinary user
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

bool limitFileSize(std::size_t newSize) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t half = newSize / 2;
    const rlimit limit{half, half};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

TEST(CrashSafeSave, AFailedSaveReportsFalseAndKeepsThePreviousDocument) {
    Tavrel previousTree("Previous", "");
    previousTree.createFolderNode("Kept")->setStatus("done");
    const std::string previousText = jsonOf(previousTree);
    auto savePrevious = [&](const std::string& path) {
        Tavrel doc("Previous", path.c_str());
        doc.setJSON(bytes(previousText));
        if (!doc.openForRead() || !doc.openForWrite() || !doc.close())
            throw std::runtime_error("setup failed");
        // The document read back is the one written.
        if (readFile(path) != previousText) throw std::runtime_error("setup wrote another text");
    };

    const std::vector<FailureMode> modes = {
        {"a folder the process may not write, holding a file it may not write",
         [&](const TempDir& dir) {
             // The unprivileged user may reach the folder and read in it, not write. (A file it may write
             // there is written in place.)
             chmod(dir.path().c_str(), 0755);
             fs::create_directory(dir.path() / "locked");
             const std::string path = dir.file("locked/doc.json");
             savePrevious(path);
             chmod(path.c_str(), 0444);
             chmod(dir.file("locked").c_str(), 0555);
             return path;
         },
         [](std::size_t) { return dropToNobody(); }, "locked/doc.json"},
        {"a path whose parent is a regular file",
         [&](const TempDir& dir) {
             savePrevious(dir.file("doc.json"));
             return dir.file("doc.json/inner.json");
         },
         nullptr, "doc.json"},
        {"the file size limit reached half-way",
         [&](const TempDir& dir) {
             savePrevious(dir.file("doc.json"));
             return dir.file("doc.json");
         },
         limitFileSize, "doc.json"},
        // A device has no previous content to keep: the link to it must stay and no file may appear.
        {"no room on the device",
         [](const TempDir& dir) {
             fs::create_symlink("/dev/full", dir.path() / "doc.json");
             return dir.file("doc.json");
         },
         nullptr, nullptr},
    };

    for (const FailureMode& mode : modes) {
        SCOPED_TRACE(mode.what);
        TempDir dir;
        const std::string path = mode.setUp(dir);
        const std::vector<std::string> before = everything(dir.path());
        Tavrel doc("New", path.c_str());
        fillDesign(doc, 256 * 1024, 'n');
        const std::size_t newSize = jsonOf(doc).size();
        if (mode.prepare) {
            // Only the child opens the document for writing: this process must never save it.
            const int status = inChild([&] {
                if (!mode.prepare(newSize)) return 77;
                doc.openForWrite();
                return doc.close() ? 1 : 0;
            });
            ASSERT_NE(status, 77) << "the failure could not be set up";
            EXPECT_EQ(status, 0) << "the save did not report its failure";
        } else {
            doc.openForWrite();
            EXPECT_FALSE(doc.close());
        }
        if (fs::exists(dir.path() / "locked")) chmod(dir.file("locked").c_str(), 0755);
        EXPECT_EQ(everything(dir.path()), before) << "a file appeared or went";
        if (mode.previous) {
            const std::string previousPath = dir.file(mode.previous);
            EXPECT_EQ(readFile(previousPath), previousText);
            Tavrel reread("", previousPath.c_str());
            EXPECT_TRUE(reread.openForRead());
            EXPECT_EQ(jsonOf(reread), previousText);
        } else {
            EXPECT_TRUE(fs::is_symlink(path));
            EXPECT_EQ(fs::read_symlink(path), "/dev/full");
        }
    }
}

} // namespace
