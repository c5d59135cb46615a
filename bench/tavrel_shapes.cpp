// SPDX-License-Identifier: MIT
// tavrel-shapes: the documents of bench/ShapeGenerator.h and the library's operations on them, one per
// process, so that bench/shapes.py can take each operation's time and peak memory from outside.
//
//   tavrel-shapes list                       the shapes, one a line: name, tab, what it is
//   tavrel-shapes make SHAPE BYTES a|b OUT   writes side A or B of SHAPE at about BYTES
//   tavrel-shapes OPERATION FILE [FILE]      read, read-report, close-report, tojson-report, read-both,
//                                            read-both-report, remove-children, remove-messages,
//                                            remove-properties, remove-properties-random,
//                                            remove-properties-middle
//   tavrel-shapes measure SECONDS COMMAND...  runs COMMAND and prints its CPU seconds and peak RSS in
//                                            bytes, or "timeout"; from this small process the peak is
//                                            the command's own, not its launcher's (its output goes
//                                            to /dev/null)

#include "DocumentGenerator.h"
#include "ShapeGenerator.h"

#include <tavrel/DocumentReport.h>
#include <tavrel/Tavrel.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tv = veltrane::tessary::tavrel;

namespace {

int usage() {
    std::fprintf(
        stderr,
        "usage: tavrel-shapes list | make SHAPE BYTES a|b OUT | "
        "read|read-report|close-report|tojson-report|remove-children|remove-messages|remove-properties|"
        "remove-properties-random|remove-properties-middle FILE | "
        "read-both|read-both-report FILE FILE\n");
    return 2;
}

std::unique_ptr<tv::Tavrel> read(const char* path, tv::DocumentReport* report) {
    auto document = std::make_unique<tv::Tavrel>("", path);
    document->setReport(report);
    if (!document->openForRead()) {
        std::fprintf(stderr, "tavrel-shapes: cannot read %s\n", path);
        std::exit(1);
    }
    return document;
}

// Empties the root's children or messages the way a converter prunes a list: the front half in one call,
// then the rest from the back a few at a time, with lookups between the removals (the GUID index is built
// first, so each removal keeps it right). False when a lookup answers wrong.
bool removeAll(tv::Tavrel& document, bool children) {
    const auto left = [&] { return children ? document.numberOfChildren() : document.numberOfMessages(); };
    const auto remove = [&](int first, int count) {
        return children ? document.removeChildren(first, count) : document.removeMessages(first, count);
    };
    document.findNodeByGUID("absent");
    if (!remove(0, left() / 2)) return false;
    tv::UTF8String guid, text;
    tv::DesignTreeNode::MessageType type{};
    while (left() > 0) {
        const int count = left() < 16 ? left() : 16;
        if (!remove(left() - count, count)) return false;
        if (document.findNodeByGUID("absent")) return false;
        if (children && left() > 0) {
            tv::DesignTreeNode* last = document.getChild(left() - 1);
            last->getGUID(guid);
            tv::DesignTreeNode* found = guid.isEmpty() ? last : document.findNodeByGUID(guid);
            if (!found) return false;
            found->getGUID(text);
            if (text != guid) return false;
        } else if (left() > 0 && !document.getMessage(left() - 1, type, text, text, text, text)) {
            return false;
        }
    }
    return true;
}

// The node of the document that holds most properties: the root or a child.
tv::DesignTreeNode* widest(tv::Tavrel& document) {
    tv::DesignTreeNode* node = &document;
    for (int i = 0; i < document.numberOfChildren(); ++i)
        if (document.getChild(i)->numberOfProperties() > node->numberOfProperties())
            node = document.getChild(i);
    return node;
}

// True when property `index` of `node` is found by its identifier and by its identifier and section: as
// the first of them, so with both.
bool foundAgain(const tv::DesignTreeNode& node, int index) {
    const tv::Property* property = node.getProperty(index);
    if (!property) return false;
    tv::UTF8String id, section, foundId, foundSection;
    property->getID(id);
    property->getSection(section);
    const tv::Property* byId = node.findProperty(id);
    const tv::Property* bySection = node.findProperty(id, section);
    if (!byId || !bySection) return false;
    byId->getID(foundId);
    if (foundId != id) return false;
    bySection->getID(foundId);
    bySection->getSection(foundSection);
    return foundId == id && foundSection == section;
}

// Empties the properties of the node that holds most: from the front one by one for the first half, then
// from the back, looking the last one up between the removals. False when a lookup answers wrong.
bool removeAllProperties(tv::Tavrel& document) {
    tv::DesignTreeNode* node = widest(document);
    for (int half = node->numberOfProperties() / 2; half > 0; --half)
        if (!node->removeProperty(0)) return false;
    while (node->numberOfProperties() > 0) {
        if (!node->removeProperty(node->numberOfProperties() - 1)) return false;
        const int left = node->numberOfProperties();
        if (left > 0 && !foundAgain(*node, left - 1)) return false;
    }
    return true;
}

// The same, each removal at a place drawn from a seeded generator or always in the middle, with a
// property drawn at random looked up between the removals.
bool removePropertiesAnywhere(tv::Tavrel& document, bool middle) {
    tv::DesignTreeNode* node = widest(document);
    std::mt19937 random(20240607);
    const auto draw = [&random](int below) {
        return std::uniform_int_distribution<int>(0, below - 1)(random);
    };
    while (int left = node->numberOfProperties()) {
        if (!node->removeProperty(middle ? left / 2 : draw(left))) return false;
        if (--left > 0 && !foundAgain(*node, draw(left))) return false;
    }
    return true;
}

pid_t child = 0;

void stopChild(int) {
    if (child > 0) ::kill(child, SIGKILL);
}

int measure(int argc, char** argv) {
    const unsigned seconds = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
        // Its output is not measured: only what it costs to make.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execvp(argv[3], argv + 3);
        _exit(127);
    }
    std::signal(SIGALRM, stopChild);
    ::alarm(seconds);
    int status = 0;
    struct rusage usage {};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    ::alarm(0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        std::printf("timeout %ld\n", usage.ru_maxrss * 1024L);
        return 0;
    }
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%.6f %ld %d\n", cpu, usage.ru_maxrss * 1024L, WIFEXITED(status) ? WEXITSTATUS(status) : 128);
    (void)argc;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "list") {
        for (const tavrel_bench::Shape& shape : tavrel_bench::shapes())
            std::printf("%s\t%s\n", shape.name, shape.what);
        return 0;
    }
    if (command == "measure") {
        if (argc < 4) return usage();
        return measure(argc, argv);
    }
    if (command == "make") {
        if (argc != 6) return usage();
        const std::size_t units = tavrel_bench::shapeUnitsFor(argv[2], std::strtoull(argv[3], nullptr, 10));
        const std::string text = tavrel_bench::shapeText(argv[2], units, std::strcmp(argv[4], "b") == 0, 1);
        if (text.empty() || !tavrel_bench::writeFile(argv[5], text)) {
            std::fprintf(stderr, "tavrel-shapes: cannot make %s\n", argv[2]);
            return 1;
        }
        std::printf("%zu %zu\n", units, text.size());
        return 0;
    }
    if (argc != 3 && !((command == "read-both" || command == "read-both-report") && argc == 4))
        return usage();
    tv::DocumentReport report;
    if (command == "read") {
        read(argv[2], nullptr);
    } else if (command == "read-report") {
        read(argv[2], &report);
    } else if (command == "read-both") {
        const auto a = read(argv[2], nullptr);
        const auto b = read(argv[3], nullptr);
    } else if (command == "read-both-report") {
        // As --diff reads a document whose layout it cannot follow: with a report that keeps no finding.
        tv::DocumentReport other;
        report.setFindingLimit(0);
        other.setFindingLimit(0);
        const auto a = read(argv[2], &report);
        const auto b = read(argv[3], &other);
    } else if (command == "tojson-report") {
        const auto document = read(argv[2], nullptr);
        document->setReport(&report);
        tv::UTF8String text;
        document->toJSON(text);
    } else if (command.rfind("remove-", 0) == 0) {
        const auto document = read(argv[2], nullptr);
        bool right;
        if (command == "remove-children" || command == "remove-messages")
            right = removeAll(*document, command == "remove-children");
        else if (command == "remove-properties")
            right = removeAllProperties(*document);
        else if (command == "remove-properties-random" || command == "remove-properties-middle")
            right = removePropertiesAnywhere(*document, command == "remove-properties-middle");
        else
            return usage();
        if (!right) {
            std::fprintf(stderr, "tavrel-shapes: a lookup between removals answered wrong\n");
            return 3; // not 1, which shapes.py takes for a finding
        }
    } else if (command == "close-report") {
        // Written beside the input, so that the input stays as it is.
        const std::string out = std::string(argv[2]) + ".written.json";
        tv::Tavrel document("", out.c_str());
        document.setJSON(tavrel_bench::readFile(argv[2]).c_str());
        document.openForRead();
        document.openForWrite();
        document.setReport(&report);
        const bool saved = document.close();
        std::remove(out.c_str());
        if (!saved) return 1;
    } else {
        return usage();
    }
    std::printf("%d findings\n", report.numberOfFindings());
    return 0;
}
