/*
 * Checks which places are searched for the engine program, in what order, and which of them wins.
 * The fixture puts a layout rooted in a temporary folder in force through layoutOverride() and
 * sets CORVANE_STOCKFISH_PATH and PATH to match, so a case only creates files and then asks
 * candidates() or locate(). The installed layout is static state shared by the whole test program
 * and has to be reset after each case. The last test uses no fixture and expects the real engine
 * of the machine.
 */
#include "stockfish/EngineExecutableLocator.h"

#include "EngineProcessTestSupport.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace corvane::stockfish {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using testing::ElementsAre;

// The parent folders come first because ofstream creates none. The permissions are replaced, not
// added to, so the result does not depend on the umask: 0700 when executable, 0600 when not.
void makeFile(const fs::path& path, bool executable) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

// A program installed in <root>/bin, built from <root>/src, with the system's
// engine and PATH under <root> too, so nothing outside the test is found.
class LocatorTest : public testing::Test {
  protected:
    void SetUp() override {
        root = tmp.fsPath();
        EngineExecutableLocator::Layout layout;
        layout.executableDirectory = root / "bin";
        layout.sourceRoot = root / "src";
        layout.systemExecutables = {root / "games" / "stockfish"};
        // The layout is captured by copy because the function is called after this local is gone.
        EngineExecutableLocator::layoutOverride().install([layout] { return layout; });
        // A value inherited from the developer's shell would otherwise become the first candidate.
        env.set("CORVANE_STOCKFISH_PATH", std::nullopt);
        // Four entries: path1, an empty one from the double colon, relative/dir and path2. Only
        // the two absolute ones may give candidates, as the expected lists below show.
        env.set("PATH", (root / "path1").string() + "::relative/dir:" + (root / "path2").string());
    }
    // Without the reset, later tests of the same program, LocatorDefaults among them, would still
    // search this case's temporary tree.
    void TearDown() override { EngineExecutableLocator::layoutOverride().reset(); }

    corvane::test::TempDir tmp;
    fs::path root;
    ScopedEnv env;
};

// Only the helper is created, yet the other places are listed too: apart from the helper, a
// candidate need not exist.
TEST_F(LocatorTest, CandidatesInOrderWithOverrideFirst) {
    env.set("CORVANE_STOCKFISH_PATH", (root / "mine" / "sf").string());
    makeFile(root / "bin" / "helpers" / "stockfish", true);
    EXPECT_THAT(EngineExecutableLocator::candidates(),
                ElementsAre(root / "mine" / "sf", root / "bin" / "helpers" / "stockfish",
                            root / "libexec" / "corvane" / "stockfish",
                            root / "src" / "Vendor-stockfish" / "stockfish-universal",
                            root / "src" / "Vendor-stockfish" / "stockfish", root / "games" / "stockfish",
                            root / "path1" / "stockfish", root / "path2" / "stockfish"));
}

TEST_F(LocatorTest, HelperBesideTheProgramIsListedOnlyWhenPresentAndEmptyOverrideIsIgnored) {
    env.set("CORVANE_STOCKFISH_PATH", "");
    const auto list = EngineExecutableLocator::candidates();
    // Stops here on an empty list, since front() would then be undefined.
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), root / "libexec" / "corvane" / "stockfish");
    EXPECT_EQ(std::count(list.begin(), list.end(), root / "bin" / "helpers" / "stockfish"), 0);
}

TEST_F(LocatorTest, RelativeOverrideIsResolvedAgainstTheCurrentFolder) {
    env.set("CORVANE_STOCKFISH_PATH", "engines/sf");
    EXPECT_EQ(EngineExecutableLocator::candidates().front(), fs::current_path() / "engines" / "sf");
}

// With the fixture's root both Vendor-stockfish paths are offered. An empty root or "/" must give
// none, and each install() replaces the layout before it.
TEST_F(LocatorTest, DevelopmentCandidatesNeedAUsableRoot) {
    EXPECT_EQ(EngineExecutableLocator::developmentCandidates().size(), 2u);
    for (const char* unusable : {"", "/"}) {
        EngineExecutableLocator::Layout layout;
        layout.sourceRoot = unusable;
        EngineExecutableLocator::layoutOverride().install([layout] { return layout; });
        EXPECT_TRUE(EngineExecutableLocator::developmentCandidates().empty()) << '"' << unusable << '"';
    }
}

// Both files are usable, so the order alone decides.
TEST_F(LocatorTest, ExecutableOverrideWinsOverTheBundledCopy) {
    makeFile(root / "mine" / "sf", true);
    makeFile(root / "bin" / "helpers" / "stockfish", true);
    env.set("CORVANE_STOCKFISH_PATH", (root / "mine" / "sf").string());
    EXPECT_EQ(EngineExecutableLocator::locate(), root / "mine" / "sf");
}

// Three ways to be unusable: a file without execute permission, a folder and a path that does not
// exist. No helper is created, so the libexec copy is the first usable place after the override.
TEST_F(LocatorTest, UnusableOverrideFallsBackToTheBundledCopy) {
    makeFile(root / "libexec" / "corvane" / "stockfish", true);
    makeFile(root / "plain", false);
    fs::create_directories(root / "folder");
    for (const auto& bad : {root / "plain", root / "folder", root / "missing"}) {
        env.set("CORVANE_STOCKFISH_PATH", bad.string());
        EXPECT_EQ(EngineExecutableLocator::locate(), root / "libexec" / "corvane" / "stockfish") << bad;
    }
}

// Files are added from the last place towards the first and none is removed. Each new file
// outranks those already there, so each locate() proves one step of the order, and proves that no
// earlier answer is remembered.
TEST_F(LocatorTest, LaterPlacesAreTriedInTurn) {
    makeFile(root / "path2" / "stockfish", true);
    EXPECT_EQ(EngineExecutableLocator::locate(), root / "path2" / "stockfish");
    makeFile(root / "games" / "stockfish", true);
    EXPECT_EQ(EngineExecutableLocator::locate(), root / "games" / "stockfish");
    makeFile(root / "src" / "Vendor-stockfish" / "stockfish", true);
    EXPECT_EQ(EngineExecutableLocator::locate(), root / "src" / "Vendor-stockfish" / "stockfish");
    makeFile(root / "src" / "Vendor-stockfish" / "stockfish-universal", true);
    EXPECT_EQ(EngineExecutableLocator::locate(), root / "src" / "Vendor-stockfish" / "stockfish-universal");
}

// The message lists the candidates in search order. The helper is missing from it because it does
// not exist, and the text has no final line break.
TEST_F(LocatorTest, NothingFound) {
    EXPECT_EQ(EngineExecutableLocator::locate(), std::nullopt);
    EXPECT_EQ(EngineExecutableLocator::notFoundMessage(),
              "binaire Stockfish introuvable — le moteur ne démarrera pas.\n"
              "Chemins essayés :\n"
              "  - " +
                  (root / "libexec/corvane/stockfish").string() +
                  "\n"
                  "  - " +
                  (root / "src/Vendor-stockfish/stockfish-universal").string() +
                  "\n"
                  "  - " +
                  (root / "src/Vendor-stockfish/stockfish").string() +
                  "\n"
                  "  - " +
                  (root / "games/stockfish").string() +
                  "\n"
                  "  - " +
                  (root / "path1/stockfish").string() +
                  "\n"
                  "  - " +
                  (root / "path2/stockfish").string() +
                  "\n"
                  "Poser CORVANE_STOCKFISH_PATH pour surcharger.");
}

// Needs Stockfish installed at realStockfish and no usable copy in a place searched earlier. No
// layout is installed here.
TEST(LocatorDefaults, FindTheEngineOfThisMachine) {
    ScopedEnv env;
    env.set("CORVANE_STOCKFISH_PATH", std::nullopt);
    const auto layout = EngineExecutableLocator::Layout::current();
    EXPECT_EQ(layout.executableDirectory, fs::path(CORVANE_BINARY_DIR) / "tests");
    EXPECT_EQ(layout.sourceRoot, fs::path(CORVANE_SOURCE_DIR));
    EXPECT_EQ(EngineExecutableLocator::locate(), fs::path(test::realStockfish));
}

} // namespace
} // namespace corvane::stockfish
