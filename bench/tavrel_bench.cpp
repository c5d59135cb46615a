// SPDX-License-Identifier: MIT
// Time of the library's read, write and build of generated design documents, each next to cJSON's own
// cost for the same text in the same run (the floor).
//
//   tavrel-bench --nodes=N [--cases=read,text,report,write,write_text,build] [--seed=S] [--data=DIR]
//                [benchmark flags]
//   tavrel-bench --props=P[,P...] [--seed=S] [benchmark flags]
//   tavrel-bench --pairs [--nodes=N[,N...]] [--props=P[,P...]] [--cases=read,delete,walk,write]
//   [--crafted=C[,C...]] [--repetitions=R]
//   tavrel-bench --loop=tavrel|cjson --file=PATH [--nodes=N (only printed)] [--rounds=R]
//   tavrel-bench --once=tavrel|cjson --file=PATH
//
// --pairs runs without the benchmark library, the way an outside harness measures: each repetition runs a
// library case and its floor once each, in alternating order, from a trimmed heap; it prints one JSON line
// per case with the medians.
//
// --crafted reads a root of C properties whose names are crafted against an index that takes the low bits
// of an unseeded hash (bench/CraftedNames.h), paired with the same count of ordinary names of that length:
// the floor of that case is the ordinary read.
//
// --loop reads one document after another in a fresh process, the way a service does: one side only, R
// rounds (6), no trimming in between. The library constructs, reads the file and destroys; cJSON parses
// and deletes the file's text, read once before the rounds, as the pairs' floor does. It prints one JSON
// line with each round's wall time and the median of the rounds after the first.
//
// --threads=T gives the documents of --pairs T worker threads (Tavrel::setWorkerThreads); each line then
// names them.
//
// --once is a whole process of one side, timed and measured from outside (bench/process.py): the library
// constructs, reads the file and destroys; cJSON reads the file, parses and deletes. Nothing is printed.

#include "CraftedNames.h"
#include "DocumentGenerator.h"

#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace tv = veltrane::tessary::tavrel;
using tavrel_bench::Document;
using veltrane::tessary::core::string::UTF8String;

// One generated document in the forms the cases need: as text, as a file, as a description and as
// a built tree. Which members are still filled when the cases run depends on the chosen cases,
// because prepareDocument releases what they do not use. A new case must therefore be added to
// those release conditions as well.
struct Fixture {
    std::size_t nodes = 0;
    std::string file;    // the document, read by the read cases
    std::string outFile; // written by the write case
    std::string text;    // the same document in memory
    // Kept apart from text so that finish() can still report throughput after prepareDocument has
    // dropped the text.
    std::size_t textBytes = 0;
    Document document;                // its description, for build and the write floor
    std::unique_ptr<tv::Tavrel> tree; // built once, written by the write case
};

// Owns the fixtures until the process ends. Registered benchmarks hold raw pointers into it; since
// the elements are unique_ptrs, growth of the vector moves the pointers and leaves the fixtures
// where they are.
std::vector<std::unique_ptr<Fixture>> fixtures;

// Prints the document through cJSON. prepareDocument and prepareWide compare the result byte for
// byte with libraryText(), which shows that both sides do the same work.
std::string documentText(const Document& d) {
    cJSON* items = tavrel_bench::buildItems(d);
    char* printed = cJSON_PrintUnformatted(items);
    cJSON_Delete(items);
    // A failed print gives null, which becomes an empty string here. The printed text is a
    // separate allocation, so it stays valid after the items are deleted and is released with
    // free().
    std::string out(printed ? printed : "");
    std::free(printed);
    return out;
}

// Serializes the tree in memory. A failure comes back as an empty string, so callers test empty()
// before they use the text as input for the read cases.
std::string libraryText(const tv::Tavrel& t) {
    UTF8String json;
    if (!t.toJSON(json)) return std::string();
    return std::string(json.value(), json.length());
}

// Every timed run starts from a heap without cached free memory, whichever case ran before.
void freshHeap() { malloc_trim(0); }

// Turns iterations into bytes per second using the size of the document's JSON text. Write and
// build cases use the same size, so their throughput can be compared with that of the read cases.
void finish(benchmark::State& state, const Fixture& f) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.textBytes));
    state.counters["nodes"] = static_cast<double>(f.nodes);
}

// --- cases -----------------------------------------------------------------------------------------

void readLibrary(benchmark::State& state, Fixture* f) {
    freshHeap();
    UTF8String path(f->file.c_str());
    for (auto _ : state) {
        // The tree lives for one iteration, and its destructor runs at the end of the body, inside
        // the measured time. readFloor matches this by calling cJSON_Delete within its loop.
        tv::Tavrel t("bench", path);
        if (!t.openForRead()) state.SkipWithError("openForRead failed");
        benchmark::DoNotOptimize(t.numberOfChildren());
    }
    finish(state, *f);
}

void readFloor(benchmark::State& state, Fixture* f) {
    freshHeap();
    for (auto _ : state) {
        // The file is read again in each iteration because the library side also starts from the
        // path, so both sides pay for file access.
        std::string text = tavrel_bench::readFile(f->file);
        cJSON* items = cJSON_Parse(text.c_str());
        if (!items) state.SkipWithError("cJSON_Parse failed");
        benchmark::DoNotOptimize(items);
        cJSON_Delete(items);
    }
    finish(state, *f);
}

void readTextLibrary(benchmark::State& state, Fixture* f) {
    freshHeap();
    // The library's string is made once, before the loop, so that converting the text is not
    // counted as reading.
    UTF8String json(f->text.data(), f->text.size());
    for (auto _ : state) {
        tv::Tavrel t(json);
        if (!t.openForRead()) state.SkipWithError("openForRead failed");
        benchmark::DoNotOptimize(t.numberOfChildren());
    }
    finish(state, *f);
}

// The same read with a report asked for: what recording costs. Without one, read_text/tavrel is the plain
// read, and the reader's hooks must not show there.
void readTextReport(benchmark::State& state, Fixture* f) {
    freshHeap();
    UTF8String json(f->text.data(), f->text.size());
    tv::DocumentReport report;
    for (auto _ : state) {
        tv::Tavrel t(json);
        t.setReport(&report);
        if (!t.openForRead()) state.SkipWithError("openForRead failed");
        benchmark::DoNotOptimize(t.numberOfChildren());
    }
    finish(state, *f);
}

void readTextFloor(benchmark::State& state, Fixture* f) {
    freshHeap();
    for (auto _ : state) {
        cJSON* items = cJSON_Parse(f->text.c_str());
        if (!items) state.SkipWithError("cJSON_Parse failed");
        benchmark::DoNotOptimize(items);
        cJSON_Delete(items);
    }
    finish(state, *f);
}

void writeLibrary(benchmark::State& state, Fixture* f) {
    freshHeap();
    for (auto _ : state) {
        // The same tree is written again in each iteration; close() is the step whose result tells
        // whether the write succeeded. Building the tree is not part of this case, as it was done
        // in prepareDocument.
        f->tree->openForWrite();
        if (!f->tree->close()) state.SkipWithError("close failed");
    }
    finish(state, *f);
}

void writeLibraryText(benchmark::State& state, Fixture* f) {
    freshHeap();
    for (auto _ : state) {
        UTF8String json;
        if (!f->tree->toJSON(json)) state.SkipWithError("toJSON failed");
        benchmark::DoNotOptimize(json.value());
    }
    finish(state, *f);
}

void writeFloor(benchmark::State& state, Fixture* f) {
    freshHeap();
    for (auto _ : state) {
        // Starts from the description, so the floor for a write is building the cJSON items,
        // printing them and deleting them, all in memory.
        cJSON* items = tavrel_bench::buildItems(f->document);
        char* printed = cJSON_PrintUnformatted(items);
        cJSON_Delete(items);
        benchmark::DoNotOptimize(printed);
        std::free(printed);
    }
    finish(state, *f);
}

// The floor with the file write added, to show what the file itself costs.
void writeFloorFile(benchmark::State& state, Fixture* f) {
    freshHeap();
    // A name of its own keeps this case from overwriting the library's output file. It is removed
    // once the loop ends, so main's clean-up does not need to know about it.
    std::string path = f->outFile + ".cjson";
    for (auto _ : state) {
        cJSON* items = tavrel_bench::buildItems(f->document);
        char* printed = cJSON_PrintUnformatted(items);
        cJSON_Delete(items);
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(printed, 1, std::strlen(printed), out) == 0)
            state.SkipWithError("write failed");
        if (out) std::fclose(out);
        std::free(printed);
    }
    std::remove(path.c_str());
    finish(state, *f);
}

void buildLibrary(benchmark::State& state, Fixture* f) {
    freshHeap();
    for (auto _ : state) {
        tv::Tavrel* t = tavrel_bench::buildTree(f->document, f->outFile.c_str());
        benchmark::DoNotOptimize(t);
        // Building is what counts here, so the clock stands still while the tree is destroyed;
        // buildFloor does the same around cJSON_Delete. The caller owns the tree that buildTree
        // returns.
        state.PauseTiming();
        delete t;
        state.ResumeTiming();
    }
    finish(state, *f);
}

void buildFloor(benchmark::State& state, Fixture* f) {
    freshHeap();
    for (auto _ : state) {
        cJSON* items = tavrel_bench::buildItems(f->document);
        benchmark::DoNotOptimize(items);
        state.PauseTiming();
        cJSON_Delete(items);
        state.ResumeTiming();
    }
    finish(state, *f);
}

// --- set-up ----------------------------------------------------------------------------------------

using Case = void (*)(benchmark::State&, Fixture*);

// Registration stores the fixture pointer and runs nothing yet. The fixture must stay alive until
// RunSpecifiedBenchmarks has returned.
void add(const std::string& name, Case fn, Fixture* f) {
    benchmark::RegisterBenchmark(name.c_str(), fn, f)->Unit(benchmark::kMillisecond);
}

bool has(const std::string& list, const char* word) {
    // Commas on both sides make the search match whole words. With the list "read,write_text", the
    // padded ",read,write_text," contains ",read," but neither ",write," nor ",text,".
    std::string padded = "," + list + ",";
    return padded.find("," + std::string(word) + ",") != std::string::npos;
}

// Builds one document, writes its file, and registers the selected cases under names ending in the
// node count. It returns false if the text or file cannot be produced or the two printers
// disagree, and main then exits with 1 before any benchmark has run.
bool prepareDocument(std::size_t nodes, std::uint64_t seed, const std::string& dir, const std::string& cases,
                     bool check) {
    auto f = std::make_unique<Fixture>();
    f->nodes = nodes;
    f->document = tavrel_bench::generateDocument(nodes, seed);
    f->file = dir + "/tavrel-bench-" + std::to_string(nodes) + ".json";
    f->outFile = dir + "/tavrel-bench-out-" + std::to_string(nodes) + ".json";
    f->tree.reset(tavrel_bench::buildTree(f->document, f->outFile.c_str()));
    // The library's own output is the input for both sides, so tavrel and cJSON read identical
    // bytes from memory and from the file.
    f->text = libraryText(*f->tree);
    f->textBytes = f->text.size();
    if (f->text.empty() || !tavrel_bench::writeFile(f->file, f->text)) {
        std::fprintf(stderr, "cannot write %s\n", f->file.c_str());
        return false;
    }
    // If the two texts differ, the floor describes another amount of work and the comparison means
    // nothing, so the set-up stops. The --no-check argument turns this test off for these
    // documents.
    if (check && documentText(f->document) != f->text) {
        std::fprintf(stderr, "the cJSON floor does not print the library's text for N=%zu\n", nodes);
        return false;
    }
    std::fprintf(stderr, "N=%zu: %zu bytes, %.0f bytes and %.1f user properties per node\n", nodes,
                 f->text.size(), double(f->text.size()) / double(nodes),
                 double(f->document.userProperties) / double(nodes));
    std::string n = "/" + std::to_string(nodes);
    // Taken before the unique_ptr is moved into fixtures below; the address stays the same after
    // the move.
    Fixture* p = f.get();
    // Library case and its floor registered next to each other; interleaving mixes them further.
    if (has(cases, "read")) {
        add("read/tavrel" + n, readLibrary, p);
        add("read/cjson" + n, readFloor, p);
    }
    if (has(cases, "text")) {
        add("read_text/tavrel" + n, readTextLibrary, p);
        add("read_text/cjson" + n, readTextFloor, p);
    }
    if (has(cases, "report")) add("read_text_report/tavrel" + n, readTextReport, p);
    if (has(cases, "write")) {
        add("write/tavrel" + n, writeLibrary, p);
        add("write/cjson" + n, writeFloor, p);
    }
    if (has(cases, "write_text")) {
        add("write_text/tavrel" + n, writeLibraryText, p);
        // Registered with write_text although its name says write_file: it is the cJSON side with
        // the file write added, to be read next to write/cjson.
        add("write_file/cjson" + n, writeFloorFile, p);
    }
    if (has(cases, "build")) {
        add("build/tavrel" + n, buildLibrary, p);
        add("build/cjson" + n, buildFloor, p);
    }
    bool writes = has(cases, "write") || has(cases, "write_text");
    // From here on, memory that no selected case uses is given back, so that it does not sit on
    // the heap during the measurements. The tree serves write and write_text; the description
    // serves their floors and the build cases.
    if (!writes) f->tree.reset();
    if (!writes && !has(cases, "build")) f->document = Document();
    // Swapping with an empty temporary releases the buffer, whereas clear() would normally keep
    // the capacity.
    if (!has(cases, "text") && !has(cases, "read") && !has(cases, "report")) std::string().swap(f->text);
    fixtures.push_back(std::move(f));
    return true;
}

// Like prepareDocument, but for a node with many properties, with reads from memory and builds
// only. It writes no input file and leaves f->file empty, which main's clean-up checks. The
// comparison with cJSON's text is made here whatever --no-check says.
bool prepareWide(std::size_t properties, std::uint64_t seed, const std::string& dir) {
    auto f = std::make_unique<Fixture>();
    // Feeds the "nodes" counter that finish() reports; the number that varies in this case is the
    // property count in the benchmark's name.
    f->nodes = 2;
    f->document = tavrel_bench::generateWideNode(properties, seed);
    f->outFile = dir + "/tavrel-bench-wide-" + std::to_string(properties) + ".json";
    std::unique_ptr<tv::Tavrel> t(tavrel_bench::buildTree(f->document, f->outFile.c_str()));
    f->text = libraryText(*t);
    f->textBytes = f->text.size();
    if (f->text.empty() || documentText(f->document) != f->text) {
        std::fprintf(stderr, "the cJSON floor does not print the library's text for P=%zu\n", properties);
        return false;
    }
    std::string p = "/" + std::to_string(properties);
    add("props_read/tavrel" + p, readTextLibrary, f.get());
    add("props_read/cjson" + p, readTextFloor, f.get());
    add("props_build/tavrel" + p, buildLibrary, f.get());
    add("props_build/cjson" + p, buildFloor, f.get());
    fixtures.push_back(std::move(f));
    return true;
}

// Splits a comma-separated list. For "10,200" the first comma is at 2, giving 10, then the search
// from 3 finds none and the rest gives 200. An empty list gives no numbers, so the loops in main
// do nothing for it; an item without leading digits becomes 0.
std::vector<std::size_t> numbers(const std::string& list) {
    std::vector<std::size_t> out;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        out.push_back(std::strtoull(list.substr(start, comma - start).c_str(), nullptr, 10));
        start = comma + 1;
    }
    return out;
}

// Matches by prefix and stores what follows: "--nodes=500" with the name "--nodes=" sets value to
// "500". Without a match, value is left untouched, which lets main chain these calls and keep its
// defaults.
bool flag(const std::string& argument, const char* name, std::string& value) {
    std::size_t n = std::strlen(name);
    if (argument.compare(0, n, name) != 0) return false;
    value = argument.substr(n);
    return true;
}

// --- pairs: the outside harness's definitions ----------------------------------------------------------

struct Clock {
    // Seconds from two clocks: elapsed time from the monotonic clock, which does not jump when the
    // system time is set, and processor time summed over the threads of the process. Only
    // differences between two readings have a meaning.
    double wall = 0, cpu = 0;
    static double seconds(clockid_t id) {
        timespec t{};
        clock_gettime(id, &t);
        return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
    }
    static Clock now() { return Clock{seconds(CLOCK_MONOTONIC), seconds(CLOCK_PROCESS_CPUTIME_ID)}; }
};

// Runs `body`; only the part between start() and stop() counts (set-up and tear-down are left out).
struct Timer {
    // total adds up over several start/stop pairs, so one Timer can serve all the calls of a
    // measurement; pair() divides by their number afterwards.
    Clock from, total;
    void start() { from = Clock::now(); }
    void stop() {
        Clock to = Clock::now();
        total.wall += to.wall - from.wall;
        total.cpu += to.cpu - from.cpu;
    }
};

using Run = std::function<void(Timer&)>;

// Takes its argument by value because it sorts it. For an even count it averages the middle two:
// 1, 2, 3, 10 gives 2.5. The caller must pass at least one value.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Every value of the tree, as a caller reading it would touch them.
double walkTree(const tv::DesignTreeNode& node) {
    double sum = 0;
    UTF8String text;
    for (int i = 0; i < node.numberOfProperties(); ++i) {
        const tv::Property* p = node.getProperty(i);
        p->getID(text);
        sum += text.value()[0];
        // The type decides which class the property may be cast to, so the casts below depend on
        // these labels. A null property has no value to fetch and adds 1 instead.
        switch (p->getType()) {
        case tv::Property::String:
            for (int v = 0; v < p->size(); ++v) {
                static_cast<const tv::StringProperty*>(p)->getValue(text, v);
                sum += text.value()[0];
            }
            break;
        case tv::Property::Number:
            for (int v = 0; v < p->size(); ++v) sum += static_cast<const tv::NumberProperty*>(p)->getValue(v);
            break;
        case tv::Property::Boolean:
            for (int v = 0; v < p->size(); ++v)
                sum += static_cast<const tv::BooleanProperty*>(p)->getValue(v);
            break;
        case tv::Property::Null:
            ++sum;
            break;
        }
    }
    tv::DesignTreeNode::MessageType type;
    UTF8String code, argument1, argument2;
    for (int i = 0; i < node.numberOfMessages(); ++i) {
        node.getMessage(i, type, text, code, argument1, argument2);
        sum += text.value()[0] + code.value()[0] + argument1.value()[0] + argument2.value()[0];
    }
    for (int i = 0; i < node.numberOfChildren(); ++i) sum += walkTree(*node.getChild(i));
    return sum;
}

// The cJSON counterpart of walkTree: it follows next through the siblings and recurses into child.
// Types are tested with & because cJSON keeps them as bits and can set flags beside them. Booleans
// and nulls add 1.
double walkItems(const cJSON* item) {
    double sum = 0;
    for (; item; item = item->next) {
        if (item->string) sum += item->string[0];
        if (item->type & (cJSON_Object | cJSON_Array))
            sum += walkItems(item->child);
        else if (item->type & cJSON_String)
            sum += item->valuestring[0];
        else if (item->type & cJSON_Number)
            sum += item->valuedouble;
        else
            ++sum;
    }
    return sum;
}

volatile double sink;
int workerThreads = 0; // --threads

// A small case runs several times per measurement, so that the clock's resolution does not matter; each
// run starts from a trimmed heap, outside the time.
void pair(const char* name, std::size_t n, std::size_t units, int repetitions, const Run& library,
          const Run& floor) {
    const int calls = units < 100000 ? static_cast<int>(100000 / units) : 1;
    std::vector<double> libWall, libCpu, floorWall, floorCpu;
    for (int r = 0; r < repetitions; ++r) {
        for (int side = 0; side < 2; ++side) {
            const bool isLibrary = (side == 0) == (r % 2 == 0);
            Timer timer;
            for (int c = 0; c < calls; ++c) {
                malloc_trim(0);
                (isLibrary ? library : floor)(timer);
            }
            (isLibrary ? libWall : floorWall).push_back(1e3 * timer.total.wall / calls);
            (isLibrary ? libCpu : floorCpu).push_back(1e3 * timer.total.cpu / calls);
        }
    }
    std::printf("{\"case\":\"%s\",\"n\":%zu,\"units\":%zu,\"repetitions\":%d,\"tavrel_ms\":%.3f,"
                "\"floor_ms\":%.3f,\"tavrel_cpu_ms\":%.3f,\"floor_cpu_ms\":%.3f,\"threads\":%d}\n",
                name, n, units, repetitions, median(libWall), median(floorWall), median(libCpu),
                median(floorCpu), workerThreads);
    std::fflush(stdout);
}

// The floor of the reading cases: parse, optional walk and delete form one timed interval. It
// aborts when parsing fails, since a time for a failed parse would be worthless.
void parseAndDelete(Timer& timer, const std::string& text, bool walk) {
    timer.start();
    cJSON* items = cJSON_Parse(text.c_str());
    if (!items) std::abort();
    if (walk) sink = walkItems(items);
    cJSON_Delete(items);
    timer.stop();
}

bool pairsOfDocument(std::size_t nodes, std::uint64_t seed, const std::string& dir, const std::string& cases,
                     int repetitions) {
    Fixture f;
    f.nodes = nodes;
    f.document = tavrel_bench::generateDocument(nodes, seed);
    f.file = dir + "/tavrel-pairs-" + std::to_string(nodes) + ".json";
    f.outFile = dir + "/tavrel-pairs-out-" + std::to_string(nodes) + ".json";
    f.tree.reset(tavrel_bench::buildTree(f.document, f.outFile.c_str()));
    f.text = libraryText(*f.tree);
    if (f.text.empty() || !tavrel_bench::writeFile(f.file, f.text)) return false;
    // The reading cases run with nothing else on the heap: a process that reads a document holds no other
    // tree of it.
    f.tree.reset();
    f.document = Document();
    UTF8String path(f.file.c_str());
    auto read = [&](Timer& timer, bool timeRead, bool walk, bool timeDelete) {
        if (timeRead) timer.start();
        auto* t = new tv::Tavrel("bench", path);
        t->setWorkerThreads(workerThreads);
        if (!t->openForRead()) std::abort();
        if (walk) sink = walkTree(*t);
        if (timeRead && !timeDelete) timer.stop();
        if (timeDelete && !timeRead) timer.start();
        delete t;
        if (timeDelete) timer.stop();
    };
    const std::string& text = f.text;
    if (has(cases, "read"))
        pair(
            "read", nodes, nodes, repetitions, [&](Timer& t) { read(t, true, false, false); },
            [&](Timer& t) { parseAndDelete(t, text, false); });
    if (has(cases, "delete"))
        pair(
            "delete", nodes, nodes, repetitions, [&](Timer& t) { read(t, false, false, true); },
            [&](Timer& t) { parseAndDelete(t, text, false); });
    if (has(cases, "walk"))
        pair(
            "walk", nodes, nodes, repetitions, [&](Timer& t) { read(t, true, true, true); },
            [&](Timer& t) { parseAndDelete(t, text, true); });
    if (has(cases, "write")) {
        std::string().swap(f.text);
        f.document = tavrel_bench::generateDocument(nodes, seed);
        f.tree.reset(tavrel_bench::buildTree(f.document, f.outFile.c_str()));
        f.tree->setWorkerThreads(workerThreads);
        // The floor has no text to keep: the printed text is freed inside the timed part, as close() does.
        pair(
            "write", nodes, nodes, repetitions,
            [&](Timer& t) {
                f.tree->openForWrite();
                t.start();
                if (!f.tree->close()) std::abort();
                t.stop();
            },
            [&](Timer& t) {
                t.start();
                cJSON* items = tavrel_bench::buildItems(f.document);
                char* printed = cJSON_PrintUnformatted(items);
                cJSON_Delete(items);
                sink = printed[0];
                std::free(printed);
                t.stop();
            });
    }
    f.tree.reset();
    std::remove(f.file.c_str());
    std::remove(f.outFile.c_str());
    return true;
}

bool pairsOfWideNode(std::size_t properties, std::uint64_t seed, const std::string& dir, int repetitions) {
    tavrel_bench::Document document = tavrel_bench::generateWideNode(properties, seed);
    std::string outFile = dir + "/tavrel-pairs-wide-" + std::to_string(properties) + ".json";
    std::string text;
    {
        // The inner block destroys this tree as soon as its text is taken, so it does not occupy
        // the heap during the measurements.
        std::unique_ptr<tv::Tavrel> t(tavrel_bench::buildTree(document, outFile.c_str()));
        text = libraryText(*t);
    }
    if (text.empty()) return false;
    UTF8String json(text.data(), text.size());
    pair(
        "props_read", properties, properties, repetitions,
        [&](Timer& timer) {
            timer.start();
            auto* t = new tv::Tavrel(json);
            if (!t->openForRead()) std::abort();
            // Stops before the delete, as the read case of pairsOfDocument does, while the floor's
            // interval includes cJSON_Delete.
            timer.stop();
            delete t;
        },
        [&](Timer& timer) { parseAndDelete(timer, text, false); });
    pair(
        "props_build", properties, properties, repetitions,
        [&](Timer& timer) {
            timer.start();
            tv::Tavrel* t = tavrel_bench::buildTree(document, outFile.c_str());
            // Both sides of the build case stop the clock before releasing what they built, so
            // only construction is compared.
            timer.stop();
            delete t;
        },
        [&](Timer& timer) {
            timer.start();
            cJSON* items = tavrel_bench::buildItems(document);
            timer.stop();
            cJSON_Delete(items);
        });
    return true;
}

// Names crafted to share a few slots of the property index against ordinary names of the same length.
bool pairsOfCraftedNames(std::size_t count, int repetitions) {
    const std::string crafted = tavrel_bench::namesDocument(count, true);
    const std::string ordinary = tavrel_bench::namesDocument(count, false);
    const UTF8String craftedText(crafted.data(), crafted.size()),
        ordinaryText(ordinary.data(), ordinary.size());
    const auto read = [count](Timer& timer, const UTF8String& json) {
        timer.start();
        auto* t = new tv::Tavrel(json);
        if (!t->openForRead() || static_cast<std::size_t>(t->numberOfProperties()) < count) std::abort();
        timer.stop();
        delete t;
    };
    pair(
        "crafted_names", count, count, repetitions, [&](Timer& timer) { read(timer, craftedText); },
        [&](Timer& timer) { read(timer, ordinaryText); });
    return true;
}

// --- loop: one document after another, one side per process ------------------------------------------

int loop(const std::string& side, const std::string& file, const std::string& nodes, int rounds) {
    const bool library = side == "tavrel";
    if (!library && side != "cjson") return 2;
    std::vector<double> times;
    const UTF8String path(file.c_str());
    // Loaded for the cJSON side only. The library side reads the file itself in each round, and an
    // extra copy of the text would change the heap it runs on.
    const std::string text = library ? std::string() : tavrel_bench::readFile(file);
    if (!library && text.empty()) return 1;
    for (int r = 0; r < rounds; ++r) {
        const Clock from = Clock::now();
        if (library) {
            auto* t = new tv::Tavrel("bench", path);
            if (!t->openForRead()) return 1;
            sink = t->numberOfChildren();
            delete t;
        } else {
            cJSON* items = cJSON_Parse(text.c_str());
            if (!items) return 1;
            sink = cJSON_GetArraySize(items);
            cJSON_Delete(items);
        }
        // Taken after the document is deleted, so a round covers the whole life of one document,
        // in milliseconds.
        times.push_back(1e3 * (Clock::now().wall - from.wall));
    }
    std::printf("{\"case\":\"loop\",\"side\":\"%s\",\"n\":%s,\"rounds\":[", side.c_str(),
                nodes.empty() ? "0" : nodes.c_str());
    for (std::size_t i = 0; i < times.size(); ++i) std::printf("%s%.3f", i ? "," : "", times[i]);
    // The first round also pays for growing a fresh heap, so it is left out of the median. With a
    // single round there is nothing else to use, and that round is kept.
    const std::vector<double> later(times.size() > 1 ? times.begin() + 1 : times.begin(), times.end());
    std::printf("],\"median_ms\":%.3f}\n", median(later));
    return 0;
}

// --- once: a whole process of one side --------------------------------------------------------------

int once(const std::string& side, const std::string& file) {
    if (side == "tavrel") {
        auto* t = new tv::Tavrel("bench", UTF8String(file.c_str()));
        if (!t->openForRead()) return 1;
        sink = t->numberOfChildren();
        delete t;
        return 0;
    }
    if (side != "cjson") return 2;
    const std::string text = tavrel_bench::readFile(file);
    cJSON* items = cJSON_Parse(text.c_str());
    if (!items) return 1;
    sink = cJSON_GetArraySize(items);
    cJSON_Delete(items);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string nodes, props, crafted, cases, dir, repetitionText, loopSide, loopFile, roundText, onceSide,
        threadText;
    bool pairs = false;
    std::uint64_t seed = 20240607;
    bool check = true;
    const char* tmp = std::getenv("TMPDIR");
    dir = tmp && *tmp ? tmp : "/tmp";
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i], seedText;
        if (flag(a, "--nodes=", nodes) || flag(a, "--props=", props) || flag(a, "--crafted=", crafted) ||
            flag(a, "--cases=", cases) || flag(a, "--data=", dir) ||
            flag(a, "--repetitions=", repetitionText) || flag(a, "--loop=", loopSide) ||
            flag(a, "--file=", loopFile) || flag(a, "--rounds=", roundText) || flag(a, "--once=", onceSide) ||
            flag(a, "--threads=", threadText))
            continue;
        if (flag(a, "--seed=", seedText))
            seed = std::strtoull(seedText.c_str(), nullptr, 10);
        else if (a == "--pairs")
            pairs = true;
        else if (a == "--no-check")
            check = false;
        else
            rest.push_back(argv[i]);
    }
    workerThreads = std::atoi(threadText.c_str());
    if (!onceSide.empty()) return once(onceSide, loopFile);
    if (!loopSide.empty())
        return loop(loopSide, loopFile, nodes, roundText.empty() ? 6 : std::atoi(roundText.c_str()));
    if (pairs) {
        const int repetitions = repetitionText.empty() ? 5 : std::atoi(repetitionText.c_str());
        if (cases.empty()) cases = "read,delete,walk,write";
        for (std::size_t n : numbers(nodes))
            if (!pairsOfDocument(n, seed, dir, cases, repetitions)) return 1;
        for (std::size_t p : numbers(props))
            if (!pairsOfWideNode(p, seed, dir, repetitions)) return 1;
        for (std::size_t c : numbers(crafted))
            if (!pairsOfCraftedNames(c, repetitions)) return 1;
        return 0;
    }
    if (cases.empty()) cases = "read,text,report,write,write_text,build";
    if (nodes.empty() && props.empty()) nodes = "10000";
    for (std::size_t n : numbers(nodes))
        if (!prepareDocument(n, seed, dir, cases, check)) return 1;
    for (std::size_t p : numbers(props))
        if (!prepareWide(p, seed, dir)) return 1;

    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& f : fixtures) {
        if (!f->file.empty()) std::remove(f->file.c_str());
        if (!f->outFile.empty()) std::remove(f->outFile.c_str());
    }
    return 0;
}
