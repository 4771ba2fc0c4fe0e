/*
 * Checks the rule reader and the tree walk on small made-up inputs, then applies both to the real
 * source tree. The made-up cases share kMap: the fixture writes a few files into a temporary
 * folder and runs Check with the rules read from that map, while the broken-map cases change one
 * piece of its text and expect a certain error. Line numbers in the expected texts depend on the
 * exact layout of kMap and of the written files, so a line added to either shifts them. The last
 * fixture reads the project's own notes and fails when the sources break them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/IncludeFloors.h"

namespace fs = std::filesystem;
using namespace includefloors;

namespace {

// A file that cannot be opened gives empty text, which SourceTreeTest checks for.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A small map with the shapes of the real one: a base, two features on one floor, a launch room
// inside the base folder, an own-rules server, and a folder nobody checks.
const char* const kMap = R"(# Notes

Some words before the map.

<!-- include-floors -->
| Floor | Folder | Subsystem | Main classes |
|-------|--------|-----------|--------------|
| 3 | `app/` | the executable | `Main` |
| 3 | `core/startup/` | the launch | `Launch` |
| 2 | `ui/` | popups | `Popup` |
| 2 | `lobby/` | the lobby | `Lobby` |
| 1 | `core/` | the base | `Base` |
| 1 | `core/config/` | configuration | `Settings` |
| `server/` `core/` | `server/` | the server | `Server` |
| any | `tests/` | tests | |
| - | `tools/` | scripts | |
<!-- /include-floors -->

More words after it.
)";

// Throws because an ASSERT cannot be used in a function that returns a value; the exception fails
// the running test with the reader's message.
Rules MapRules() {
    ReadResult read = ReadRules(kMap);
    if (!read.rules) throw std::runtime_error(read.error);
    return *read.rules;
}

class IncludeFloorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so the pattern must be a writable string,
        // and root is taken from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "bingo-include-floors-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // With the error_code a failed removal is ignored and does not throw out of TearDown.
        fs::remove_all(root, ec);
    }
    void Write(const std::string& path, const std::string& text) {
        // An ofstream does not create folders, so the parents come first. The temporary stream
        // closes at the end of its statement, so the text is on disk before Check reads it.
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }
    // Each file with one include line per name.
    void WriteTree(const std::map<std::string, std::vector<std::string>>& tree) {
        for (const auto& [path, includes] : tree) {
            std::string text = "#pragma once\n";
            for (const std::string& include : includes) text += "#include \"" + include + "\"\n";
            Write(path, text);
        }
    }
    Findings CheckTree() { return Check(root, MapRules()); }

    fs::path root;
};

// Of the five lines in core/Base.h only the last is at fault: the two library headers lie in no
// listed folder, and core/config shares floor 1 with core. That line also has blanks around its
// '#', which the search must see through.
TEST_F(IncludeFloorsTest, AnIncludeUpAFloorIsListedWithItsFileAndLine) {
    Write("core/Base.h",
          "#pragma once\n"
          "#include <string>\n"
          "#include \"gtest/gtest.h\"\n"
          "#include \"core/config/Settings.h\"\n"
          "  #  include \"ui/Popup.h\"\n");
    // A path relative to the file is followed, so it does not slip past.
    Write("core/Other.cpp", "#include \"Base.h\"\n#include \"../lobby/Lobby.h\"\n");
    // The launch room sits inside the base's folder but above it.
    Write("core/config/Settings.cpp", "#include \"core/config/Settings.h\"\n#include \"core/startup/Launch.h\"\n");
    Write("core/config/Settings.h", "#pragma once\n");
    Write("ui/Popup.h", "#include \"core/Base.h\"\n#include \"lobby/Lobby.h\"\n");
    // This file has to exist: "../lobby/Lobby.h" in core/Other.cpp is followed only when a file is
    // found there.
    Write("lobby/Lobby.h", "#pragma once\n");
    Write("core/startup/Launch.h", "#pragma once\n");

    const Findings findings = CheckTree();
    EXPECT_EQ(findings.upward, (std::vector<std::string>{
                                   "core/Base.h:5 includes ui/Popup.h (floor 1 includes floor 2)",
                                   "core/Other.cpp:2 includes lobby/Lobby.h (floor 1 includes floor 2)",
                                   "core/config/Settings.cpp:2 includes core/startup/Launch.h (floor 1 includes floor 3)",
                               }));
    EXPECT_TRUE(findings.circles.empty()) << findings.Describe();
}

// app and core/startup are both on floor 3, so they may include each other's floor and everything
// below. The test file includes the server as well, yet nothing is reported because tests/ is
// unchecked and not walked.
TEST_F(IncludeFloorsTest, TheLaunchRoomAndTheExecutableIncludeEveryFloor) {
    WriteTree({
        {"core/Base.h", {}},
        {"core/config/Settings.h", {"core/Base.h"}},
        {"ui/Popup.h", {"core/Base.h"}},
        {"lobby/Lobby.h", {"ui/Popup.h"}},
        {"core/startup/Launch.h", {"lobby/Lobby.h", "ui/Popup.h", "core/config/Settings.h"}},
        {"core/startup/Launch.cpp", {"core/startup/Launch.h", "core/Base.h"}},
        {"app/Main.h", {"core/startup/Launch.h", "lobby/Lobby.h", "core/Base.h"}},
        // Tests include what they test, from any floor.
        {"tests/ui/PopupTest.cpp", {"core/startup/Launch.h", "server/Server.h"}},
    });
    const Findings findings = CheckTree();
    EXPECT_TRUE(findings.Clean()) << findings.Describe();
}

// Even app on the top floor may not include the server, since a folder with its own list has no
// floor to compare. Inside server/, Store.h and core/ are on the list and pass, while ui/ is not.
TEST_F(IncludeFloorsTest, TheServerIncludesOnlyWhatItsRowNamesAndNoFloorIncludesIt) {
    WriteTree({
        {"core/Base.h", {}},
        {"ui/Popup.h", {"core/Base.h"}},
        {"server/Server.h", {"server/Store.h", "core/Base.h"}},
        {"server/Store.cpp", {"server/Store.h", "ui/Popup.h"}},
        {"server/Store.h", {}},
        {"app/Main.cpp", {"server/Server.h"}},
    });
    const Findings findings = CheckTree();
    // The allowed folders appear sorted, core/ before server/, although the row names them the
    // other way round.
    EXPECT_EQ(findings.upward, (std::vector<std::string>{
                                   "app/Main.cpp:2 includes server/Server.h (server/ is outside the floors)",
                                   "server/Store.cpp:3 includes ui/Popup.h (server/ includes only core/, server/)",
                               }));
}

struct CircleCase {
    const char* name;
    std::map<std::string, std::vector<std::string>> tree;
    // Pieces every listed circle line holds, one entry per circle; none when no circle spans folders.
    std::vector<std::vector<std::string>> circles;
    // Makes a failing case print its name in place of the raw bytes of the struct.
    friend void PrintTo(const CircleCase& c, std::ostream* os) { *os << c.name; }
};

// Takes the temporary tree from the fixture and adds only the parameter, hence WithParamInterface
// and not TestWithParam, which would bring in a second Test base.
class IncludeCircleTest : public IncludeFloorsTest, public ::testing::WithParamInterface<CircleCase> {};

TEST_P(IncludeCircleTest, OnlyCirclesAcrossTwoFoldersAreListed) {
    WriteTree(GetParam().tree);
    const Findings findings = CheckTree();
    // Must be an ASSERT: the loop indexes both lists by the same i. Matching by position works
    // because Check sorts its circle lines, so the core/ circle comes before the lobby/ one.
    ASSERT_EQ(findings.circles.size(), GetParam().circles.size()) << findings.Describe();
    for (std::size_t i = 0; i < findings.circles.size(); ++i)
        for (const std::string& piece : GetParam().circles[i])
            EXPECT_NE(findings.circles[i].find(piece), std::string::npos) << findings.circles[i];
}

// The pieces are searched for as plain text. In "lobby/C ui/A ui/B;" the semicolon marks the end
// of the unit list, which proves that ui/D, which only points into the circle, is left out. Cases
// with an empty list expect no circle line at all, though they may have upward includes, which
// this test does not look at. The names become part of the test names, so they must be unique and
// free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Trees, IncludeCircleTest,
    ::testing::Values(
        CircleCase{"TwoHeadersOfTwoFolders",
                   {{"ui/Popup.h", {"lobby/Lobby.h"}}, {"lobby/Lobby.h", {"ui/Popup.h"}}},
                   {{"2 units over lobby/, ui/", "lobby/Lobby ui/Popup", "ui/Popup.h -> lobby/Lobby.h",
                     "lobby/Lobby.h -> ui/Popup.h"}}},
        // A header and its .cpp are one unit: neither file includes itself back, the pair does.
        CircleCase{"ThroughTheirSourceFiles",
                   {{"ui/Popup.h", {}},
                    {"ui/Popup.cpp", {"ui/Popup.h", "lobby/Lobby.h"}},
                    {"lobby/Lobby.h", {}},
                    {"lobby/Lobby.cpp", {"lobby/Lobby.h", "ui/Popup.h"}}},
                   {{"2 units over lobby/, ui/", "ui/Popup.cpp -> lobby/Lobby.h", "lobby/Lobby.cpp -> ui/Popup.h"}}},
        CircleCase{"ThreeUnitsOneOfThemOutside",
                   {{"ui/A.h", {"ui/B.h"}},
                    {"ui/B.h", {"lobby/C.h"}},
                    {"lobby/C.h", {"ui/A.h"}},
                    {"ui/D.h", {"ui/A.h"}}},
                   {{"3 units over lobby/, ui/: lobby/C ui/A ui/B;"}}},
        // The base and its configuration are two folders of one floor.
        CircleCase{"TheBaseAndItsConfiguration",
                   {{"core/Base.cpp", {"core/config/Settings.h"}}, {"core/config/Settings.cpp", {"core/Base.h"}},
                    {"core/Base.h", {}}, {"core/config/Settings.h", {}}},
                   {{"2 units over core/, core/config/"}}},
        CircleCase{"TwoSeparateCircles",
                   {{"ui/A.h", {"lobby/B.h"}}, {"lobby/B.h", {"ui/A.h"}},
                    {"core/Base.h", {"core/config/Settings.h"}}, {"core/config/Settings.h", {"core/Base.h"}}},
                   {{"core/Base core/config/Settings"}, {"lobby/B ui/A"}}},
        CircleCase{"InsideOneFolder",
                   {{"ui/A.h", {"ui/B.h"}}, {"ui/B.h", {"ui/A.h"}}, {"ui/A.cpp", {"ui/A.h", "lobby/Lobby.h"}},
                    {"lobby/Lobby.h", {}}},
                   {}},
        CircleCase{"OneWayAcrossFolders",
                   {{"ui/Popup.h", {"lobby/Lobby.h"}}, {"ui/Popup.cpp", {"ui/Popup.h", "lobby/Lobby.h"}},
                    {"lobby/Lobby.cpp", {"lobby/Lobby.h", "core/Base.h"}}, {"lobby/Lobby.h", {}}, {"core/Base.h", {}}},
                   {}},
        // Through an upward include the circle is that include's fault alone, found as such.
        CircleCase{"ThroughAnUpwardInclude",
                   {{"core/Base.cpp", {"ui/Popup.h"}}, {"ui/Popup.h", {"core/Base.h"}}, {"core/Base.h", {}}},
                   {}}),
    [](const ::testing::TestParamInfo<CircleCase>& info) { return std::string(info.param.name); });

// core/startup is on floor 3 inside core on floor 1, so a nested folder keeps its own floor and
// does not inherit the outer one. The server's list holds the server itself because its row names
// it.
TEST(IncludeFloorsMapTest, TheTableGivesEachFolderItsFloorOrItsOwnList) {
    const Rules rules = MapRules();
    EXPECT_EQ(rules.floorOf, (std::map<std::string, int>{
                                 {"app", 3}, {"core/startup", 3}, {"ui", 2}, {"lobby", 2}, {"core", 1}, {"core/config", 1}}));
    EXPECT_EQ(rules.only, (std::map<std::string, std::set<std::string>>{{"server", {"server", "core"}}}));
    EXPECT_EQ(rules.unchecked, (std::set<std::string>{"tests", "tools"}));
    // A path lies in the longest folder that holds it.
    EXPECT_EQ(rules.FolderOf("core/startup/Launch.h"), "core/startup");
    EXPECT_EQ(rules.FolderOf("core/Base.h"), "core");
    // Shares the letters of core/startup but not the folder, so it falls back to core; "uix/X.h"
    // has no outer folder to fall back to and gives "".
    EXPECT_EQ(rules.FolderOf("core/startupish/X.h"), "core");
    EXPECT_EQ(rules.FolderOf("ui/sub/X.h"), "ui");
    EXPECT_EQ(rules.FolderOf("uix/X.h"), "");
    EXPECT_EQ(rules.FolderOf("gtest/gtest.h"), "");
}

// One edit to kMap and the message it must lead to. The piece of the error mostly includes the
// line number, so the counting is tested along with the text.
struct BadMap {
    const char* name;
    std::string from, to;  // the change to the good map
    std::string error;     // a piece of the error it gives
    friend void PrintTo(const BadMap& m, std::ostream* os) { *os << m.name; }
};

class BadMapTest : public ::testing::TestWithParam<BadMap> {};

TEST_P(BadMapTest, ABrokenMapIsAClearFailure) {
    std::string text = kMap;
    const auto at = text.find(GetParam().from);
    // Guards the cases themselves: if kMap changes and the text to replace is gone, the test stops
    // here and does not go on with an unbroken map.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, GetParam().from.size(), GetParam().to);
    const ReadResult read = ReadRules(text);
    EXPECT_FALSE(read.rules.has_value());
    EXPECT_NE(read.error.find(GetParam().error), std::string::npos) << read.error;
}

INSTANTIATE_TEST_SUITE_P(
    Maps, BadMapTest,
    ::testing::Values(
        BadMap{"NoTable", "<!-- include-floors -->", "", "no line <!-- include-floors -->"},
        BadMap{"NotClosed", "<!-- /include-floors -->", "", "not closed by <!-- /include-floors -->"},
        BadMap{"Empty", "| 3 | `app/`",
               "<!-- /include-floors -->\n| 3 | `app/`", "line 7: the include floors table puts no folder on a floor"},
        BadMap{"NoHeader", "| Floor | Folder | Subsystem | Main classes |\n", "",
               "line 7: the include floors table starts with a row other than"},
        BadMap{"AGarbledFloor", "| 2 | `ui/`", "| two | `ui/`", "line 10: the floor of ui/ is \"two\""},
        BadMap{"AFolderWithoutItsSlash", "| 2 | `lobby/`", "| 2 | `lobby`", "line 11: \"`lobby`\" is not one folder"},
        BadMap{"TwoFoldersInOneRow", "| 2 | `lobby/`", "| 2 | `lobby/ round/`", "line 11: \"`lobby/ round/`\" is not one folder"},
        BadMap{"ASecondRow", "| any | `tests/`", "| 1 | `ui/`", "line 15: the folder ui/ has a second row"},
        BadMap{"AnUnknownFolderToInclude", "| `server/` `core/` |", "| `server/` `engine/` |",
               "line 14: server/ may include engine/, which has no row of its own"},
        BadMap{"NoFloor", "| 1 | `core/` |", "|  | `core/` |", "line 12: the folder core/ has no floor"},
        BadMap{"NotARow", "| - | `tools/` | scripts | |", "tools/ holds the scripts", "line 16: not a table row"}),
    [](const ::testing::TestParamInfo<BadMap>& info) { return std::string(info.param.name); });

// Only fresh meets both conditions. docs and tools have no CMakeLists.txt, core and ui have rows,
// and tests has a build file but its unchecked row counts as a row too.
TEST_F(IncludeFloorsTest, AFolderThatBuildsCodeWithoutARowIsNamed) {
    for (const char* folder : {"core", "ui", "tests", "tools", "fresh", "docs"}) fs::create_directories(root / folder);
    for (const char* folder : {"core", "ui", "tests", "fresh"}) Write(std::string(folder) + "/CMakeLists.txt", "");
    EXPECT_EQ(Unlisted(root, MapRules()), (std::vector<std::string>{"fresh/"}));
}

// The source tree against the map at the top of its architecture notes.
class SourceTreeTest : public ::testing::Test {
protected:
    // The asserts run in order of dependence: the notes must be readable, then parse, and only
    // then is the optional opened. A fatal failure in SetUp keeps the test body from running with
    // empty rules.
    void SetUp() override {
        const std::string notes = ReadFile(root / "docs/architecture.md");
        ASSERT_FALSE(notes.empty()) << "cannot read " << (root / "docs/architecture.md");
        ReadResult read = ReadRules(notes);
        ASSERT_TRUE(read.rules.has_value()) << read.error;
        rules = *read.rules;
    }
    // A macro fixed at compile time, so the tests find the tree without searching for it at run
    // time.
    const fs::path root = BINGO_SOURCE_DIR;
    Rules rules;
};

// Comparing with an empty list, and not just testing for emptiness, prints the names of the
// folders that lack a row.
TEST_F(SourceTreeTest, EveryFolderThatBuildsCodeHasARowInTheMap) {
    EXPECT_EQ(Unlisted(root, rules), std::vector<std::string>{});
}

// On failure Describe lists each offending include with its file and line, and each circle with
// the includes that close it.
TEST_F(SourceTreeTest, NoIncludePointsUpAFloorAndNoCircleSpansTwoFolders) {
    const Findings findings = Check(root, rules);
    EXPECT_TRUE(findings.Clean()) << findings.Describe();
}

}  // namespace
