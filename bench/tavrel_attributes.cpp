// SPDX-License-Identifier: MIT
// The cost of one attribute get or set through the handles, one case per attribute shape: a string, an
// integer, a boolean, a pair and four numbers, read on a node that has them and on one that has none.
//
//   tavrel-attributes [benchmark options]

#include <tavrel/Tavrel.h>

#include <benchmark/benchmark.h>

using namespace veltrane::tessary::tavrel;

namespace {

// Nodes of a document, as callers use them, with every attribute the cases read already set.
struct Nodes {
    Tavrel document{"bench", UTF8String()};
    DesignTreeResourceNode* resource = document.createResourceNode();
    DesignTreeGeometry2dNode* sheet = document.createGeometry2dNode("sheet");
    DesignTreeFolderNode* bare = document.createFolderNode("bare");

    Nodes() {
        resource->setStatus("done");
        resource->setOrder(7);
        resource->setUseAsDefault(true);
        resource->setMIMEType("application/octet-stream");
        resource->setFileSize(4096);
        resource->setFileResolution(640, 480);
        sheet->setUnits("mm");
        sheet->setViewToModelTransform(1, 0, 0, 1);
    }
};

Nodes& nodes() {
    static Nodes shared;
    return shared;
}

void getString(benchmark::State& state) {
    UTF8String value;
    for (auto _ : state) benchmark::DoNotOptimize(nodes().resource->getMIMEType(value));
}
void setString(benchmark::State& state) {
    const UTF8String value("application/octet-stream");
    for (auto _ : state) nodes().resource->setMIMEType(value);
}
void getBaseString(benchmark::State& state) {
    UTF8String value;
    for (auto _ : state) benchmark::DoNotOptimize(nodes().resource->getStatus(value));
}
void setBaseString(benchmark::State& state) {
    const UTF8String value("done");
    for (auto _ : state) nodes().resource->setStatus(value);
}
void getKindString(benchmark::State& state) {
    UTF8String value;
    for (auto _ : state) benchmark::DoNotOptimize(nodes().sheet->getUnits(value));
}
void getInteger(benchmark::State& state) {
    int value = 0;
    for (auto _ : state) benchmark::DoNotOptimize(nodes().resource->getFileSize(value));
}
void setInteger(benchmark::State& state) {
    int value = 0;
    for (auto _ : state) nodes().resource->setOrder(++value & 0xff);
}
void getBoolean(benchmark::State& state) {
    bool value = false;
    for (auto _ : state) benchmark::DoNotOptimize(nodes().resource->getUseAsDefault(value));
}
void setBoolean(benchmark::State& state) {
    bool value = false;
    for (auto _ : state) nodes().resource->setUseAsDefault(value = !value);
}
void getPair(benchmark::State& state) {
    int value0 = 0, value1 = 0;
    for (auto _ : state) benchmark::DoNotOptimize(nodes().resource->getFileResolution(value0, value1));
}
void getFourNumbers(benchmark::State& state) {
    double value0 = 0, value1 = 0, value2 = 0, value3 = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(nodes().sheet->getViewToModelTransform(value0, value1, value2, value3));
}
// Both append: a node made for each batch keeps the property short.
void setPair(benchmark::State& state) {
    for (auto _ : state) {
        DesignTreeResourceNode node;
        node.setFileResolution(640, 480);
    }
}
void setFourNumbers(benchmark::State& state) {
    for (auto _ : state) {
        DesignTreeView2dNode node("view");
        node.setViewBox(0, 0, 100, 50);
    }
}
void getAbsent(benchmark::State& state) {
    UTF8String value;
    for (auto _ : state) benchmark::DoNotOptimize(nodes().bare->getChannel(value));
}

} // namespace

BENCHMARK(getString);
BENCHMARK(setString);
BENCHMARK(getBaseString);
BENCHMARK(setBaseString);
BENCHMARK(getKindString);
BENCHMARK(getInteger);
BENCHMARK(setInteger);
BENCHMARK(getBoolean);
BENCHMARK(setBoolean);
BENCHMARK(getPair);
BENCHMARK(getFourNumbers);
BENCHMARK(setPair);
BENCHMARK(setFourNumbers);
BENCHMARK(getAbsent);

BENCHMARK_MAIN();
