// SPDX-License-Identifier: MIT
// tavrel-inspect --html without a browser: what the page holds, what it may not, exit codes and -o. The
// page's behaviour is tested in Chromium by tests/browser.

#include "support/TestSupport.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

using tavrel_test::readFile;
using tavrel_test::TempDir;
using tavrel_test::writeFile;

const std::string fixtures = TAVREL_FIXTURES_DIR;

// Puts the word in single quotes, inside which a POSIX shell expands nothing. A quote in the word
// closes the quoted part, adds an escaped quote and opens a new part: it's becomes 'it'\''s'.
// Spaces, $ and an empty word thus reach the tool as exactly one argument.
std::string shellWord(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The tool's exit code, with its standard output and error in `out` and `err`.
int run(const std::vector<std::string>& arguments, std::string& out, std::string& err) {
    TempDir scratch;
    std::string command = shellWord(TAVREL_INSPECT);
    for (const std::string& argument : arguments) command += " " + shellWord(argument);
    // Only the file names are quoted. The redirection signs stay bare, as the shell must act on
    // them.
    command += " >" + shellWord(scratch.file("out")) + " 2>" + shellWord(scratch.file("err"));
    const int status = std::system(command.c_str());
    // Both files are read while scratch is still in scope, so the caller gets their contents and
    // never sees the paths.
    out = readFile(scratch.file("out"));
    err = readFile(scratch.file("err"));
    // std::system gives a wait status, not an exit code, so it has to be unpacked: an exit with 1
    // does not come back as 1. A status that is no normal exit becomes -1, which equals none of
    // the codes 0, 1 and 2 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Counts the occurrences of part without regard to case in text. Only text is lowered, so part
// must be given in lower case or it finds nothing. HTML tag names ignore case, so "</SCRIPT" has
// to count as well.
std::size_t count(const std::string& text, const std::string& part) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::size_t n = 0;
    // The search goes on one character after each match, not after its end, so overlapping matches
    // all count: "aa" occurs twice in "aaa".
    for (std::size_t at = lower.find(part); at != std::string::npos; at = lower.find(part, at + 1)) ++n;
    return n;
}

// Walks the text one sequence at a time: the lead byte gives the length, and each byte after it
// must have the form 10xxxxxx. An empty text is valid.
bool validUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // 0 marks a byte that cannot start a sequence: a continuation (0x80 to 0xBF), 0xC0 and
        // 0xC1, which could only start overlong forms, and 0xF5 upwards. A raw 0x80 or 0xC0 from
        // the test's odd text would therefore be rejected here.
        const std::size_t size = lead < 0x80                    ? 1
                                 : lead >= 0xC2 && lead <= 0xDF ? 2
                                 : lead >= 0xE0 && lead <= 0xEF ? 3
                                 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                : 0;
        // The length test also keeps the loop below within the text: a lead byte 0xE2 with one
        // byte after it needs 3 bytes, has 2, and fails.
        if (size == 0 || i + size > text.size()) return false;
        for (std::size_t k = 1; k < size; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += size;
    }
    return true;
}

// Puts the same markup wherever a document can carry text here (names, a status, property names
// and values, a message's code and text) and makes the page in the three modes. The page is then
// searched as plain bytes, since a browser ends a script element at the first "</script" whatever
// the JSON around it means.
TEST(HtmlPageTest, HostileTextsCannotLeaveTheirScriptElementAndThePageLoadsNothing) {
    TempDir scratch;
    const std::string source = scratch.file("hostile.json");
    const std::string payload = "</script><script>window.hacked=1</script><!--<img src=x onerror=alert(1)>";
    // Also U+2028 and U+2029, and bytes that are not UTF-8 (a lone continuation, an overlong "<").
    const std::string odd = "\xE2\x80\xA8\xE2\x80\xA9 \x80 \xC0\xBC/script\xC0\xBE";
    // The texts are joined into the JSON unescaped. That works because neither payload nor odd
    // contains a double quote or a backslash; a new payload with one would break the document
    // instead of testing the page.
    writeFile(source, "{\"type\":\"design\",\"name\":\"" + payload + "\",\"status\":\"" + odd +
                          "\",\"properties\":{\"" + payload + "\":{\"" + payload + "\":[\"" + payload +
                          "\"]}},\"messages\":[{\"type\":\"error\",\"code\":\"" + payload +
                          "\",\"message\":\"" + payload +
                          "\"}],\"children\":[{\"type\":\"folder\",\"name\":\"" + payload + odd +
                          "\"},{\"type\":\"design\",\"name\":\"" + payload + "\"}]}");
    for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{
             {"--html", source},
             {"--html", "--check", "--strict", source},
             {"--html", "--diff", fixtures + "/tool-diff/base.json", source}}) {
        std::string page, err;
        // The exit code is left out on purpose of the checks here, as it differs by mode; the next
        // test covers it.
        run(mode, page, err);
        ASSERT_EQ(err.find("error"), std::string::npos) << err;
        // The page's own three script elements end; nothing of the document ends or opens one.
        EXPECT_EQ(count(page, "</script"), 3u) << mode[1];
        // "</script" does not contain "<script", so this counts opening tags alone and the check
        // above closing ones.
        EXPECT_EQ(count(page, "<script"), 3u) << mode[1];
        EXPECT_EQ(count(page, "<img"), 0u) << mode[1];
        EXPECT_EQ(count(page, "<!--"), 0u) << mode[1];
        EXPECT_EQ(page.find("\xE2\x80\xA8"), std::string::npos) << mode[1];
        EXPECT_TRUE(validUtf8(page)) << mode[1];
        // Shows that the payload did reach the page, with its angle brackets as JSON escapes.
        // Without this, a page that dropped the document's texts would pass the counts above.
        EXPECT_NE(page.find("\\u003c/script\\u003e\\u003cscript\\u003ewindow.hacked=1"), std::string::npos);
        EXPECT_NE(page.find("\xEF\xBF\xBD"), std::string::npos) << mode[1]; // the bytes, replaced
        // Nothing to fetch, and a policy that forbids fetching and inline code other than the page's own.
        EXPECT_NE(page.find("content=\"default-src 'none'; script-src 'sha256-"), std::string::npos);
        EXPECT_EQ(page.find("unsafe-inline"), std::string::npos);
        // The counts are unsigned, so a sum of 0 means that each of them is 0.
        EXPECT_EQ(count(page, "http:") + count(page, "https:") + count(page, "href="), 0u) << mode[1];
    }
}

// The table fixes the exit codes: 0 for a page with nothing to report, 1 when the check has
// findings or the diff has changes, 2 when the arguments, the input or the output file are
// refused. After it, the same page is made once to standard output and once to a file.
TEST(HtmlPageTest, ExitCodesFollowTheModeAndOutputGoesToStandardOutputOrToOut) {
    TempDir scratch;
    const std::string document = fixtures + "/worked-example-pretty-printed.json";
    const std::string dropped = fixtures + "/tool-output/every-dropped-part.json";
    const std::string base = fixtures + "/tool-diff/base.json",
                      changed = fixtures + "/tool-diff/each-change.json";
    // Each case needs at least two arguments, because the failure message below prints
    // arguments[1].
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        const char* error; // a part of standard error; "" when there is none
    } cases[] = {
        {{"--html", document}, 0, ""},
        {{"--html", "--check", document}, 0, ""},
        {{"--html", "--check", dropped}, 1, ""},
        {{"--html", "--diff", base, base}, 0, ""},
        {{"--html", "--diff", base, changed}, 1, ""},
        {{"-o", scratch.file("x.html"), document}, 2, "-o goes with --html"},
        {{"--html", "--json", document}, 2, "--html goes with"},
        {{"--html", "--summary", document}, 2, "--html goes with"},
        {{"--html", "--depth", "2", document}, 2, "--html goes with"},
        {{"--html", "-o"}, 2, "-o needs a file name"},
        {{"--html", "-o", scratch.file("missing/x.html"), document}, 2, "cannot write"},
        {{"--html", fixtures + "/tool-output/not-json-at-line-3-column-20.json"}, 2, "not JSON"},
    };
    for (const auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(run(c.arguments, out, err), c.exitCode) << c.arguments[1] << " " << err;
        // An empty error text is the stricter case: standard error must then be empty, where
        // otherwise it need only contain the given part.
        if (*c.error)
            EXPECT_NE(err.find(c.error), std::string::npos) << err;
        else
            EXPECT_EQ(err, "");
    }
    std::string out, err, same;
    ASSERT_EQ(run({"--html", document}, out, err), 0);
    ASSERT_EQ(run({"--html", "--output=" + scratch.file("page.html"), document}, same, err), 0);
    EXPECT_EQ(same, "");
    // The two runs must agree byte for byte, so the page may hold nothing that changes from run to
    // run, such as the time, or the name of the output file.
    EXPECT_EQ(readFile(scratch.file("page.html")), out);
    // rfind from position 0 can match only at the very start, so this tests the beginning of the
    // page.
    EXPECT_EQ(out.rfind("<!DOCTYPE html>", 0), 0u);
}

} // namespace

namespace {

// The page's data: the JSON text of its script element "tavrel-data".
std::unique_ptr<cJSON, void (*)(cJSON*)> pageData(const std::string& page) {
    // The tag is matched literally, with its attributes in this order. If the page writes it
    // differently, this and scriptText must both follow.
    const std::string start = "<script type=\"application/json\" id=\"tavrel-data\">";
    const std::size_t from = page.find(start) + start.size();
    // The first "</script>" ends the data, which holds because the page writes the angle brackets
    // of document texts as escapes.
    const std::string text = page.substr(from, page.find("</script>", from) - from);
    // Text that is not JSON gives a null pointer, so callers test the result first. The result
    // owns the whole tree; items looked up in it are borrowed.
    return {cJSON_Parse(text.c_str()), cJSON_Delete};
}

} // namespace

// A node made from a member of a "children" object has a path without an index: its findings and
// changes still go to it, not to its parent.
TEST(HtmlPageTest, FindingsAndChangesGoToTheNodeTheyAreAbout) {
    // Nodes are numbered in document order from 0: the design is 0, X is 1 and Y is 2. X carries
    // the member that the check reports, and Y the one property value that differs between the two
    // files.
    TempDir scratch;
    const std::string a = R"({"type":"design","children":{"x":{"type":"folder","name":"X","meta":{}},
        "y":{"type":"folder","name":"Y","properties":{"s":{"k":1}}}}})";
    std::string b = a;
    b.replace(b.find("\"k\":1"), 5, "\"k\":2");
    writeFile(scratch.file("a.json"), a);
    writeFile(scratch.file("b.json"), b);
    std::string out, err;
    ASSERT_EQ(run({"--html", "--check", scratch.file("a.json")}, out, err), 1) << err;
    auto data = pageData(out);
    ASSERT_TRUE(data);
    const cJSON* finding = cJSON_GetArrayItem(cJSON_GetObjectItem(data.get(), "findings"), 0);
    ASSERT_TRUE(finding);
    // The path comes as its node's, given once, and the rest.
    const cJSON* base = cJSON_GetArrayItem(cJSON_GetObjectItem(data.get(), "findingBases"),
                                           cJSON_GetObjectItem(finding, "b")->valueint);
    ASSERT_TRUE(base);
    // Only the joined path is compared, so the test does not fix where the path is split between
    // base and rest.
    EXPECT_EQ(std::string(base->valuestring) + cJSON_GetObjectItem(finding, "p")->valuestring,
              "children.x.meta");
    EXPECT_EQ(cJSON_GetObjectItem(finding, "n")->valueint, 1) << "the node X, after the design";

    ASSERT_EQ(run({"--html", "--diff", scratch.file("a.json"), scratch.file("b.json")}, out, err), 1) << err;
    // The assignment frees the tree of the first page, so finding and base must not be used from
    // here on.
    data = pageData(out);
    ASSERT_TRUE(data);
    const cJSON* change = cJSON_GetArrayItem(cJSON_GetObjectItem(data.get(), "changes"), 0);
    ASSERT_TRUE(change);
    EXPECT_EQ(cJSON_GetObjectItem(change, "n")->valueint, 2) << "the node Y";
    // The path is relative to the changed node: it starts at properties and has no "children.y"
    // before it.
    EXPECT_STREQ(cJSON_GetObjectItem(change, "p")->valuestring, "properties.s.k");
}

namespace {

using Json = std::unique_ptr<cJSON, void (*)(cJSON*)>;

// The text of the page's script element `id`.
std::string scriptText(const std::string& page, const std::string& id) {
    const std::string start = "<script type=\"application/json\" id=\"" + id + "\">";
    const std::size_t from = page.find(start) + start.size();
    return page.substr(from, page.find("</script>", from) - from);
}

// Sorted, so that the order of fields does not matter when two lists are compared. A null object
// gives no names, so a kind absent from the description fails for any record that has fields. An
// array must not be passed: its items have no name to copy.
std::vector<std::string> keysOf(const cJSON* object) {
    std::vector<std::string> keys;
    for (const cJSON* item = object ? object->child : nullptr; item; item = item->next)
        keys.push_back(item->string);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Checks that `record` has exactly the fields tools/html/records.json gives `kind`, and counts it.
void expectRecord(const cJSON* description, const char* kind, const cJSON* record,
                  std::vector<std::string>& met) {
    ASSERT_TRUE(cJSON_IsObject(record)) << kind;
    // Compares names only, not values or their types. The kind is looked up with case, which plain
    // cJSON_GetObjectItem would ignore.
    EXPECT_EQ(keysOf(record), keysOf(cJSON_GetObjectItemCaseSensitive(description, kind))) << kind;
    met.push_back(kind);
}

// An empty list passes and adds nothing to met; a missing one fails. Each mode's page must
// therefore have all the lists, even those it leaves empty.
void expectEach(const cJSON* description, const char* kind, const cJSON* list,
                std::vector<std::string>& met) {
    ASSERT_TRUE(cJSON_IsArray(list)) << kind;
    for (const cJSON* record = list->child; record; record = record->next)
        expectRecord(description, kind, record, met);
}

} // namespace

// Every record of the page's data, in every mode, has the fields its one description names, no more and no
// fewer, and every record the description names occurs: the description is the page's data as made.
TEST(HtmlPageTest, ThePagesRecordsAreTheOnesTheirDescriptionNames) {
    const Json description(cJSON_Parse(readFile(TAVREL_SOURCE_DIR "/tools/html/records.json").c_str()),
                           cJSON_Delete);
    ASSERT_TRUE(description);
    const std::string diff = fixtures + "/tool-diff/";
    // Collects the kinds seen over all modes, with repeats, since no single mode has to produce
    // every kind.
    std::vector<std::string> met;
    // The diff runs both ways round, so that what one run sees as added the other sees as removed.
    for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{
             {"--html", fixtures + "/html/five-levels.json"},
             {"--html", "--check", "--strict", fixtures + "/tool-output/every-dropped-part.json"},
             {"--html", "--diff", diff + "base.json", diff + "each-change.json"},
             {"--html", "--diff", diff + "each-change.json", diff + "base.json"}}) {
        SCOPED_TRACE(mode.back());
        std::string page, err;
        run(mode, page, err);
        const Json data(cJSON_Parse(scriptText(page, "tavrel-data").c_str()), cJSON_Delete);
        ASSERT_TRUE(data);
        const cJSON* d = data.get();
        expectRecord(description.get(), "page", d, met);
        const cJSON* words = cJSON_GetObjectItem(d, "words");
        expectRecord(description.get(), "words", words, met);
        expectEach(description.get(), "changeKind", cJSON_GetObjectItem(words, "changeKinds"), met);
        expectEach(description.get(), "fact", cJSON_GetObjectItem(d, "facts"), met);
        expectEach(description.get(), "messageType", cJSON_GetObjectItem(d, "messageTypes"), met);
        expectRecord(description.get(), "counts", cJSON_GetObjectItem(d, "counts"), met);
        expectEach(description.get(), "finding", cJSON_GetObjectItem(d, "findings"), met);
        expectEach(description.get(), "change", cJSON_GetObjectItem(d, "changes"), met);
        expectEach(description.get(), "removed", cJSON_GetObjectItem(d, "removed"), met);
        const std::string details = scriptText(page, "tavrel-details");
        std::size_t lines = 0;
        // Steps from newline to newline, and the count is raised in the loop's step, so that the
        // continue below still counts its line. Two records with an empty line between them, each
        // line ended by a newline, give 3 lines, of which 2 are parsed.
        for (std::size_t at = 0, end; (end = details.find('\n', at)) != std::string::npos;
             at = end + 1, ++lines) {
            if (end == at) continue;
            const Json line(cJSON_Parse(details.substr(at, end - at).c_str()), cJSON_Delete);
            expectRecord(description.get(), "details", line.get(), met);
            // The columns are parallel arrays: with 3 entries in "s", each of the others must have
            // 3 too, or entries of different properties would be read together.
            const int properties = cJSON_GetArraySize(cJSON_GetObjectItem(line.get(), "s"));
            for (const char* column : {"i", "t", "v"})
                EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(line.get(), column)), properties)
                    << "a property column of another length: " << column;
            expectEach(description.get(), "message", cJSON_GetObjectItem(line.get(), "m"), met);
        }
        EXPECT_EQ(lines, static_cast<std::size_t>(cJSON_GetArraySize(cJSON_GetObjectItem(d, "kind"))))
            << "a line per node";
    }
    // Closes the gap left by empty lists: a kind that is described but was met in no mode fails
    // here, by name.
    for (const cJSON* kind = description->child; kind; kind = kind->next)
        EXPECT_NE(std::find(met.begin(), met.end(), kind->string), met.end())
            << kind->string << " never made";
}
