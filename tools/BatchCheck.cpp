// SPDX-License-Identifier: MIT
#include "BatchCheck.h"

#include "CheckResults.h"
#include "CheckWorkers.h"
#include "DocumentCheck.h"
#include "DocumentSource.h"
#include "Text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel_inspect {

namespace {

// Reads the options of a check over many documents and runs that check, writing the results in
// input order however the work was shared out. parseBatchOption fills a BatchOptions, isBatchCheck
// and batchUsageError judge it together with the inputs, and checkMany relies on what was let
// through, such as a known format. checkMany numbers the documents as the source yields them,
// hands them to worker processes or checks them here, and holds early results until their turn.
// Progress may share a terminal with the results, so its line is erased before other text is
// written.
constexpr int maxJobs = 1024;

// The value of `name VALUE` or `name=VALUE` (and, for a short option, `-jVALUE`); false when it is missing.
bool valueOf(int argc, char** argv, int& i, const std::string& name, std::string& value, bool& matched) {
    const std::string argument = argv[i];
    // Set before the value is looked for: a false answer with `matched` still true means the
    // option is there but its value is not, and `value` stays as the caller left it.
    matched = true;
    if (argument == name) {
        if (i + 1 >= argc) return false;
        value = argv[++i];
        return true;
    }
    const bool shortName = name.size() == 2;
    if (argument.compare(0, name.size(), name) == 0 && argument.size() > name.size() &&
        (shortName || argument[name.size()] == '=')) {
        // "-j4" and "--jobs=4" both give "4". "-j=4" gives "=4", which the number check in
        // parseBatchOption refuses.
        value = argument.substr(name.size() + (shortName ? 0 : 1));
        return true;
    }
    matched = false;
    return false;
}

// The affinity mask comes first because it counts the processors this process may run on, not
// those of the machine. hardware_concurrency may answer 0 when it does not know, hence the floor
// of 1.
int processorsAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return std::max(1u, std::thread::hardware_concurrency());
}

// "-" means standard input here, so it is no folder even if one of that name exists. stat follows
// links: a link to a folder counts as one.
bool isFolder(const std::string& path) {
    struct stat info {};
    return path != "-" && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Gives a path that yielded no document the same shape as a failed check, so that counting,
// ordering and writing need no second route. The code must stay one that errorRules in
// CheckResults.cpp lists.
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
        // The carriage return and the erase sequence clear the old line first, so a shorter text
        // leaves no tail of a longer one.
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
    // `|| matched` also enters the branch when the value is missing; `value` is then empty and
    // fails the same test as a wrong one. This holds for each option below.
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
        // strtol reports overflow only through errno and never resets it, so an older error would
        // otherwise refuse a good number.
        errno = 0;
        const long jobs = std::strtol(value.c_str(), &end, 10);
        // "4x" stops at the x and leaves *end set, "0" and "1025" fall outside the range, and a
        // number too long for long sets errno.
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

// `given` is set by any batch option, even by "--format text", which is the default. The size test
// stands before inputs[0] so that an empty list is never indexed.
bool isBatchCheck(const BatchOptions& options, const std::vector<std::string>& inputs) {
    return options.given || inputs.size() != 1 || isFolder(inputs[0]);
}

std::string batchUsageError(const BatchOptions& options, const std::vector<std::string>& inputs) {
    const long standardInput = std::count(inputs.begin(), inputs.end(), std::string("-"));
    // Standard input can be read only once: "-" as an input together with "--files-from -" counts
    // 2 and is refused.
    if (standardInput + (options.filesFrom == "-" ? 1 : 0) > 1)
        return "standard input can be only one of the inputs (a document, or --files-from -)";
    if (inputs.empty() && options.filesFrom.empty()) return "no FILE given";
    if (options.nulSeparated && options.filesFrom.empty()) return "-0 goes with --files-from";
    return {};
}

int checkMany(const std::vector<std::string>& inputs, const BatchOptions& options, bool strict,
              std::int64_t maxSize, std::string* collected, const std::string& output, bool& refused,
              std::FILE* out) {
    const std::unique_ptr<CheckResultsWriter> writer = makeResultsWriter(options.format, strict);
    const bool text = options.format == "text";
    // The file -o names, to refuse replacing a document with the results.
    struct stat target {};
    // Comparing device and inode later finds the same file under another spelling or through a
    // link. Only an existing regular file is compared, so a device or pipe as output is not
    // refused.
    const bool targetKnown =
        !output.empty() && ::stat(output.c_str(), &target) == 0 && S_ISREG(target.st_mode);
    refused = false;
    std::string refusal;
    CheckSummary summary;
    Progress progress(isatty(STDERR_FILENO) == 1);
    const bool sharesTerminal = isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1 && !collected;
    // Empty parts return early, so a writer with nothing to say for a document does not make the
    // progress line flicker.
    const auto emit = [&](const std::string& part) {
        if (part.empty()) return;
        if (collected) {
            collected->append(part);
            return;
        }
        if (sharesTerminal) progress.clear();
        std::fwrite(part.data(), 1, part.size(), out);
    };
    emit(writer->begin());
    const auto write = [&](const DocumentCheck& result) {
        summary.add(result);
        if (targetKnown && result.identified && result.device == target.st_dev &&
            result.inode == target.st_ino && refusal.empty())
            refusal = "-o " + terminalSafe(output) + " is the input " + result.shown +
                      ": the results would replace it; name another file";
        if (text && result.status == DocumentCheck::Status::Unreadable) {
            progress.clear();
            // `out` may be buffered while standard error is not; flushing keeps earlier results
            // ahead of this message when both go to one place.
            std::fflush(out);
            std::fprintf(stderr, "tavrel-inspect: %s\n",
                         terminalSafe(result.errorText, TerminalKept::Layout).c_str());
        }
        emit(writer->document(result));
        progress.update(summary);
    };
    DocumentSource source(inputs, options.glob, options.filesFrom, options.nulSeparated);
    // Only SARIF shows where a finding stands: the others pay nothing for it.
    const bool positions = options.format == "sarif";
    const auto checked = [&](const std::string& path, const std::string& error) {
        return error.empty() ? checkFile(path, strict, maxSize, positions) : notADocument(path, error);
    };
    const int jobs = options.jobs > 0 ? options.jobs : processorsAvailable();
    // -j 1 checks in this process; more, in as many worker processes.
    CheckWorkers workers(jobs > 1 ? jobs : 0, strict, maxSize, positions, out);
    // Results wait here for the one before them; a worker gets no document further than `window` ahead
    // of the last one written, so that what is held stays that of a few documents whatever the count.
    const std::size_t window = static_cast<std::size_t>(jobs) * 4 + 16;
    std::map<std::size_t, DocumentCheck> done;
    std::vector<std::pair<std::size_t, DocumentCheck>> arrived;
    // `taken` is the number the next document gets, `written` that of the next result to write.
    // taken never passes written + window, which is 48 ahead for 8 jobs (8 * 4 + 16).
    std::size_t taken = 0, written = 0;
    bool more = true;
    std::string path, error;
    for (;;) {
        // With nothing busy the loop goes on even if no worker can take a document: it is then
        // checked in this process. Without that test the outer loop would turn for ever.
        while (more && (workers.canTake() || workers.busy() == 0) && taken < written + window) {
            more = source.next(path, error);
            if (!more) break;
            const std::size_t index = taken++;
            // Here when it is no document, or no worker could take it.
            if (!error.empty() || !workers.take(index, path)) done.emplace(index, checked(path, error));
        }
        arrived.clear();
        workers.collect(100, arrived);
        for (auto& [index, result] : arrived) done.emplace(index, std::move(result));
        // Writes the unbroken run from `written` on. With 3, 4 and 6 in `done` and written at 3,
        // it writes 3 and 4 and leaves 6 until 5 arrives.
        for (auto next = done.find(written); next != done.end(); next = done.find(written)) {
            write(next->second);
            done.erase(next);
            ++written;
        }
        if (!more && workers.busy() == 0 && done.empty()) break;
        // Called even when nothing was written, so the line can appear once its first delay has
        // passed.
        progress.update(summary);
    }
    progress.clear();
    emit(writer->end(summary));
    // The results were still emitted, so a caller that collected them must look at `refused`
    // before writing them to the file.
    if (!refusal.empty()) {
        refused = true;
        std::fprintf(stderr, "tavrel-inspect: %s\n", terminalSafe(refusal, TerminalKept::Layout).c_str());
        return 2;
    }
    return summary.exitStatus();
}

} // namespace tavrel_inspect
