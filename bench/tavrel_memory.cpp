// SPDX-License-Identifier: MIT
// Heap held by a document read into the library's tree, next to the heap held by cJSON's item tree of the
// same text. Two accounts, taken the same way for both sides:
//  - malloc's own: mallinfo2() bytes in use (arena and mmapped chunks, chunk headers included), after
//    minus before;
//  - a counting allocator: this program replaces malloc and its relatives, so every block of the library,
//    of the C++ runtime and of cJSON is counted with its usable size.
// Memory mapped outside malloc (the library's arena chunks and kept file text) is counted into both, by
// replacing mmap, mremap and munmap.
//
// The resident memory a read adds (VmRSS after openForRead, minus before), next to what the read document
// holds (the tree's heap and its kept text); and the peak above the built tree's resident memory while
// close() writes it, next to the written text.
//
// Also the peak resident memory while reading (VmHWM, reset through /proc/self/clear_refs), above the
// resident memory before, next to the sum the reading may hold at once at most: cJSON's item tree, the
// library's tree and one text.
//
//   tavrel-memory N[,N...] [SEED]   prints one JSON object per N

#include "DocumentGenerator.h"

#include <cjson/cJSON.h>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {

// One thread only: plain counters, and live blocks by usable size (8-byte steps, the last one for all
// larger blocks), which tells what kind of object the heap is made of.
long long liveBlocks = 0;
long long liveBytes = 0;
constexpr std::size_t kClasses = 129;
long long liveBySize[kClasses];

std::size_t sizeClass(std::size_t usable) { return usable / 8 < kClasses - 1 ? usable / 8 : kClasses - 1; }

void* counted(void* p) {
    if (p) {
        std::size_t usable = malloc_usable_size(p);
        ++liveBlocks;
        liveBytes += static_cast<long long>(usable);
        ++liveBySize[sizeClass(usable)];
    }
    return p;
}

void uncount(void* p) {
    if (p) {
        std::size_t usable = malloc_usable_size(p);
        --liveBlocks;
        liveBytes -= static_cast<long long>(usable);
        --liveBySize[sizeClass(usable)];
    }
}

// Anonymous mappings made through mmap and mremap, by address.
struct Mapping {
    void* address;
    std::size_t length;
};
constexpr std::size_t kMappings = 1 << 16;
Mapping mappings[kMappings];
std::size_t mappingCount = 0;
long long mappedBytes = 0;

Mapping* mappingAt(const void* address) {
    for (std::size_t i = 0; i < mappingCount; ++i)
        if (mappings[i].address == address) return &mappings[i];
    return nullptr;
}

} // namespace

extern "C" {
void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) noexcept {
    void* p = reinterpret_cast<void*>(syscall(SYS_mmap, address, length, protection, flags, fd, offset));
    if (p != MAP_FAILED && (flags & MAP_ANONYMOUS) && mappingCount < kMappings) {
        mappings[mappingCount++] = Mapping{p, length};
        mappedBytes += static_cast<long long>(length);
    }
    return p;
}
int munmap(void* address, size_t length) noexcept {
    char* from = static_cast<char*>(address);
    for (std::size_t i = 0; i < mappingCount; ++i) {
        Mapping& m = mappings[i];
        char* start = static_cast<char*>(m.address);
        if (from == start && length >= m.length) { // the whole mapping
            mappedBytes -= static_cast<long long>(m.length);
            m = mappings[--mappingCount];
            break;
        }
        if (from > start && from < start + m.length) { // its tail
            const std::size_t kept = static_cast<std::size_t>(from - start);
            mappedBytes -= static_cast<long long>(m.length - kept);
            m.length = kept;
            break;
        }
    }
    return static_cast<int>(syscall(SYS_munmap, address, length));
}
void* mremap(void* address, size_t oldLength, size_t newLength, int flags, ...) noexcept {
    void* p = reinterpret_cast<void*>(syscall(SYS_mremap, address, oldLength, newLength, flags, nullptr));
    if (p != MAP_FAILED) {
        if (Mapping* m = mappingAt(address)) {
            mappedBytes += static_cast<long long>(newLength) - static_cast<long long>(m->length);
            *m = Mapping{p, newLength};
        }
    }
    return p;
}
void* malloc(size_t size) noexcept { return counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) noexcept { return counted(__libc_calloc(count, size)); }
void* realloc(void* p, size_t size) noexcept {
    uncount(p);
    void* q = __libc_realloc(p, size);
    if (!q && size) return counted(p); // the old block stays
    return counted(q);
}
void free(void* p) noexcept {
    uncount(p);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t size) noexcept { return counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    void* p = counted(__libc_memalign(alignment, size));
    if (!p) return 12; // ENOMEM
    *out = p;
    return 0;
}
}

namespace {

// A field of /proc/self/status in bytes; 0 when absent.
long long statusBytes(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long long kib = 0;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') kib = std::atoll(line + n + 1);
    std::fclose(status);
    return kib * 1024;
}

// Makes VmHWM the current resident size; false when the kernel does not allow it.
bool resetPeak() {
    FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs) return false;
    const bool ok = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && ok;
}

struct Account {
    long long heap = 0, bytes = 0, blocks = 0;
    long long bySize[kClasses] = {};
};

struct Mark {
    long long heap, bytes, blocks;
    long long bySize[kClasses];
    Mark() {
        struct mallinfo2 m = mallinfo2();
        heap = static_cast<long long>(m.uordblks + m.hblkhd) + mappedBytes;
        bytes = liveBytes + mappedBytes;
        blocks = liveBlocks;
        std::memcpy(bySize, liveBySize, sizeof bySize);
    }
    Account since(const Mark& before) const {
        Account a{heap - before.heap, bytes - before.bytes, blocks - before.blocks, {}};
        for (std::size_t i = 0; i < kClasses; ++i) a.bySize[i] = bySize[i] - before.bySize[i];
        return a;
    }
};

void print(const char* name, const Account& a, double nodes, bool last) {
    std::printf("\"%s\":{\"heap\":%lld,\"counted\":%lld,\"blocks\":%lld,\"heap_per_node\":%.1f,"
                "\"blocks_per_node\":%.2f,\"sizes\":[",
                name, a.heap, a.bytes, a.blocks, double(a.heap) / nodes, double(a.blocks) / nodes);
    // [usable bytes (0: larger than the last class), blocks per node] of every class that holds blocks.
    bool first = true;
    for (std::size_t i = 0; i < kClasses; ++i) {
        if (a.bySize[i] <= 0) continue;
        std::printf("%s[%zu,%.3f]", first ? "" : ",", i == kClasses - 1 ? 0 : i * 8,
                    double(a.bySize[i]) / nodes);
        first = false;
    }
    std::printf("]}%s", last ? "" : ",");
}

bool measure(std::size_t nodes, std::uint64_t seed, const std::string& dir) {
    std::string path = dir + "/tavrel-memory-" + std::to_string(nodes) + ".json";
    // Writing: the resident memory the built tree adds, and the peak above it while close() writes.
    long long treeResident = 0, closePeak = -1;
    {
        tavrel_bench::Document d = tavrel_bench::generateDocument(nodes, seed);
        malloc_trim(0);
        const long long beforeTree = statusBytes("VmRSS");
        veltrane::tessary::tavrel::Tavrel* t = tavrel_bench::buildTree(d, path.c_str());
        malloc_trim(0);
        const long long beforeClose = statusBytes("VmRSS");
        treeResident = beforeClose - beforeTree;
        const bool peakKnown = resetPeak();
        t->openForWrite();
        bool ok = t->close();
        if (peakKnown) closePeak = statusBytes("VmHWM") - beforeClose;
        delete t;
        if (!ok) return false;
    }
    std::size_t textBytes = tavrel_bench::readFile(path).size();

    // The library: everything a document read from the file holds; then again after setJSON(""), which
    // drops the text it keeps (unless the string keeps its capacity).
    malloc_trim(0);
    Account library, libraryTree;
    long long peak = -1, afterRead = 0;
    {
        const long long resident = statusBytes("VmRSS");
        const bool peakKnown = resetPeak();
        Mark before;
        veltrane::tessary::tavrel::Tavrel t("memory", path.c_str());
        if (!t.openForRead()) return false;
        library = Mark().since(before);
        afterRead = statusBytes("VmRSS") - resident;
        if (peakKnown) peak = statusBytes("VmHWM") - resident;
        t.setJSON("");
        malloc_trim(0);
        libraryTree = Mark().since(before);
    }

    // cJSON: its item tree of the same text, the text itself not counted.
    malloc_trim(0);
    Account items;
    {
        std::string text = tavrel_bench::readFile(path);
        malloc_trim(0);
        Mark before;
        cJSON* root = cJSON_Parse(text.c_str());
        if (!root) return false;
        items = Mark().since(before);
        cJSON_Delete(root);
    }
    std::remove(path.c_str());

    double n = static_cast<double>(nodes);
    std::printf("{\"nodes\":%zu,\"text\":%zu,\"peak_resident\":%lld,\"peak_bound\":%lld,"
                "\"resident_after_read\":%lld,\"tree_resident\":%lld,\"close_peak\":%lld,",
                nodes, textBytes, peak, items.heap + libraryTree.heap + static_cast<long long>(textBytes),
                afterRead, treeResident, closePeak);
    print("tavrel", library, n, false);
    print("tavrel_without_text", libraryTree, n, false);
    print("cjson", items, n, true);
    std::printf("}\n");
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s N[,N...] [SEED]\n", argv[0]);
        return 2;
    }
    std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20240607;
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    std::string list = argv[1];
    for (std::size_t start = 0; start < list.size();) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::size_t nodes = std::strtoull(list.substr(start, comma - start).c_str(), nullptr, 10);
        if (!measure(nodes, seed, dir)) {
            std::fprintf(stderr, "%s: measuring N=%zu failed\n", argv[0], nodes);
            return 1;
        }
        start = comma + 1;
    }
    return 0;
}
