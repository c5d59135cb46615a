// SPDX-License-Identifier: MIT
// Time of the library's read, write and build of generated design documents, each next to cJSON's own
// cost for the same text in the same run (the floor).
//
//   tavrel-bench --nodes=N [--cases=read,text,report,write,write_text,build] [--seed=S] [--data=DIR]
//                [benchmark flags]
//   tavrel-bench --props=P[,P...] [--seed=S] [benchmark flags]

#include "DocumentGenerator.h"

#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace tv = veltrane::tessary::tavrel;
using tavrel_bench::Document;
using veltrane::tessary::core::string::UTF8String;

struct Fixture {
    std::size_t nodes = 0;
    std::string file;    // the document, read by the read cases
    std::string outFile; // written by the write case
    std::string text;    // the same document in memory
    std::size_t textBytes = 0;
    Document document;                // its description, for build and the write floor
    std::unique_ptr<tv::Tavrel> tree; // built once, written by the write case
};

std::vector<std::unique_ptr<Fixture>> fixtures;

std::string documentText(const Document& d) {
    cJSON* items = tavrel_bench::buildItems(d);
    char* printed = cJSON_PrintUnformatted(items);
    cJSON_Delete(items);
    std::string out(printed ? printed : "");
    std::free(printed);
    return out;
}

std::string libraryText(const tv::Tavrel& t) {
    UTF8String json;
    if (!t.toJSON(json)) return std::string();
    return std::string(json.value(), json.length());
}

// Every timed run starts from a heap without cached free memory, whichever case ran before.
void freshHeap() { malloc_trim(0); }

void finish(benchmark::State& state, const Fixture& f) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.textBytes));
    state.counters["nodes"] = static_cast<double>(f.nodes);
}

// --- cases -----------------------------------------------------------------------------------------

void readLibrary(benchmark::State& state, Fixture* f) {
    freshHeap();
    UTF8String path(f->file.c_str());
    for (auto _ : state) {
        tv::Tavrel t("bench", path);
        if (!t.openForRead()) state.SkipWithError("openForRead failed");
        benchmark::DoNotOptimize(t.numberOfChildren());
    }
    finish(state, *f);
}

void readFloor(benchmark::State& state, Fixture* f) {
    freshHeap();
    for (auto _ : state) {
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

void add(const std::string& name, Case fn, Fixture* f) {
    benchmark::RegisterBenchmark(name.c_str(), fn, f)->Unit(benchmark::kMillisecond);
}

bool has(const std::string& list, const char* word) {
    std::string padded = "," + list + ",";
    return padded.find("," + std::string(word) + ",") != std::string::npos;
}

bool prepareDocument(std::size_t nodes, std::uint64_t seed, const std::string& dir, const std::string& cases,
                     bool check) {
    auto f = std::make_unique<Fixture>();
    f->nodes = nodes;
    f->document = tavrel_bench::generateDocument(nodes, seed);
    f->file = dir + "/tavrel-bench-" + std::to_string(nodes) + ".json";
    f->outFile = dir + "/tavrel-bench-out-" + std::to_string(nodes) + ".json";
    f->tree.reset(tavrel_bench::buildTree(f->document, f->outFile.c_str()));
    f->text = libraryText(*f->tree);
    f->textBytes = f->text.size();
    if (f->text.empty() || !tavrel_bench::writeFile(f->file, f->text)) {
        std::fprintf(stderr, "cannot write %s\n", f->file.c_str());
        return false;
    }
    if (check && documentText(f->document) != f->text) {
        std::fprintf(stderr, "the cJSON floor does not print the library's text for N=%zu\n", nodes);
        return false;
    }
    std::fprintf(stderr, "N=%zu: %zu bytes, %.0f bytes and %.1f user properties per node\n", nodes,
                 f->text.size(), double(f->text.size()) / double(nodes),
                 double(f->document.userProperties) / double(nodes));
    std::string n = "/" + std::to_string(nodes);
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
        add("write_file/cjson" + n, writeFloorFile, p);
    }
    if (has(cases, "build")) {
        add("build/tavrel" + n, buildLibrary, p);
        add("build/cjson" + n, buildFloor, p);
    }
    bool writes = has(cases, "write") || has(cases, "write_text");
    if (!writes) f->tree.reset();
    if (!writes && !has(cases, "build")) f->document = Document();
    if (!has(cases, "text") && !has(cases, "read") && !has(cases, "report")) std::string().swap(f->text);
    fixtures.push_back(std::move(f));
    return true;
}

bool prepareWide(std::size_t properties, std::uint64_t seed, const std::string& dir) {
    auto f = std::make_unique<Fixture>();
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

bool flag(const std::string& argument, const char* name, std::string& value) {
    std::size_t n = std::strlen(name);
    if (argument.compare(0, n, name) != 0) return false;
    value = argument.substr(n);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string nodes, props, cases = "read,text,report,write,write_text,build", dir;
    std::uint64_t seed = 20240607;
    bool check = true;
    const char* tmp = std::getenv("TMPDIR");
    dir = tmp && *tmp ? tmp : "/tmp";
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i], seedText;
        if (flag(a, "--nodes=", nodes) || flag(a, "--props=", props) || flag(a, "--cases=", cases) ||
            flag(a, "--data=", dir))
            continue;
        if (flag(a, "--seed=", seedText))
            seed = std::strtoull(seedText.c_str(), nullptr, 10);
        else if (a == "--no-check")
            check = false;
        else
            rest.push_back(argv[i]);
    }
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
