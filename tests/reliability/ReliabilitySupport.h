// SPDX-License-Identifier: MIT
#pragma once

// Helpers for the reliability tests: sanitizer-aware sizes, forked children, timing and peak memory,
// designs of a chosen size and a comparison of two trees.

#include "support/TestSupport.h"

#include <tavrel/Tavrel.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tavrel_test {

namespace tv = veltrane::tessary::tavrel;
using veltrane::tessary::core::string::UTF8String;

// Sanitizer builds run the same tests on smaller inputs; TAVREL_FULL_SIZES=1 restores the full sizes.
inline bool fullSizes() {
#ifdef TAVREL_TEST_SANITIZED
    const char* full = std::getenv("TAVREL_FULL_SIZES");
    return full && std::strcmp(full, "1") == 0;
#else
    return true;
#endif
}

inline std::size_t scaled(std::size_t full, std::size_t sanitized) { return fullSizes() ? full : sanitized; }

inline UTF8String bytes(const std::string& s) { return UTF8String(s.data(), s.size()); }

inline std::string jsonOf(const tv::Tavrel& doc) {
    UTF8String json;
    if (!doc.toJSON(json)) return "<toJSON failed>";
    return text(json);
}

// Runs `body` in a forked child; answers its exit status, or -1 when it did not exit normally.
inline int inChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The bytes of a file, read in one piece (readFile goes byte by byte, slow for megabytes).
inline std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string content(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    return content;
}

// Every file and folder below `root`, as sorted relative paths: shows stray temporary files anywhere.
inline std::vector<std::string> everything(const std::filesystem::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        names.push_back(std::filesystem::relative(entry.path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A field of /proc/self/status in KiB, 0 when unknown.
inline long statusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return 0;
}

// Peak resident memory from the moment of construction: returns freed memory to the system, then resets the
// kernel's high-water mark so that earlier tests do not count.
class PeakMemory {
public:
    PeakMemory() {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        startKiB = statusKiB("VmRSS");
    }
    double peakMiB() const { return static_cast<double>(statusKiB("VmHWM")) / 1024.0; }
    double startMiB() const { return static_cast<double>(startKiB) / 1024.0; }

private:
    long startKiB;
};

// A design of at least `targetBytes` of text: folders of geometry, views and resources with attributes,
// user properties in two sections, number and string arrays and messages; `flavour` varies the content and
// `noteLength` the share of long texts.
inline void fillDesign(tv::DesignTreeNode& root, std::size_t targetBytes, char flavour,
                       std::size_t noteLength = 200) {
    const std::string note(noteLength, flavour);
    std::size_t made = 0;
    for (int f = 0; made < targetBytes; ++f) {
        tv::DesignTreeFolderNode* folder = root.createFolderNode(("Folder " + std::to_string(f)).c_str());
        folder->setOrder(f);
        for (int g = 0; g < 10 && made < targetBytes; ++g) {
            const std::string name =
                "Part " + std::to_string(f) + "." + std::to_string(g) + " \xC3\xA9\xE2\x82\xAC";
            tv::DesignTreeGeometry3dNode* geometry = folder->createGeometry3dNode(name.c_str());
            geometry->createStringProperty("note", (note + std::to_string(g)).c_str(), "custom");
            geometry->createNumberProperty("mass", 2.5 * g + f, "custom");
            geometry->createBooleanProperty("visible", g % 2 == 0, tv::Property::sHidden);
            tv::NumberProperty* box = geometry->createNumberPropertyArray("box", tv::Property::sInternal);
            // Numbers that 15 significant digits hold exactly, the most cJSON prints for some values.
            for (double v : {0.5 * g, -0.25 * f, 1e300, 3.0}) box->addValue(v);
            tv::StringProperty* layers = geometry->createStringPropertyArray("layers", "custom");
            layers->addValue("walls \"outer\"");
            layers->addValue("doors\\windows\n");
            if (g % 3 == 0)
                geometry->addMessage(tv::DesignTreeNode::Warning, "Face %1 is open", "W-17",
                                     std::to_string(g).c_str(), "");
            tv::DesignTreeResourceNode* resource = geometry->createResourceNode();
            resource->setMIMEType("application/octet-stream");
            resource->setFileSize(1000 * g + f);
            geometry->createView2dNode("Sheet")->setStatus("success");
            made += 500 + noteLength; // a little less than the text each part gives
        }
    }
}

// A double spelled by its exact bits, so that -0 differs from 0 and every NaN is seen.
inline std::string numberBits(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    char hex[24];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, bits);
    return hex;
}

// A property as one comparable line: section/id:kind|value|value...
inline std::string describe(const tv::Property& p) {
    UTF8String id, section;
    p.getID(id);
    p.getSection(section);
    std::string line = text(section) + "/" + text(id) + ":" + std::to_string(static_cast<int>(p.getType()));
    for (int i = 0; i < p.size(); ++i) {
        line += "|";
        switch (p.getType()) {
        case tv::Property::String: {
            UTF8String value;
            static_cast<const tv::StringProperty&>(p).getValue(value, i);
            line += text(value);
            break;
        }
        case tv::Property::Number:
            line += numberBits(static_cast<const tv::NumberProperty&>(p).getValue(i));
            break;
        case tv::Property::Boolean:
            line += static_cast<const tv::BooleanProperty&>(p).getValue(i) ? "true" : "false";
            break;
        case tv::Property::Null:
            break;
        }
    }
    return line;
}

// The properties of a node in the order a document keeps them: attributes first, then each user section
// in the order it first occurs.
inline std::vector<std::string> propertiesInDocumentOrder(const tv::DesignTreeNode& node) {
    std::vector<std::string> sections{tv::Property::sInternal};
    for (int i = 0; i < node.numberOfProperties(); ++i) {
        UTF8String section;
        node.getProperty(i)->getSection(section);
        if (std::find(sections.begin(), sections.end(), text(section)) == sections.end())
            sections.push_back(text(section));
    }
    std::vector<std::string> lines;
    for (const std::string& s : sections) {
        for (int i = 0; i < node.numberOfProperties(); ++i) {
            UTF8String section;
            node.getProperty(i)->getSection(section);
            if (text(section) == s) lines.push_back(describe(*node.getProperty(i)));
        }
    }
    return lines;
}

// Empty when both trees hold the same kinds, properties and messages everywhere; else where they differ.
inline std::string treeDifference(const tv::DesignTreeNode& a, const tv::DesignTreeNode& b) {
    std::vector<std::pair<const tv::DesignTreeNode*, const tv::DesignTreeNode*>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        UTF8String name;
        x->getName(name);
        const std::string where = "node \"" + text(name) + "\": ";
        if (x->getType() != y->getType()) return where + "kind";
        if (propertiesInDocumentOrder(*x) != propertiesInDocumentOrder(*y)) return where + "properties";
        if (x->numberOfMessages() != y->numberOfMessages()) return where + "number of messages";
        for (int i = 0; i < x->numberOfMessages(); ++i) {
            tv::DesignTreeNode::MessageType tx, ty;
            UTF8String mx[4], my[4];
            x->getMessage(i, tx, mx[0], mx[1], mx[2], mx[3]);
            y->getMessage(i, ty, my[0], my[1], my[2], my[3]);
            if (tx != ty || !std::equal(mx, mx + 4, my)) return where + "message " + std::to_string(i);
        }
        if (x->numberOfChildren() != y->numberOfChildren()) return where + "number of children";
        for (int i = 0; i < x->numberOfChildren(); ++i) pending.emplace_back(x->getChild(i), y->getChild(i));
    }
    return std::string();
}

} // namespace tavrel_test
