// SPDX-License-Identifier: MIT
// The round-trip oracle of RoundTripOracle.h, the report's oracle of ReportOracle.h and the keep oracle of
// KeepOracle.h over arbitrary input:
// a failure aborts, like a crash. The counts printed at exit tell how much of the input the oracles actually
// compared.

#include "KeepOracle.h"
#include "ReportOracle.h"
#include "RoundTripOracle.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using tavrel_fuzz::RoundTrip;
using tavrel_fuzz::UTF8String;

// One counter per outcome, indexed by the enumerator itself. Unsettled is the last enumerator, so
// its value plus one is the size; an outcome added after it would be counted past the end.
unsigned long counts[RoundTrip::Unsettled + 1];
unsigned long keptCompared = 0;

// Registered with atexit, so an abort prints no counts. Inputs that do not read have a counter but
// are left out of the first sum: of 10 inputs with 4 unreadable, 1 skipped and 5 settled, it says
// 6 inputs read.
void report() {
    std::fprintf(
        stderr,
        "round trip: %lu inputs read, %lu compared, %lu skipped (multi-valued constructor attribute), "
        "%lu refused (a node readers would drop), %lu checked whole (a clean writer's report)\n",
        counts[RoundTrip::Skipped] + counts[RoundTrip::Settled] + counts[RoundTrip::Refused],
        counts[RoundTrip::Settled], counts[RoundTrip::Skipped], counts[RoundTrip::Refused], keptCompared);
}

// Called once failed() holds, so the default case stands for Unsettled alone; a new failure
// outcome needs its own case or it gets that message.
const char* failure(RoundTrip::Outcome outcome) {
    switch (outcome) {
    case RoundTrip::NotWritten:
        return "a tree read from a text cannot be written";
    case RoundTrip::NotReadBack:
        return "a written text does not read";
    case RoundTrip::NumberChanged:
        return "a number read back from W1 with other bits";
    default:
        return "W3 differs from W2";
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit(report);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input has no terminating zero, so its size goes along.
    const RoundTrip result = tavrel_fuzz::roundTrip(UTF8String(reinterpret_cast<const char*>(data), size));
    ++counts[result.outcome];
    if (result.failed()) {
        std::fprintf(stderr, "round trip: %s\n--- W1\n%s\n--- W2\n%s\n--- W3\n%s\n", failure(result.outcome),
                     result.w1.value(), result.w2.value(), result.w3.value());
        std::abort();
    }
    // Inputs that were skipped, refused or did not read still go on to the other two oracles.
    const tavrel_fuzz::report_oracle::Check check =
        tavrel_fuzz::checkReport(UTF8String(reinterpret_cast<const char*>(data), size));
    for (const std::string& part : check.uncovered)
        std::fprintf(stderr, "report: lost without a finding: %s\n", part.c_str());
    for (const std::string& finding : check.unfounded)
        std::fprintf(stderr, "report: nothing lost: %s\n", finding.c_str());
    // The abort waits until both lists are printed, so one crash shows every finding.
    if (!check.uncovered.empty() || !check.unfounded.empty()) std::abort();
    const tavrel_fuzz::keep_oracle::Check kept =
        tavrel_fuzz::keep_oracle::check(UTF8String(reinterpret_cast<const char*>(data), size));
    keptCompared += kept.compared;
    if (!kept.lost.empty()) {
        std::fprintf(stderr, "keep: a clean tree lost data through a save: %s\n", kept.lost.c_str());
        std::abort();
    }
    return 0;
}
