// The areas of src/ stand in the order the README writes down; an area may
// include its own headers and those of lower areas only, and may call only
// into lower areas.

#include "LayerCheck.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using corvane::layering::findViolations;
using corvane::layering::readLayers;

namespace {

// The root of the checkout; the tests add src or tests to it themselves.
const fs::path sourceRoot = fs::path(CORVANE_SOURCE_DIR);

// Puts each report on a line of its own for the failure messages.
std::string joined(const std::vector<std::string>& lines) {
    std::ostringstream all;
    for (const auto& l : lines)
        all << l << "\n";
    return all.str();
}

// Makes missing folders and replaces a file that is already there, which LayeredBuild needs for
// its own main.cpp. The temporary stream closes at the end of the statement, so the text is on
// disk before a checker or compiler reads it.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

TEST(Layering, TheReadmeDeclaresTheOrder) {
    const auto levels = readLayers(sourceRoot / "README.md");
    ASSERT_FALSE(levels.empty()) << "README.md has no ```layers block";
    // An area missing from the block makes at() throw, which GoogleTest reports as a failure of
    // this test.
    EXPECT_LT(levels.at("chess"), levels.at("concurrency"));
    EXPECT_LT(levels.at("core/model"), levels.at("core/pgn"));
    // Areas on one line have equal levels, so neither may include the other.
    EXPECT_EQ(levels.at("core/pgn"), levels.at("core/evaluation"));
    EXPECT_LT(levels.at("core/session"), levels.at("app/look"));
}

TEST(Layering, EveryIncludeFollowsTheOrder) {
    const auto levels = readLayers(sourceRoot / "README.md");
    // With no levels, every source file would be reported as belonging to no area; stopping here
    // names the real cause.
    ASSERT_FALSE(levels.empty());
    const auto found = findViolations(sourceRoot / "src", levels);
    EXPECT_TRUE(found.empty()) << joined(found);
}

// QTest's checking macros report to QTest's own log, which GoogleTest never reads: a failed
// wait or comparison would return from the test and leave it passing.
TEST(TestSources, CheckThroughGoogleTestOnly) {
    // The opening parenthesis is part of the pattern, so a mere mention of a macro passes. That
    // matters for this very file, which is scanned too: in the line below, each name is followed
    // by a bracket or a closing parenthesis and does not match.
    const std::regex qtestCheck(R"(\b(QTRY_[A-Z_]+|QVERIFY[A-Z0-9_]*|QCOMPARE[A-Z_]*|QFAIL)\s*\()");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(sourceRoot / "tests")) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        std::ifstream file(entry.path());
        std::string line;
        // The count starts at 1, so the reported position is the one an editor shows.
        for (int number = 1; std::getline(file, line); ++number)
            if (std::regex_search(line, qtestCheck))
                found.push_back(fs::relative(entry.path(), sourceRoot).string() + ":" +
                                std::to_string(number));
    }
    EXPECT_TRUE(found.empty()) << "use ASSERT_* with test::waitUntil instead:\n" << joined(found);
}

// A small tree: base, then low and side on one line, then high; app holds a
// nested area app/look.
const char* const fixtureReadme = "# Fixture\n"
                                  "```layers\n"
                                  "# a comment line is no level\n"
                                  "base\n"
                                  "low side   # two areas on one line\n"
                                  "high\n"
                                  "app/look\n"
                                  "app\n"
                                  "```\n";

// Spells its allowed includes in different ways: from the source root, beside the including file,
// and through "..". A clean result therefore also shows that each spelling is resolved to the
// right area. The nested folder app/look/icons is not declared and falls to app/look.
void writeFixtureTree(const fs::path& root) {
    writeFile(root / "README.md", fixtureReadme);
    writeFile(root / "src/base/Base.h", "#pragma once\nint base();\n");
    writeFile(root / "src/base/Base.cpp", "#include \"base/Base.h\"\nint base() { return 1; }\n");
    writeFile(root / "src/low/Low.h", "#pragma once\nint low();\n");
    writeFile(root / "src/low/Low.cpp",
              "#include \"Low.h\"\n#include \"base/Base.h\"\nint low() { return base() + 1; }\n");
    writeFile(root / "src/side/Side.h", "#pragma once\nint side();\n");
    writeFile(root / "src/side/Side.cpp", "#include \"side/Side.h\"\n#include \"../base/Base.h\"\n"
                                          "int side() { return base() + 2; }\n");
    writeFile(root / "src/high/High.h", "#pragma once\nint high();\n");
    writeFile(root / "src/high/High.cpp",
              "#include \"high/High.h\"\n#include \"low/Low.h\"\n#include \"side/Side.h\"\n"
              "int high() { return low() + side(); }\n");
    writeFile(root / "src/app/look/Look.h", "#pragma once\n#include \"../../high/High.h\"\n");
    writeFile(root / "src/app/look/icons/Icons.h", "#pragma once\n#include \"../Look.h\"\n");
    writeFile(root / "src/app/main.cpp", "#include \"app/look/icons/Icons.h\"\n#include <vector>\n"
                                         "int main() { return high() == 4 ? 0 : 1; }\n");
}

TEST(LayerCheck, CommentsAndBlankLinesAreNoLevels) {
    corvane::test::TempDir dir;
    writeFixtureTree(dir.fsPath());
    // The comment line in the block takes no level, and low and side share 1, so high follows with
    // 2.
    const std::map<std::string, int> expected = {{"base", 0}, {"low", 1},      {"side", 1},
                                                 {"high", 2}, {"app/look", 3}, {"app", 4}};
    EXPECT_EQ(readLayers(dir.fsPath() / "README.md"), expected);
}

// The baseline for the cases below: with no report from the tree itself, a report there must come
// from the added file.
TEST(LayerCheck, TheFixtureTreeIsClean) {
    corvane::test::TempDir dir;
    writeFixtureTree(dir.fsPath());
    const auto found = findViolations(dir.fsPath() / "src", readLayers(dir.fsPath() / "README.md"));
    EXPECT_TRUE(found.empty()) << joined(found);
}

// One way of breaking the order, as a file to add to the clean fixture tree and a part of the
// report it must cause.
struct HoleCase {
    const char* name;
    const char* file; // under the fixture's root
    const char* content;
    const char* verdict; // what the one report says
};

// GoogleTest prints a parameter through this function, which it finds by argument-dependent
// lookup, so it has to stay in the namespace of HoleCase. The name then stands in the messages in
// place of raw bytes.
void PrintTo(const HoleCase& c, std::ostream* os) {
    *os << c.name;
}

class LayerCheckHoles : public testing::TestWithParam<HoleCase> {};

TEST_P(LayerCheckHoles, OneFileAddedGivesOneReport) {
    const HoleCase& c = GetParam();
    corvane::test::TempDir dir;
    writeFixtureTree(dir.fsPath());
    writeFile(dir.fsPath() / c.file, c.content);
    const auto found = findViolations(dir.fsPath() / "src", readLayers(dir.fsPath() / "README.md"));
    // Exactly one report is wanted: none would mean the breach slipped through, and two that the
    // same include was reported twice. The assertion also protects the access to found[0].
    ASSERT_EQ(found.size(), 1u) << joined(found);
    EXPECT_NE(found[0].find(c.verdict), std::string::npos) << found[0];
}

// Each verdict is searched for as a part of the report, so it need hold only the piece that
// matters for its case. RelativeIncludeFromANestedFolder, for one, sits in src/base/deep, which
// belongs to base at level 0; "../../low/Low.h" leads from there to src/low at level 1, so it goes
// up. The header in MissingHeaderSpelledInAnUpperArea does not exist and is judged by its spelling
// alone.
const HoleCase holeCases[] = {
    {"RelativeIncludeGoingUp", "src/low/Up.cpp", "#include \"../high/High.h\"\n",
     "low/Up.cpp:1: low includes \"../high/High.h\" of high, which is not below it"},
    {"RelativeIncludeFromANestedFolder", "src/base/deep/Up.h", "#include \"../../low/Low.h\"\n",
     "base includes \"../../low/Low.h\" of low"},
    {"IncludeOfTheSameLine", "src/low/Across.cpp", "#include \"side/Side.h\"\n",
     "of side, which is not below it"},
    {"NestedAreaIncludesTheAreaAroundIt", "src/app/look/Back.h", "#include \"../main.cpp\"\n",
     "app/look includes \"../main.cpp\" of app"},
    {"HppHeader", "src/low/Detail.hpp", "#pragma once\n#include \"high/High.h\"\n",
     "low/Detail.hpp:2: low includes"},
    {"InlFile", "src/low/Detail.inl", "#  include <high/High.h>\n",
     "low/Detail.inl:1: low includes <high/High.h>"},
    {"MissingHeaderSpelledInAnUpperArea", "src/low/Gone.cpp", "#include \"high/Gone.h\"\n", "of high"},
    {"MacroInclude", "src/low/Config.cpp", "#define LOW_HEADER \"high/High.h\"\n#include LOW_HEADER\n",
     "low/Config.cpp:2: an include names a macro"},
    {"IncludeLeavingTheSourceFolder", "src/low/Out.cpp", "#include \"../../README.md\"\n",
     "lies outside the source folder"},
    {"FolderInNoArea", "src/extra/Extra.cpp", "int extra() { return 0; }\n",
     "its folder extra is in no area"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LayerCheckHoles, testing::ValuesIn(holeCases),
                         [](const testing::TestParamInfo<HoleCase>& info) {
                             // This becomes the last part of the test's name, so case names must
                             // be unique and hold only letters and digits, as in
                             // OneFileAddedGivesOneReport/HppHeader.
                             return std::string(info.param.name);
                         });

// What stays allowed: a same-folder name, a relative path to a lower area, an
// angle include of a system header.
TEST(LayerCheck, IncludesThatKeepTheOrderPass) {
    corvane::test::TempDir dir;
    writeFixtureTree(dir.fsPath());
    // High.moc stands for a header made during the build: it is not on disk, and its first part is
    // no folder under src, so it is passed over just like <string>.
    writeFile(dir.fsPath() / "src/high/More.cpp",
              "#include \"High.h\"\n#include \"../base/Base.h\"\n#include <string>\n#include \"High.moc\"\n");
    const auto found = findViolations(dir.fsPath() / "src", readLayers(dir.fsPath() / "README.md"));
    EXPECT_TRUE(found.empty()) << joined(found);
}

// The build of a small project made with the project's own CMake functions:
// areas linked to the areas below them only, and the layer check as a step.
class LayeredBuild : public testing::Test {
  protected:
    // Every test gets a temporary tree of its own, so a file added by one cannot break the build
    // of another.
    void SetUp() override {
        root_ = dir_.fsPath();
        writeFixtureTree(root_);
        // The plain fixture has only headers in app/look; this gives the area something to compile
        // and a call down into high.
        writeFile(root_ / "src/app/look/Look.cpp",
                  "#include \"app/look/Look.h\"\nint look() { return high(); }\n");
        // Takes the place of the fixture's main.cpp.
        writeFile(root_ / "src/app/main.cpp",
                  "#include \"app/look/Look.h\"\nint main() { return high() == 4 ? 0 : 1; }\n");
        // The quoted pieces and the macros join into one text when this file is compiled, while
        // ${CMAKE_SOURCE_DIR} is left for the inner cmake and means the fixture's root. Including
        // the project's real Areas.cmake makes the test exercise the functions the project itself
        // builds with.
        writeFile(
            root_ / "CMakeLists.txt",
            "cmake_minimum_required(VERSION 3.25)\n"
            "project(LayerFixture LANGUAGES CXX)\n"
            "include(" CORVANE_SOURCE_DIR "/cmake/Areas.cmake)\n"
            "corvane_add_areas(README ${CMAKE_SOURCE_DIR}/README.md SOURCE_DIR ${CMAKE_SOURCE_DIR}/src\n"
            "  PROGRAM app fixture)\n"
            "corvane_add_layer_check(TOOL " CORVANE_LAYER_CHECK_TOOL
            " README ${CMAKE_SOURCE_DIR}/README.md SOURCE_DIR ${CMAKE_SOURCE_DIR}/src)\n");
    }

    // Configures and builds; the exit code, with the output kept in output_.
    int build() {
        const QString source = QString::fromStdString(root_.string());
        const QString binary = QString::fromStdString((root_ / "build").string());
        // Generator, make program and compiler are passed in rather than left for the inner cmake
        // to pick from the machine. A failed configuration gives -1, which also counts as "not 0",
        // so the tests that expect a failure look for its message as well.
        if (run({"-S", source, "-B", binary, "-G", CORVANE_CMAKE_GENERATOR,
                 "-DCMAKE_MAKE_PROGRAM=" CORVANE_MAKE_PROGRAM,
                 "-DCMAKE_CXX_COMPILER=" CORVANE_CXX_COMPILER}) != 0)
            return -1;
        // What follows "--" goes to the build tool. For Ninja, -k 0 means carrying on however many
        // steps fail, so that one run shows all the breaches a test has planted.
        return run({"--build", binary, "--", "-k", "0"});
    }

    // Negative results lie outside cmake's own exit codes: -2 when it did not start or finish in
    // three minutes, -3 when it crashed. Output is appended, so after build() the text holds the
    // configure step followed by the build step.
    int run(const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(CORVANE_CMAKE_COMMAND, arguments);
        if (!process.waitForFinished(180000))
            return -2;
        output_ += process.readAll().toStdString();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
    }

    corvane::test::TempDir dir_;
    fs::path root_;
    std::string output_;
};

// The baseline for the failing builds below: the unchanged tree compiles, links and passes the
// layer check.
TEST_F(LayeredBuild, AreasCallingDownBuild) {
    EXPECT_EQ(build(), 0) << output_;
}

TEST_F(LayeredBuild, ACallUpFailsTheLink) {
    // No include names the upper area: only the linker can see this arrow.
    writeFile(root_ / "src/low/Up.cpp", "int high();\nint lowCallsHigh() { return high(); }\n");
    // A call sideways must fail as well, since side and low share a line and so are not linked to
    // each other.
    writeFile(root_ / "src/side/Across.cpp", "int low();\nint sideCallsLow() { return low(); }\n");
    EXPECT_NE(build(), 0);
    // Both libraries have to show up, each with its undefined symbol. A build stopping at the
    // first failed link could show only one of them.
    EXPECT_NE(output_.find("libcorvane_low.so"), std::string::npos) << output_;
    EXPECT_NE(output_.find("undefined reference to `high()'"), std::string::npos) << output_;
    EXPECT_NE(output_.find("libcorvane_side.so"), std::string::npos) << output_;
    EXPECT_NE(output_.find("undefined reference to `low()'"), std::string::npos) << output_;
}

TEST_F(LayeredBuild, ARelativeIncludeUpFailsTheBuild) {
    // Header-only use of the upper area: nothing to link, the include is the arrow.
    writeFile(root_ / "src/high/Inline.h", "#pragma once\ninline int inlineHigh() { return 7; }\n");
    // The function is inline and compiled into low itself, so the linker has nothing to miss and
    // only the layer check can object.
    writeFile(root_ / "src/low/Up.cpp",
              "#include \"../high/Inline.h\"\nint lowUsesHigh() { return inlineHigh(); }\n");
    EXPECT_NE(build(), 0);
    // The place and the reason are in the wording of findViolations, so a change of its text has
    // to be followed here.
    EXPECT_NE(output_.find("layer check: low/Up.cpp:1: low includes \"../high/Inline.h\" of high"),
              std::string::npos)
        << output_;
}

// The application's own order: a part of a screen may not include the screen
// that holds it, nor a screen one above it; the other way round builds.
TEST_F(LayeredBuild, AScreenIncludingAHigherOneFailsTheBuild) {
    // The fixture's folders go together with the fixture's README; the real order is tested with
    // folders named after real areas.
    fs::remove_all(root_ / "src");
    fs::copy_file(sourceRoot / "README.md", root_ / "README.md", fs::copy_options::overwrite_existing);
    writeFile(root_ / "src/app/movelist/Rows.h", "#pragma once\ninline int rows() { return 1; }\n");
    // This include goes the permitted way, from the window down to the list it holds.
    writeFile(root_ / "src/app/gamewindow/Window.h", "#pragma once\n#include \"app/movelist/Rows.h\"\n");
    writeFile(root_ / "src/app/hub/Hub.h", "#pragma once\ninline int hub() { return 2; }\n");
    // Window.h brings in Rows.h, so rows() is declared and the file compiles; its place in the
    // order is the only thing wrong with it.
    writeFile(root_ / "src/app/movelist/Up.cpp",
              "#include \"app/gamewindow/Window.h\"\nint movelistUp() { return rows(); }\n");
    writeFile(root_ / "src/app/hub/Up.cpp",
              "#include \"app/movelist/Rows.h\"\nint hubUp() { return rows(); }\n");
    writeFile(root_ / "src/app/main.cpp", "#include \"app/gamewindow/Window.h\"\n#include \"app/hub/Hub.h\"\n"
                                          "int main() { return rows() + hub() == 3 ? 0 : 1; }\n");
    EXPECT_NE(build(), 0);
    EXPECT_NE(output_.find(
                  "layer check: app/hub/Up.cpp:1: app/hub includes \"app/movelist/Rows.h\" of app/movelist"),
              std::string::npos)
        << output_;
    EXPECT_NE(
        output_.find("layer check: app/movelist/Up.cpp:1: app/movelist includes \"app/gamewindow/Window.h\""),
        std::string::npos)
        << output_;
    // The total shows that just the two Up.cpp files are reported, and that the includes in
    // Window.h and main.cpp pass.
    EXPECT_NE(output_.find("2 include(s) break the order"), std::string::npos) << output_;
}

} // namespace
