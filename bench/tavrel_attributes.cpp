// SPDX-License-Identifier: MIT
// The cost of one attribute get or set through the handles, one case per attribute shape: a string, an
// integer, a boolean, a pair and four numbers, read on a node that has them and on one that has none.
//
//   tavrel-attributes [benchmark options]

#include <tavrel/Tavrel.h>

#include <benchmark/benchmark.h>

#include <type_traits>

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

// A case that calls `once` in every iteration; its answer, if any, is kept from being optimised away.
template <typename Once> void add(const char* name, Once once) {
    benchmark::RegisterBenchmark(name, [once](benchmark::State& state) {
        for (auto _ : state) {
            if constexpr (std::is_void_v<decltype(once())>)
                once();
            else
                benchmark::DoNotOptimize(once());
        }
    });
}

void addCases() {
    static UTF8String text;
    static int number0 = 0, number1 = 0;
    static bool flag = false;
    static double value0 = 0, value1 = 0, value2 = 0, value3 = 0;
    static const UTF8String mime("application/octet-stream"), status("done");
    Nodes& n = nodes();
    add("getString", [&n] { return n.resource->getMIMEType(text); });
    add("setString", [&n] { n.resource->setMIMEType(mime); });
    add("getBaseString", [&n] { return n.resource->getStatus(text); });
    add("setBaseString", [&n] { n.resource->setStatus(status); });
    add("getKindString", [&n] { return n.sheet->getUnits(text); });
    add("getInteger", [&n] { return n.resource->getFileSize(number0); });
    add("setInteger", [&n] { n.resource->setOrder(++number0 & 0xff); });
    add("getBoolean", [&n] { return n.resource->getUseAsDefault(flag); });
    add("setBoolean", [&n] { n.resource->setUseAsDefault(flag = !flag); });
    add("getPair", [&n] { return n.resource->getFileResolution(number0, number1); });
    add("getFourNumbers", [&n] { return n.sheet->getViewToModelTransform(value0, value1, value2, value3); });
    // Both append: a node made for each call keeps the property short.
    add("setPair", [] { DesignTreeResourceNode().setFileResolution(640, 480); });
    add("setFourNumbers", [] { DesignTreeView2dNode("view").setViewBox(0, 0, 100, 50); });
    add("getAbsent", [&n] { return n.bare->getChannel(text); });
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    addCases();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
