// SPDX-License-Identifier: MIT
// The documents for people say what the tool and the reader do: every synopsis line of the man page offers
// --no-color, which every mode takes, and the format description no longer calls the reader silent.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

TEST(Documentation, EverySynopsisLineOffersNoColor) {
    const std::string page = tavrel_test::readFile(TAVREL_SOURCE_DIR "/docs/man/tavrel-inspect.1");
    const std::size_t start = page.find(".SH SYNOPSIS"), end = page.find(".SH DESCRIPTION");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // One form per stretch between .br requests; the last, -h | --help | -V | --version, has no options.
    std::istringstream synopsis(page.substr(start, end - start));
    std::string line, form;
    int forms = 0;
    while (std::getline(synopsis, line)) {
        if (line != ".br") {
            form += line + "\n";
            continue;
        }
        ++forms;
        EXPECT_NE(form.find("\\-\\-no\\-color"), std::string::npos) << form;
        form.clear();
    }
    EXPECT_GE(forms, 5) << "the tree view, --json, --summary, --check and --diff";
}

TEST(Documentation, TheFormatSaysTheReaderReportsWhatItSkips) {
    const std::string format = tavrel_test::readFile(TAVREL_SOURCE_DIR "/docs/FORMAT.md");
    EXPECT_EQ(format.find("without a report"), std::string::npos);
    EXPECT_EQ(format.find("lenient and silent"), std::string::npos);
    EXPECT_NE(format.find("DocumentReport"), std::string::npos);
}
