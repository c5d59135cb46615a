// SPDX-License-Identifier: MIT
#include "BatchCheck.h"

#include "CheckResults.h"
#include "DocumentCheck.h"
#include "Text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel_inspect {

namespace {

constexpr int maxJobs = 1024;

// The value of `name VALUE` or `name=VALUE` (and, for a short option, `-jVALUE`); false when it is missing.
bool valueOf(int argc, char** argv, int& i, const std::string& name, std::string& value, bool& matched) {
    const std::string argument = argv[i];
    matched = true;
    if (argument == name) {
        if (i + 1 >= argc) return false;
        value = argv[++i];
        return true;
    }
    const bool shortName = name.size() == 2;
    if (argument.compare(0, name.size(), name) == 0 && argument.size() > name.size() &&
        (shortName || argument[name.size()] == '=')) {
        value = argument.substr(name.size() + (shortName ? 0 : 1));
        return true;
    }
    matched = false;
    return false;
}

int processorsAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return std::max(1u, std::thread::hardware_concurrency());
}

std::string joined(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return path != "-" && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The documents the inputs name, one at a time, so that a folder of a million files or an endless list
// costs the paths of one folder at most: the arguments in order, each folder walked in the byte order of
// its names (links to folders are not followed, so a walk always ends), then the paths of --files-from.
class PathSource {
public:
    PathSource(const std::vector<std::string>& inputs, const BatchOptions& options)
        : inputs(inputs), glob(options.glob), filesFrom(options.filesFrom),
          separator(options.nulSeparated ? '\0' : '\n') {}
    PathSource(const PathSource&) = delete;
    PathSource& operator=(const PathSource&) = delete;
    ~PathSource() {
        if (list && list != stdin) std::fclose(list);
        std::free(line);
    }

    // The next document's path; `error` says why a folder or the list named by it could not be read.
    bool next(std::string& path, std::string& error) {
        error.clear();
        for (;;) {
            if (!folders.empty()) {
                Folder& folder = folders.back();
                if (folder.at == folder.names.size()) {
                    folders.pop_back();
                    continue;
                }
                path = joined(folder.path, folder.names[folder.at++]);
                struct stat info {};
                if (::lstat(path.c_str(), &info) != 0) continue; // gone since the folder was read
                if (S_ISDIR(info.st_mode)) {
                    if (!enter(path, error)) return true;
                    continue;
                }
                const std::size_t slash = path.rfind('/');
                if (::fnmatch(glob.c_str(), path.c_str() + slash + 1, FNM_PERIOD) != 0) continue;
                if (S_ISLNK(info.st_mode) && (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)))
                    continue;
                return true;
            }
            if (nextInput < inputs.size()) {
                path = inputs[nextInput++];
            } else if (!nextListed(path, error)) {
                return !error.empty();
            } else if (path.empty()) {
                continue;
            }
            // A file named outright is checked whatever its name; a folder is searched.
            if (!isFolder(path)) return true;
            if (!enter(path, error)) return true;
        }
    }

private:
    struct Folder {
        std::string path;
        std::vector<std::string> names;
        std::size_t at = 0;
    };

    bool enter(const std::string& path, std::string& error) {
        DIR* folder = ::opendir(path.c_str());
        if (!folder) {
            error = std::string("cannot open the folder: ") + std::strerror(errno);
            return false;
        }
        Folder entry{path, {}, 0};
        while (const dirent* item = ::readdir(folder))
            if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
                entry.names.emplace_back(item->d_name);
        ::closedir(folder);
        std::sort(entry.names.begin(), entry.names.end());
        folders.push_back(std::move(entry));
        return true;
    }

    // The next path of --files-from; false at its end, with `error` set when it could not be read.
    bool nextListed(std::string& path, std::string& error) {
        if (filesFrom.empty() || listDone) return false;
        if (!list) {
            list = filesFrom == "-" ? stdin : std::fopen(filesFrom.c_str(), "re");
            if (!list) {
                listDone = true;
                path = filesFrom;
                error = std::string("cannot open the list of files: ") + std::strerror(errno);
                return false;
            }
        }
        errno = 0;
        const ssize_t length = ::getdelim(&line, &capacity, separator, list);
        if (length < 0) {
            listDone = true;
            if (std::ferror(list)) {
                path = filesFrom == "-" ? "-" : filesFrom;
                error = std::string("cannot read the list of files: ") + std::strerror(errno ? errno : EIO);
            }
            return false;
        }
        path.assign(line, static_cast<std::size_t>(length));
        if (!path.empty() && path.back() == separator) path.pop_back();
        return true;
    }

    std::vector<std::string> inputs;
    std::size_t nextInput = 0;
    std::vector<Folder> folders;
    std::string glob, filesFrom;
    char separator;
    std::FILE* list = nullptr;
    bool listDone = false;
    char* line = nullptr;
    std::size_t capacity = 0;
};

DocumentCheck notADocument(const std::string& path, const std::string& error) {
    DocumentCheck result;
    result.path = path;
    result.shown = path == "-" ? "standard input" : terminalSafe(path);
    result.status = DocumentCheck::Status::Unreadable;
    result.error.code = "cannot-read";
    result.error.message = error;
    result.errorText = result.shown + ": " + error;
    return result;
}

// The workers take paths from the source and leave results by their index; the main thread writes them
// in that order. A worker takes no path further than `window` ahead of the last one written, so that the
// results held wait for one slow document at most, whatever the count.
class Batch {
public:
    Batch(const std::vector<std::string>& inputs, const BatchOptions& options, bool strict,
          std::int64_t maxSize)
        : source(inputs, options), strict(strict), maxSize(maxSize) {}

    void work() {
        try {
            for (;;) {
                std::string path, error;
                std::size_t index = 0;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    room.wait(lock, [this] { return ended || taken < written + window; });
                    if (ended || !source.next(path, error)) {
                        ended = true;
                        break;
                    }
                    index = taken++;
                }
                DocumentCheck result =
                    error.empty() ? checkFile(path, strict, maxSize) : notADocument(path, error);
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    done.emplace(index, std::move(result));
                }
                ready.notify_all();
            }
        } catch (const std::bad_alloc&) {
            const std::lock_guard<std::mutex> lock(mutex);
            ended = outOfMemory = true;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            --running;
        }
        ready.notify_all();
        room.notify_all();
    }

    // Calls `write` with each result in order, and `idle` now and then while it waits.
    template <typename Write, typename Idle> void run(int jobs, Write write, Idle idle) {
        std::vector<std::thread> workers;
        running = jobs;
        try {
            for (int i = 0; i < jobs; ++i) workers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            const std::lock_guard<std::mutex> lock(mutex);
            running -= jobs - static_cast<int>(workers.size());
        }
        if (workers.empty()) {
            // No thread could be made: this one checks every document, so nothing waits for the writer.
            window = SIZE_MAX;
            running = 1;
            work();
        }
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            ready.wait_for(lock, std::chrono::milliseconds(100),
                           [this] { return done.count(written) || running == 0; });
            while (done.count(written)) {
                auto item = done.extract(written);
                ++written;
                lock.unlock();
                room.notify_all();
                write(item.mapped());
                lock.lock();
            }
            if (running == 0 && done.empty()) break;
            lock.unlock();
            idle();
            lock.lock();
        }
        lock.unlock();
        for (std::thread& worker : workers) worker.join();
        if (outOfMemory) throw std::bad_alloc();
    }

    void setWindow(std::size_t size) { window = size; }

private:
    PathSource source;
    const bool strict;
    const std::int64_t maxSize;
    std::mutex mutex;
    std::condition_variable ready, room;
    std::map<std::size_t, DocumentCheck> done;
    std::size_t taken = 0, written = 0, window = 1;
    int running = 0;
    bool ended = false, outOfMemory = false;
};

// The line that says how far a check on a terminal has come, redrawn in place on standard error.
class Progress {
public:
    explicit Progress(bool shown) : shown(shown), start(std::chrono::steady_clock::now()) {}
    void update(const CheckSummary& summary) {
        if (!shown) return;
        const auto now = std::chrono::steady_clock::now();
        // Not for a check that ends at once, and not more often than a person can read.
        if (now - start < std::chrono::milliseconds(300) || now - last < std::chrono::milliseconds(100))
            return;
        last = now;
        std::fprintf(stderr, "\r\033[Kchecked %ld document%s: %ld with findings, %ld unreadable",
                     summary.documents, summary.documents == 1 ? "" : "s", summary.withFindings,
                     summary.unreadable);
        drawn = true;
    }
    void clear() {
        if (!drawn) return;
        std::fputs("\r\033[K", stderr);
        drawn = false;
    }

private:
    const bool shown;
    bool drawn = false;
    std::chrono::steady_clock::time_point start, last;
};

} // namespace

int parseBatchOption(int argc, char** argv, int& i, BatchOptions& options, std::string& error) {
    const std::string argument = argv[i];
    std::string value;
    bool matched = false;
    if (argument == "-0") {
        options.nulSeparated = options.given = true;
        return 1;
    }
    if (valueOf(argc, argv, i, "--format", value, matched) || matched) {
        if (!isResultsFormat(value)) {
            error = "--format needs text, json, sarif or junit, not \"" + value + "\"";
            return -1;
        }
        options.format = value;
    } else if (valueOf(argc, argv, i, "--glob", value, matched) || matched) {
        if (value.empty()) {
            error = "--glob needs a pattern of file names, such as '*.json'";
            return -1;
        }
        options.glob = value;
    } else if (valueOf(argc, argv, i, "--files-from", value, matched) || matched) {
        if (value.empty()) {
            error = "--files-from needs a file of paths, or - for standard input";
            return -1;
        }
        options.filesFrom = value;
    } else if (valueOf(argc, argv, i, "--jobs", value, matched) || matched ||
               valueOf(argc, argv, i, "-j", value, matched) || matched) {
        char* end = nullptr;
        errno = 0;
        const long jobs = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end || errno || jobs < 1 || jobs > maxJobs) {
            error = "-j needs a number of documents to check at once, from 1 to " + std::to_string(maxJobs) +
                    ", not \"" + value + "\"";
            return -1;
        }
        options.jobs = static_cast<int>(jobs);
    } else {
        return 0;
    }
    options.given = true;
    return 1;
}

bool isBatchCheck(const BatchOptions& options, const std::vector<std::string>& inputs) {
    return options.given || inputs.size() != 1 || isFolder(inputs[0]);
}

std::string batchUsageError(const BatchOptions& options, const std::vector<std::string>& inputs) {
    const long standardInput = std::count(inputs.begin(), inputs.end(), std::string("-"));
    if (standardInput + (options.filesFrom == "-" ? 1 : 0) > 1)
        return "standard input can be only one of the inputs (a document, or --files-from -)";
    if (inputs.empty() && options.filesFrom.empty()) return "no FILE given";
    if (options.nulSeparated && options.filesFrom.empty()) return "-0 goes with --files-from";
    return {};
}

int checkMany(const std::vector<std::string>& inputs, const BatchOptions& options, bool strict,
              std::int64_t maxSize, std::string* collected, const std::string& output, bool& refused) {
    const std::unique_ptr<CheckResultsWriter> writer = makeResultsWriter(options.format, strict);
    const bool text = options.format == "text";
    // The file -o names, to refuse replacing a document with the results.
    struct stat target {};
    const bool targetKnown =
        !output.empty() && ::stat(output.c_str(), &target) == 0 && S_ISREG(target.st_mode);
    refused = false;
    std::string refusal;
    CheckSummary summary;
    Progress progress(isatty(STDERR_FILENO) == 1);
    const bool sharesTerminal = isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1 && !collected;
    const auto emit = [&](const std::string& part) {
        if (part.empty()) return;
        if (collected) {
            collected->append(part);
            return;
        }
        if (sharesTerminal) progress.clear();
        std::fwrite(part.data(), 1, part.size(), stdout);
    };
    emit(writer->begin());
    const int jobs = options.jobs > 0 ? options.jobs : processorsAvailable();
    Batch batch(inputs, options, strict, maxSize);
    batch.setWindow(static_cast<std::size_t>(jobs) * 4 + 16);
    batch.run(
        jobs,
        [&](const DocumentCheck& result) {
            summary.add(result);
            if (targetKnown && result.identified && result.device == target.st_dev &&
                result.inode == target.st_ino && refusal.empty())
                refusal = "-o " + terminalSafe(output) + " is the input " + result.shown +
                          ": the results would replace it; name another file";
            if (text && result.status == DocumentCheck::Status::Unreadable) {
                progress.clear();
                std::fflush(stdout);
                std::fprintf(stderr, "tavrel-inspect: %s\n",
                             terminalSafe(result.errorText, TerminalKept::Layout).c_str());
            }
            emit(writer->document(result));
            progress.update(summary);
        },
        [&] { progress.update(summary); });
    progress.clear();
    emit(writer->end(summary));
    if (!refusal.empty()) {
        refused = true;
        std::fprintf(stderr, "tavrel-inspect: %s\n", terminalSafe(refusal, TerminalKept::Layout).c_str());
        return 2;
    }
    return summary.exitStatus();
}

} // namespace tavrel_inspect
