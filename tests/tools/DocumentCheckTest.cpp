// SPDX-License-Identifier: MIT
// A checked text is read as the same bytes in a file: without every byte-order mark the library skips, so
// that what the check shows of the text (the excerpt under an error) is the library's text.

#include "DocumentCheck.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

using namespace tavrel_inspect;

TEST(DocumentCheck, ATextAfterByteOrderMarksChecksAsTheSameFile) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string broken = R"({"type":"design" "x"})";
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("tavrel-marked-check-" + std::to_string(::getpid()) + ".json");
    for (int marks = 1; marks <= 3; ++marks) {
        std::string text;
        for (int i = 0; i < marks; ++i) text += mark;
        text += broken;
        tavrel_test::writeFile(file.string(), text);
        const DocumentCheck fromFile = checkFile(file.string(), false, 0, false);
        const DocumentCheck fromText = checkText(text, file.string(), false);
        EXPECT_EQ(fromText.status, DocumentCheck::Status::Unreadable) << marks;
        EXPECT_EQ(fromText.errorText, fromFile.errorText) << marks;
        // The excerpt is the line the library read: no mark in it.
        EXPECT_EQ(fromText.errorText.find(mark), std::string::npos) << marks << ": " << fromText.errorText;
    }
    std::filesystem::remove(file);
}
