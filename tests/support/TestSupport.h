// SPDX-License-Identifier: MIT
#pragma once

// Small helpers shared by the tests: a temporary folder per test, whole-file reads and writes.

#include <tavrel/Tavrel.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

// Set in a build under AddressSanitizer or ThreadSanitizer, whose runtimes reserve address space and run
// slower: tests that limit memory or sizes look at it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVREL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TAVREL_TEST_SANITIZED 1
#endif
#endif

namespace tavrel_test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrel-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string text(const veltrane::tessary::core::string::UTF8String& s) {
    return std::string(s.value(), s.length());
}

// The texts a node or property hands out, as std::string for comparisons.
inline std::string idOf(const veltrane::tessary::tavrel::Property& property) {
    veltrane::tessary::core::string::UTF8String id;
    property.getID(id);
    return text(id);
}

inline std::string sectionOf(const veltrane::tessary::tavrel::Property& property) {
    veltrane::tessary::core::string::UTF8String section;
    property.getSection(section);
    return text(section);
}

inline std::string nameOf(const veltrane::tessary::tavrel::DesignTreeNode& node) {
    veltrane::tessary::core::string::UTF8String name;
    node.getName(name);
    return text(name);
}

inline std::string guidOf(const veltrane::tessary::tavrel::DesignTreeNode& node) {
    veltrane::tessary::core::string::UTF8String guid;
    node.getGUID(guid);
    return text(guid);
}

} // namespace tavrel_test
