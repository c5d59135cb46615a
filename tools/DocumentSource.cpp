// SPDX-License-Identifier: MIT
#include "DocumentSource.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace tavrel_inspect {

namespace {

// Adds the slash only where the folder does not end in one: "a/" and "b" give "a/b", as do "a" and
// "b".
std::string joined(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// stat follows links, so a link to a folder counts as a folder here, unlike the links met during a
// walk. "-" never does, even if a folder has that name.
bool isFolder(const std::string& path) {
    struct stat info {};
    return path != "-" && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

DocumentSource::DocumentSource(std::vector<std::string> inputs, std::string glob, std::string filesFrom,
                               bool nulSeparated)
    : inputs(std::move(inputs)), glob(std::move(glob)), filesFrom(std::move(filesFrom)),
      separator(nulSeparated ? '\0' : '\n') {}

DocumentSource::~DocumentSource() {
    // stdin is only borrowed; a stream that nextListed opened is closed here.
    if (list && list != stdin) std::fclose(list);
    std::free(line);
}

// The folders on the stack are used up before the next input is taken, and the list is read last.
// A failure returns true with `error` set, and the following call carries on after it.
bool DocumentSource::next(std::string& path, std::string& error) {
    error.clear();
    for (;;) {
        if (!folders.empty()) {
            Folder& folder = folders.back();
            if (folder.at == folder.names.size()) {
                folders.pop_back();
                continue;
            }
            // `at` moves on before enter() pushes a subfolder, which may reallocate `folders` and
            // leave the reference `folder` dangling. Once the subfolder is popped, its parent
            // resumes at the next name.
            path = joined(folder.path, folder.names[folder.at++]);
            struct stat info {};
            if (::lstat(path.c_str(), &info) != 0) continue; // gone since the folder was read
            if (S_ISDIR(info.st_mode)) {
                if (!enter(path, error)) return true;
                continue;
            }
            // FNM_PERIOD: as in the shell, "*" takes no name that starts with a dot.
            if (::fnmatch(glob.c_str(), path.c_str() + path.rfind('/') + 1, FNM_PERIOD) != 0) continue;
            // lstat described the link itself; stat now looks at its target, and dangling links
            // and links to folders are skipped.
            if (S_ISLNK(info.st_mode) && (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)))
                continue;
            return true;
        }
        if (nextInput < inputs.size()) {
            path = inputs[nextInput++];
        } else if (!nextListed(path, error)) {
            // False from nextListed means the end or a failure; only a failure has set `error`.
            return !error.empty();
        } else if (path.empty()) {
            continue;
        }
        // A file named outright is checked whatever its name; a folder is searched.
        if (!isFolder(path)) return true;
        if (!enter(path, error)) return true;
    }
}

// Reads all names and closes the folder before returning, so a deep walk holds no folder open. On
// failure nothing is pushed.
bool DocumentSource::enter(const std::string& path, std::string& error) {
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

bool DocumentSource::nextListed(std::string& path, std::string& error) {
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
    // Cleared so that a stale errno is not reported as the read's error.
    errno = 0;
    const ssize_t length = ::getdelim(&line, &capacity, separator, list);
    if (length < 0) {
        listDone = true;
        if (std::ferror(list)) {
            path = filesFrom;
            error = std::string("cannot read the list of files: ") + std::strerror(errno ? errno : EIO);
        }
        return false;
    }
    path.assign(line, static_cast<std::size_t>(length));
    // The last entry may lack its separator, so "a\n" and a final "a" both give "a".
    if (!path.empty() && path.back() == separator) path.pop_back();
    return true;
}

} // namespace tavrel_inspect
