// SPDX-License-Identifier: MIT
// tavrel-inspect --check over many documents, run as a separate process in a folder of generated good and
// broken documents: what it takes, the order and form of its results (text, JSON, SARIF, JUnit XML), its
// exit status, and the same results whatever the number of jobs.

#include "support/TestSupport.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using tavrel_test::readFile;
using tavrel_test::TempDir;
using tavrel_test::writeFile;

// Starts the tool as a child process with files for its three standard streams, and judges its
// exit status, output and error text. A test fills a temporary folder, often through Folder,
// passes arguments to runIn and gets a ToolRun back; JSON and SARIF are then parsed with cJSON and
// held by Json, while plain text and JUnit XML are compared or searched as strings. The expected
// counts rest on the texts clean, lossy and broken and on what Folder writes, so a change there
// moves numbers in many tests. The statuses expected are 0 for clean, 1 for findings, 2 for
// unreadable documents or wrong use.
struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs the tool in `folder`, so that the paths it prints are the relative ones given; `input` feeds stdin.
ToolRun runIn(const std::string& folder, const std::vector<std::string>& arguments,
              const std::string& input = "", rlim_t addressSpace = 0) {
    // A folder apart from the one under test, so that the captured streams are not among the files
    // the tool walks.
    TempDir scratch;
    const std::string outPath = scratch.file("out"), errPath = scratch.file("err"),
                      inPath = scratch.file("in");
    // Written even when empty: the tool then meets the end of its input at once instead of the
    // test's own standard input.
    writeFile(inPath, input);
    std::vector<std::string> words{TAVREL_INSPECT};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into the strings in words, which must not change from here until execv.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    // The child leaves by execv or _exit alone: returning would run destructors such as that of
    // scratch, which removes the folder the parent still needs, and exit would flush buffers
    // copied from the parent.
    if (child == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The files take the places 0, 1 and 2 of the standard streams. A failed setup ends with
        // 127, which no test expects, so it shows up as a wrong exit status.
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(folder.c_str()) != 0)
            _exit(127);
        // Set in the child so that the test process keeps its own limit; it stays in force across
        // execv. Zero means no limit.
        if (addressSpace) {
            const rlimit limit{addressSpace, addressSpace};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        }
        // Returns only on failure. It runs after chdir and does not search PATH, so a relative
        // TAVREL_INSPECT would be looked up from the folder under test.
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait; without the retry, status would still be 0 and pass for a
    // clean exit.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ToolRun run;
    // A tool killed by a signal gets 128 plus the signal's number, as in a shell: signal 11 gives
    // 139, which cannot be taken for the tool's own 0, 1 or 2.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

struct JsonDeleter {
    // Frees the whole tree, so pointers fetched from it are good for as long as the Json that owns
    // it lives.
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// A missing or wrongly typed member gives "(none)", and so does a null object, which lets the
// tests chain lookups without testing each step; the comparison at the end fails instead.
std::string stringOf(const cJSON* object, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsString(item) ? item->valuestring : "(none)";
}

// The same for numbers: -1 means missing, as the counts and positions compared here are 0 or more.
double numberOf(const cJSON* object, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsNumber(item) ? item->valuedouble : -1;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

const std::string clean = R"({"type":"design","name":"Clean","children":[{"type":"folder","name":"F"}]})";
// Two reader's findings: an object value, and a string among numbers.
const std::string lossy =
    R"({"type":"design","name":"Lossy","meta":{"x":1},"children":[{"type":"folder","name":"F",)"
    R"("properties":{"custom":{"x":[1,"a"]}}}]})";
// Not JSON on line 2, column 10.
const std::string broken = "{\"type\":\"design\",\n\"name\": \"B\" \"x\"}";

// docs/ holds two clean documents, one with findings, one that is not JSON and one that is not an object
// (one level down), and files that *.json does not take.
struct Folder {
    TempDir dir;
    Folder() {
        std::filesystem::create_directories(dir.path() / "docs" / "nested");
        writeFile(file("docs/a-clean.json"), clean);
        writeFile(file("docs/b-lossy.json"), lossy);
        writeFile(file("docs/c-broken.json"), broken);
        writeFile(file("docs/nested/d-clean.json"), clean);
        // Valid JSON that is not an object: an error of another kind than that of broken, and one
        // with no line or column.
        writeFile(file("docs/nested/e-array.json"), "[1, 2]");
        writeFile(file("docs/notes.txt"), "not a document");
        // Holds the broken text: if the default glob took it, the unreadable count would be 3, not
        // 2.
        writeFile(file("docs/.hidden.json"), broken);
    }
    std::string file(const std::string& name) const { return dir.file(name); }
    std::string path() const { return dir.path().string(); }
};

TEST(BatchCheckTest, AFolderIsCheckedInNameOrderWithASummary) {
    const Folder folder;
    const ToolRun run = runIn(folder.path(), {"--check", "docs"});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    // The counts go by document, the reasons by finding: b-lossy.json is one document with
    // findings, but its two findings appear under two reasons. The unreadable documents have no
    // lines of their own here; they are named on standard error.
    EXPECT_EQ(run.out, "docs/b-lossy.json: meta: dropped: an object value: {\"x\":1}\n"
                       "docs/b-lossy.json: children[0].properties.custom.x[1]: changed: was \"a\", now 0\n"
                       "5 documents checked: 2 clean, 1 with findings, 2 unreadable\n"
                       "findings by reason: element-replaced 1, object-value 1\n"
                       "unreadable by error: not-an-object 1, not-json 1\n");
    EXPECT_NE(run.err.find("tavrel-inspect: docs/c-broken.json:2:13: not JSON"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("docs/nested/e-array.json: not a design document"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\r'), std::string::npos)
        << "no progress line when standard error is not a terminal";

    // The exit status says the worst that was found; --glob chooses the names taken from folders.
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    for (const Case& c : std::vector<Case>{
             {{"--check", "docs/a-clean.json", "docs/nested/d-clean.json"}, 0},
             {{"--check", "docs/a-clean.json", "docs/b-lossy.json"}, 1},
             {{"--check", "--glob", "d-*", "docs"}, 0},
             {{"--check", "--glob=*.txt", "docs"}, 2},
             {{"--check", "--glob", ".*", "docs"}, 2},
             {{"--check", "-j", "1", "docs/a-clean.json"}, 0},
         }) {
        SCOPED_TRACE(c.arguments.back() + " " + c.arguments[1]);
        EXPECT_EQ(runIn(folder.path(), c.arguments).exitCode, c.exitCode);
    }
}

// Many documents, some slow, some quick, through any number of workers: the same results in the same order.
TEST(BatchCheckTest, TheResultsAreTheSameWhateverTheNumberOfJobs) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "many");
    for (int i = 0; i < 240; ++i) {
        char name[32];
        // Three digits make the order of names the order of i; without the zeros 10.json would
        // come before 2.json.
        std::snprintf(name, sizeof name, "many/%03d.json", i);
        std::string children;
        // 0 to 240 folders, so that documents take unequal time and workers can finish out of
        // turn.
        for (int c = 0; c < (i % 7) * 40; ++c)
            children += std::string(c ? "," : "") + R"({"type":"folder","name":"C"})";
        // The test for 11 comes first: 55 is a multiple of both and counts as broken, not as
        // lossy.
        const std::string document = i % 11 == 0 ? broken
                                     : i % 5 == 0
                                         ? lossy
                                         : R"({"type":"design","name":"D","children":[)" + children + "]}";
        writeFile(dir.file(name), document);
    }
    const ToolRun one =
        runIn(dir.path().string(), {"--check", "--strict", "--format", "json", "-j", "1", "many"});
    EXPECT_EQ(one.exitCode, 2);
    for (const char* jobs : {"3", "8"}) {
        const ToolRun parallel =
            runIn(dir.path().string(), {"--check", "--strict", "--format", "json", "-j", jobs, "many"});
        EXPECT_EQ(parallel.exitCode, 2) << jobs;
        // Byte for byte, so the numbers below need checking for one run only.
        EXPECT_EQ(parallel.out, one.out) << jobs;
        EXPECT_EQ(parallel.err, "") << jobs;
    }
    const Json results(cJSON_Parse(one.out.c_str()));
    ASSERT_TRUE(results);
    const cJSON* summary = cJSON_GetObjectItem(results.get(), "summary");
    EXPECT_EQ(numberOf(summary, "documents"), 240);
    EXPECT_EQ(numberOf(summary, "unreadable"), 22);
    // Documents, not findings: 48 multiples of 5 less the 5 that are multiples of 55. The lossy
    // text has two findings, but its document counts once.
    EXPECT_EQ(numberOf(summary, "findings"), 43); // multiples of 5 but not of 11
}

TEST(BatchCheckTest, JsonResultsHoldEachDocumentsStatusErrorAndFindings) {
    const Folder folder;
    const ToolRun run = runIn(folder.path(), {"--check", "--format", "json", "docs"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "") << "the results say what went wrong";
    const Json results(cJSON_Parse(run.out.c_str()));
    ASSERT_TRUE(results) << run.out;
    EXPECT_EQ(stringOf(results.get(), "tool"), "tavrel-inspect");
    EXPECT_TRUE(cJSON_IsFalse(cJSON_GetObjectItem(results.get(), "strict")));
    const cJSON* documents = cJSON_GetObjectItem(results.get(), "documents");
    ASSERT_EQ(cJSON_GetArraySize(documents), 5);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"docs/a-clean.json", "clean"},
        {"docs/b-lossy.json", "findings"},
        {"docs/c-broken.json", "unreadable"},
        {"docs/nested/d-clean.json", "clean"},
        {"docs/nested/e-array.json", "unreadable"}};
    for (int i = 0; i < 5; ++i) {
        const cJSON* document = cJSON_GetArrayItem(documents, i);
        EXPECT_EQ(stringOf(document, "path"), expected[i].first);
        EXPECT_EQ(stringOf(document, "status"), expected[i].second);
        // Status and error must agree both ways: an error where the document is unreadable, and
        // none elsewhere.
        EXPECT_EQ(cJSON_GetObjectItem(document, "error") != nullptr, expected[i].second == "unreadable");
    }
    const cJSON* error = cJSON_GetObjectItem(cJSON_GetArrayItem(documents, 2), "error");
    EXPECT_EQ(stringOf(error, "code"), "not-json");
    // rfind from position 0 tests the start of the string: nothing, such as a path, comes before
    // these words.
    EXPECT_EQ(stringOf(error, "message").rfind("not JSON: ", 0), 0u) << "no file name in the message";
    EXPECT_EQ(numberOf(error, "line"), 2);
    EXPECT_EQ(numberOf(error, "column"), 13);
    const cJSON* arrayError = cJSON_GetObjectItem(cJSON_GetArrayItem(documents, 4), "error");
    EXPECT_EQ(stringOf(arrayError, "code"), "not-an-object");
    EXPECT_FALSE(cJSON_HasObjectItem(arrayError, "line")) << "no position where none is known";
    const cJSON* findings = cJSON_GetObjectItem(cJSON_GetArrayItem(documents, 1), "findings");
    ASSERT_EQ(cJSON_GetArraySize(findings), 2);
    EXPECT_EQ(stringOf(cJSON_GetArrayItem(findings, 0), "reason"), "object-value");
    EXPECT_EQ(stringOf(cJSON_GetArrayItem(findings, 0), "path"), "meta");
    EXPECT_EQ(stringOf(cJSON_GetArrayItem(findings, 1), "reason"), "element-replaced");
    // The path has a member of its own, so the text starts after it; the plain text output joins
    // the two.
    EXPECT_EQ(stringOf(cJSON_GetArrayItem(findings, 1), "text"), "changed: was \"a\", now 0");
    const cJSON* summary = cJSON_GetObjectItem(results.get(), "summary");
    EXPECT_EQ(numberOf(summary, "documents"), 5);
    EXPECT_EQ(numberOf(summary, "clean"), 2);
    EXPECT_EQ(numberOf(summary, "findings"), 1);
    EXPECT_EQ(numberOf(summary, "unreadable"), 2);
    EXPECT_EQ(numberOf(cJSON_GetObjectItem(summary, "byReason"), "object-value"), 1);
    EXPECT_EQ(numberOf(cJSON_GetObjectItem(summary, "byError"), "not-json"), 1);

    // One document as data; --strict adds the writer's findings, named by the input's numbering.
    writeFile(folder.file("bytes.json"), "{\"type\":\"design\",\"name\":\"\xff\"}");
    // The byte FF cannot occur in UTF-8. The reader still takes the document, so this is a finding
    // and a status of 1, not an unreadable document.
    const ToolRun strict = runIn(folder.path(), {"--check", "--strict", "--format=json", "bytes.json"});
    EXPECT_EQ(strict.exitCode, 1);
    const Json strictResults(cJSON_Parse(strict.out.c_str()));
    ASSERT_TRUE(strictResults) << strict.out;
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(strictResults.get(), "strict")));
    const cJSON* lost = cJSON_GetArrayItem(
        cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(strictResults.get(), "documents"), 0),
                            "findings"),
        0);
    EXPECT_EQ(stringOf(lost, "reason"), "invalid-utf8");
    EXPECT_EQ(stringOf(lost, "path"), "name");
}

// What the SARIF 2.1.0 schema requires of each object written, and what code hosts read to show a result
// at its file and line: the rule it names, its level, message and location.
TEST(BatchCheckTest, SarifLogHasWhatTheSchemaRequiresAndCodeHostsRead) {
    const Folder folder;
    // A second copy of lossy under a name with a space and a two-byte letter: it tests the
    // encoding of paths and doubles the counts of its two rules.
    writeFile(folder.file("docs/with space \xC3\xA9.json"), lossy);
    const ToolRun run = runIn(folder.path(), {"--check", "--format", "sarif", "docs"});
    EXPECT_EQ(run.exitCode, 2);
    const Json log(cJSON_Parse(run.out.c_str()));
    ASSERT_TRUE(log) << run.out;
    EXPECT_EQ(stringOf(log.get(), "version"), "2.1.0");
    EXPECT_NE(stringOf(log.get(), "$schema").find("sarif-schema-2.1.0.json"), std::string::npos);
    const cJSON* runs = cJSON_GetObjectItem(log.get(), "runs");
    ASSERT_EQ(cJSON_GetArraySize(runs), 1);
    const cJSON* sarifRun = cJSON_GetArrayItem(runs, 0);
    const cJSON* driver = cJSON_GetObjectItem(cJSON_GetObjectItem(sarifRun, "tool"), "driver");
    EXPECT_EQ(stringOf(driver, "name"), "tavrel-inspect");
    const cJSON* rules = cJSON_GetObjectItem(driver, "rules");
    std::vector<std::string> ruleIds;
    const cJSON* rule = nullptr;
    // ruleIds keeps the order of the log, since ruleIndex in a result is a position in that array.
    cJSON_ArrayForEach(rule, rules) {
        ruleIds.push_back(stringOf(rule, "id"));
        // Compared with stringOf's answer for a missing text.
        EXPECT_NE(stringOf(cJSON_GetObjectItem(rule, "shortDescription"), "text"), "(none)")
            << ruleIds.back();
    }
    EXPECT_EQ(std::set<std::string>(ruleIds.begin(), ruleIds.end()).size(), ruleIds.size())
        << "one rule each";
    const std::set<std::string> levels = {"none", "note", "warning", "error"};
    std::map<std::string, int> byRule;
    std::set<std::string> uris;
    bool positioned = false;
    const cJSON* result = nullptr;
    cJSON_ArrayForEach(result, cJSON_GetObjectItem(sarifRun, "results")) {
        const std::string id = stringOf(result, "ruleId");
        ++byRule[id];
        const int index = static_cast<int>(numberOf(result, "ruleIndex"));
        // Must stop here on failure, as the index is used on the next line. A result without
        // ruleIndex gives -1 and fails too.
        ASSERT_TRUE(index >= 0 && index < static_cast<int>(ruleIds.size())) << id;
        EXPECT_EQ(ruleIds[static_cast<std::size_t>(index)], id);
        EXPECT_EQ(levels.count(stringOf(result, "level")), 1u);
        EXPECT_FALSE(stringOf(cJSON_GetObjectItem(result, "message"), "text").empty());
        const cJSON* locations = cJSON_GetObjectItem(result, "locations");
        ASSERT_EQ(cJSON_GetArraySize(locations), 1);
        const cJSON* physical = cJSON_GetObjectItem(cJSON_GetArrayItem(locations, 0), "physicalLocation");
        const std::string uri = stringOf(cJSON_GetObjectItem(physical, "artifactLocation"), "uri");
        uris.insert(uri);
        EXPECT_EQ(uri.find_first_of(" \"<>\\^`{|}"), std::string::npos) << "a URI reference: " << uri;
        // An unreadable document may have no known place, like docs/nested/e-array.json, so a
        // region is optional; where there is one, both numbers count from 1, and a missing number
        // gives -1 and fails.
        if (const cJSON* region = cJSON_GetObjectItem(physical, "region")) {
            EXPECT_GE(numberOf(region, "startLine"), 1);
            EXPECT_GE(numberOf(region, "startColumn"), 1);
            // Collected over the loop, as the one result that matters may be anywhere in the list.
            positioned = positioned || (uri == "docs/c-broken.json" && numberOf(region, "startLine") == 2 &&
                                        numberOf(region, "startColumn") == 13);
        }
    }
    EXPECT_TRUE(positioned) << "the document that is not JSON is shown at its line and column";
    EXPECT_EQ(byRule["object-value"], 2);
    EXPECT_EQ(byRule["element-replaced"], 2);
    EXPECT_EQ(byRule["not-json"], 1);
    EXPECT_EQ(byRule["not-an-object"], 1);
    // The space becomes %20, and the letter's two bytes C3 and A9 are encoded one by one.
    EXPECT_EQ(uris.count("docs/with%20space%20%C3%A9.json"), 1u);
    EXPECT_EQ(uris.count("docs/a-clean.json"), 0u) << "a clean document has no result";
}

// Code hosts show a result at its line: each finding's member at its key, each element at its value,
// counted as the library counts a parse error's place (columns in UTF-8 characters), in a text of many
// lines and in one long line as the writer writes it.
TEST(BatchCheckTest, SarifShowsEachFindingAtItsLineAndColumn) {
    TempDir dir;
    const std::string padding = R"("pad":")" + std::string(9000, 'p') + R"(",)";
    const std::vector<std::string> texts = {
        "{\"type\":\"design\",\n \"name\":\"D\u00e9\xE2\x82\xAC\", \"meta\": {\"x\":1},\n"
        " \"children\":[{\"type\":\"folder\",\"name\":\"F\",\"properties\":{\"custom\":{\"x\":[1,\"a\"]}}},\n"
        "  {\"type\":\"chair\"}],\"st\\u0061tus\":\"a\",\"status\":\"b\"}",
        R"({"type":"design","name":"D",)" + padding +
            R"("meta":{"x":1},"children":[{"type":"folder","name":"F",)"
            R"("properties":{"custom":{"x":[1,"a"]}}},{"type":"chair"}],"status":"a","status":"b"})"};
    for (const std::string& text : texts) {
        writeFile(dir.file("d.json"), text);
        const ToolRun run = runIn(dir.path().string(), {"--check", "--format", "sarif", "d.json"});
        ASSERT_EQ(run.exitCode, 1) << run.err;
        // Where each part starts, found in the text by what is there.
        const auto place = [&text](const std::string& marker, std::size_t from = 0) {
            const std::size_t offset = text.find(marker, from);
            std::size_t lineStart = text.rfind('\n', offset);
            lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
            std::size_t column = 1;
            // Bytes of the form 10xxxxxx continue a character and add no column: the euro sign, E2
            // 82 AC, adds one. In the first text "meta" thus stands at column 16, not at 19 as a
            // count of bytes would give.
            for (std::size_t i = lineStart; i < offset; ++i)
                column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
            return std::make_pair(1 + count(text.substr(0, offset), "\n"), column);
        };
        // The markers occur first at the wanted place: "a" with the closing bracket is the array
        // element, not a status. The first text spells its first status with an escaped letter,
        // which is still the same key, so the finding belongs at that first member.
        const std::map<std::string, std::pair<std::size_t, std::size_t>> expected = {
            {"object-value", place("\"meta\"")},
            {"element-replaced", place("\"a\"]")},
            {"unknown-node-kind", place("{\"type\":\"chair\"}")},
            {"value-replaced",
             place("\"st", text.find("\"pad\"") == std::string::npos ? 0 : text.find("\"children\""))}};
        const Json log(cJSON_Parse(run.out.c_str()));
        ASSERT_TRUE(log);
        std::size_t seen = 0;
        const cJSON* result = nullptr;
        cJSON_ArrayForEach(
            result,
            cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(log.get(), "runs"), 0), "results")) {
            const std::string rule = stringOf(result, "ruleId");
            SCOPED_TRACE(rule);
            const cJSON* region = cJSON_GetObjectItem(
                cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(result, "locations"), 0),
                                    "physicalLocation"),
                "region");
            ASSERT_TRUE(region);
            ASSERT_EQ(expected.count(rule), 1u);
            EXPECT_EQ(numberOf(region, "startLine"), expected.at(rule).first);
            EXPECT_EQ(numberOf(region, "startColumn"), expected.at(rule).second);
            ++seen;
        }
        // Without this, an empty list of results would pass, as the loop would not run.
        EXPECT_EQ(seen, expected.size());
    }
}

TEST(BatchCheckTest, JunitHasACasePerDocumentAndAFailurePerFinding) {
    const Folder folder;
    // A sixth document, with markup characters in its name and the two findings of lossy.
    writeFile(folder.file("docs/a&b<c>.json"), lossy);
    const ToolRun run = runIn(folder.path(), {"--check", "--format", "junit", "docs"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites ", 0), 0u) << run.out;
    // The attributes count documents: two have findings. The failure elements below count
    // findings, two for each of those documents, so 4.
    EXPECT_NE(run.out.find("tests=\"6\" failures=\"2\" errors=\"2\""), std::string::npos) << run.out;
    EXPECT_EQ(count(run.out, "<testcase "), 6u);
    EXPECT_EQ(count(run.out, "<failure "), 4u);
    EXPECT_EQ(count(run.out, "<error "), 2u);
    EXPECT_NE(run.out.find("name=\"docs/a&amp;b&lt;c&gt;.json\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("<failure type=\"object-value\" message=\"meta: dropped: an object value: "
                           "{&quot;x&quot;:1}\">"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("docs/a&b"), std::string::npos) << "markup characters are escaped";
}

// A walk ends whatever the links: a link to a folder is not followed (here one back up the tree), a link to
// a file is a file; the order is that of the names' bytes.
TEST(BatchCheckTest, LinksToFoldersAreNotFollowedAndLinksToFilesAre) {
    const Folder folder;
    // Leads from docs/nested back to docs; a walk that followed it would go round in circles.
    std::filesystem::create_directory_symlink("..", folder.file("docs/nested/up"));
    // The target is relative to the link's own folder. Capital B is byte 42 hex, before a at 61,
    // so the link comes first in the list.
    std::filesystem::create_symlink("b-lossy.json", folder.file("docs/B-link.json"));
    // Its target does not exist; it is left out of the results, not listed as unreadable.
    std::filesystem::create_symlink("missing.json", folder.file("docs/dangling.json"));
    const ToolRun run = runIn(folder.path(), {"--check", "--format", "json", "docs"});
    const Json results(cJSON_Parse(run.out.c_str()));
    ASSERT_TRUE(results) << run.out;
    std::vector<std::string> paths;
    const cJSON* document = nullptr;
    cJSON_ArrayForEach(document, cJSON_GetObjectItem(results.get(), "documents"))
        paths.push_back(stringOf(document, "path"));
    EXPECT_EQ(paths, (std::vector<std::string>{"docs/B-link.json", "docs/a-clean.json", "docs/b-lossy.json",
                                               "docs/c-broken.json", "docs/nested/d-clean.json",
                                               "docs/nested/e-array.json"}));
}

TEST(BatchCheckTest, PathsComeFromAListOfLinesOrOfNulTerminatedNames) {
    const Folder folder;
    // One document with findings, an empty line that is skipped, a folder that gives one clean and
    // one unreadable document, and a file that does not exist: 4 documents, 2 of them unreadable.
    writeFile(folder.file("lines.txt"), "docs/b-lossy.json\n\ndocs/nested\nmissing.json\n");
    // The length is given because the string would otherwise end at the first NUL. The two names
    // take 18 and 25 bytes with their NULs, 43 together; byte 44 is the literal's own NUL, an
    // empty name that adds no document.
    writeFile(folder.file("names.bin"), std::string("docs/a-clean.json\0docs/nested/d-clean.json\0", 44));
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        int exitCode;
        std::string summary;
    };
    for (const Case& c : std::vector<Case>{
             {{"--files-from", "lines.txt"},
              "",
              2,
              "4 documents checked: 1 clean, 1 with findings, 2 unreadable"},
             {{"--files-from=names.bin", "-0"}, "", 0, "2 documents checked: 2 clean, 0 with findings"},
             {{"--files-from", "-"},
              "docs/a-clean.json\ndocs/b-lossy.json\n",
              1,
              "2 documents checked: 1 clean"},
             {{"docs/a-clean.json", "--files-from", "-", "-0"},
              std::string("docs/nested/d-clean.json\0", 25),
              0,
              "2 documents checked: 2 clean"},
             // "-" is a document on standard input, as in every mode.
             {{"-", "docs/a-clean.json"}, lossy, 1, "2 documents checked: 1 clean, 1 with findings"},
         }) {
        SCOPED_TRACE(c.arguments.front());
        std::vector<std::string> arguments{"--check"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ToolRun run = runIn(folder.path(), arguments, c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
    }
    const ToolRun missing = runIn(folder.path(), {"--check", "--files-from", "lines.txt"});
    EXPECT_NE(missing.err.find("missing.json: cannot open: No such file or directory"), std::string::npos)
        << missing.err;
    const ToolRun fromStdin = runIn(folder.path(), {"--check", "-", "docs/a-clean.json"}, lossy);
    EXPECT_NE(fromStdin.out.find("standard input: meta: dropped"), std::string::npos) << fromStdin.out;
}

TEST(BatchCheckTest, ResultsGoToAFileWithOButNeverOverADocument) {
    const Folder folder;
    const ToolRun run = runIn(folder.path(), {"--check", "--format", "sarif", "-o", "check.sarif", "docs"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    const Json log(cJSON_Parse(readFile(folder.file("check.sarif")).c_str()));
    EXPECT_TRUE(log);
    // A document the glob takes may be the output of a run before: it is checked, not replaced.
    writeFile(folder.file("docs/results.json"), clean);
    // The command line names docs, not the file itself, so the clash shows only once the folder's
    // names are known.
    const ToolRun refused =
        runIn(folder.path(), {"--check", "--format", "json", "-o", "docs/results.json", "docs"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("-o docs/results.json is the input docs/results.json"), std::string::npos)
        << refused.err;
    // The text is still the one written above: the refusal must come before the output file is
    // emptied.
    EXPECT_EQ(readFile(folder.file("docs/results.json")), clean);
}

TEST(BatchCheckTest, WrongUseIsAUsageError) {
    const Folder folder;
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {{"--check", "--format", "xml", "docs"}, "--format needs text, json, sarif or junit"},
             {{"--check", "--format"}, "--format needs"},
             {{"--check", "-j", "0", "docs"}, "-j needs a number"},
             {{"--check", "-jx", "docs"}, "-j needs a number"},
             {{"--check", "--glob=", "docs"}, "--glob needs a pattern"},
             {{"--check", "-0", "docs"}, "-0 goes with --files-from"},
             {{"--check", "-", "--files-from", "-"}, "standard input can be only one"},
             {{"--check", "--format", "json"}, "no FILE given"},
             {{"--summary", "--format", "json", "docs/a-clean.json"}, "go with --check only"},
             {{"--html", "--check", "-j", "2", "docs/a-clean.json"}, "go with --check only"},
             {{"--check", "-o", "out.txt", "docs/a-clean.json"},
              "-o goes with --html, or with --check and --format"},
             {{"docs/a-clean.json", "docs/b-lossy.json"}, "one FILE only"},
         }) {
        SCOPED_TRACE(c.message);
        const ToolRun run = runIn(folder.path(), c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        // Status 2 is also that of unreadable documents; empty output and the message tell wrong
        // use apart.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// A document too large for the memory left is a result, not the end of the run.
TEST(BatchCheckTest, ADocumentThatRunsOutOfMemoryIsUnreadableAndTheRestAreChecked) {
#ifdef TAVREL_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
#endif
    const Folder folder;
    const int fd = open(folder.file("docs/nested/large.json").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data: 512 MiB, twice the 256 MiB of address space allowed
    // below, so the text cannot be held in memory.
    ASSERT_EQ(ftruncate(fd, off_t{512} << 20), 0);
    close(fd);
    const ToolRun run =
        runIn(folder.path(), {"--check", "--format", "json", "-j", "2", "docs"}, "", rlim_t{256} << 20);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    const Json results(cJSON_Parse(run.out.c_str()));
    ASSERT_TRUE(results) << run.out << run.err;
    const cJSON* summary = cJSON_GetObjectItem(results.get(), "summary");
    EXPECT_EQ(numberOf(summary, "documents"), 6);
    EXPECT_EQ(numberOf(summary, "clean"), 2);
    EXPECT_EQ(numberOf(cJSON_GetObjectItem(summary, "byError"), "out-of-memory"), 1);
}

} // namespace
