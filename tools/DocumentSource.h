// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tavrel_inspect {

// The documents a batch check's inputs name, one at a time, so that a folder of a million files or an
// endless list costs the names of one folder at most: the inputs in order (a file as it is, a folder
// walked in the byte order of its names for those `glob` matches; links to folders are not followed, so a
// walk always ends), then the paths of the list `filesFrom` ("-": standard input), one a line or, with
// `nulSeparated`, each ending in a NUL byte.
class DocumentSource {
public:
    DocumentSource(std::vector<std::string> inputs, std::string glob, std::string filesFrom,
                   bool nulSeparated);
    DocumentSource(const DocumentSource&) = delete;
    DocumentSource& operator=(const DocumentSource&) = delete;
    ~DocumentSource();

    // The next document's path; false at the end. With `error` set, `path` names a folder or the list
    // that could not be read, and why.
    bool next(std::string& path, std::string& error);

private:
    struct Folder {
        std::string path;
        std::vector<std::string> names;
        std::size_t at = 0;
    };
    bool enter(const std::string& path, std::string& error);
    bool nextListed(std::string& path, std::string& error);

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

} // namespace tavrel_inspect
