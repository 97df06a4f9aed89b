/*
 * Checks how the application picks its data folder, stores JSON, reads whole files, replaces files
 * atomically and finds its resources. Scratch files live in temporary folders, save for one test
 * that writes under the user data base folder. Several tests swap process-wide hooks (folder
 * override and provider, sync function, missing-file reporter, extra resource folder) to reach
 * states a healthy disk does not give. Those hooks outlast a test, so a fixture or the test itself
 * puts them back. The checks lean on Linux: /proc, fdatasync, symbolic links and file modes.
 */
#include "core/storage/AppDataDirectory.h"
#include "core/storage/CodableFileStore.h"
#include "core/storage/CoreResourceLocator.h"
#include "core/util/AtomicFile.h"

#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <vector>

#include <unistd.h>

namespace corvane {
namespace {

// Makes the parent folders first, so tests can name nested paths freely, and truncates a file that
// exists. The fatal assertion leaves this helper but not the calling test, which goes on without
// the file. The bytes reach the disk file when QFile closes on return.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing or unreadable file gives the same empty array as an empty one. Comparing with
// non-empty text therefore also proves that the file exists; comparing with "" would not.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The name goes into a wildcard filter, so a name holding *, ? or [ would be taken as a pattern.
// The names passed here hold none.
QStringList corruptCopies(const QString& folder, const QString& name) {
    return QDir(folder).entryList({name + ".corrupt-*"}, QDir::Files);
}

// --- data folder -----------------------------------------------------------

class AppDataDirectoryTest : public ::testing::Test {
  protected:
    // Both settings are process-wide, and the provider installed below captures a local of its
    // test by reference. Clearing them here also covers a test that ended at a fatal assertion.
    void TearDown() override {
        setAppDataDirectoryOverride(std::nullopt);
        appDataDirectoryProvider().reset();
    }
};

// An override replaces the whole path, with no Corvane folder added beneath it, and it turns off
// the move of legacy folders. A real legacy folder is put in place first, as otherwise there would
// be nothing that could have moved.
TEST_F(AppDataDirectoryTest, TheOverrideIsTheFolderItselfAndMovesNothing) {
    test::TempDir dir;
    const QString base = *userDataBaseFolder();
    writeFile(base + "/Ombrevale/games.json", "[]");
    setAppDataDirectoryOverride(dir.filePath("anywhere"));
    EXPECT_EQ(standardAppDataDirectory(), dir.filePath("anywhere"));
    EXPECT_EQ(appDataDirectory(), dir.filePath("anywhere"));
    EXPECT_TRUE(QFileInfo::exists(base + "/Ombrevale/games.json"));
    EXPECT_FALSE(QFileInfo::exists(base + "/Corvane"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("anywhere"))); // nothing is created
    // The checks above are non-fatal, so this cleanup is reached even when one fails. The base
    // folder is shared with other tests and is not removed with the temporary one.
    QDir(base + "/Ombrevale").removeRecursively();
}

// An installed provider wins over an override set before it; resetting the provider brings the
// override back into effect.
TEST_F(AppDataDirectoryTest, TheCoreAsksTheInstalledProvider) {
    test::TempDir dir;
    setAppDataDirectoryOverride(dir.filePath("override"));
    appDataDirectoryProvider().install([&] { return dir.filePath("provided"); });
    EXPECT_EQ(appDataDirectory(), dir.filePath("provided"));
    appDataDirectoryProvider().reset();
    EXPECT_EQ(appDataDirectory(), dir.filePath("override"));
}

TEST_F(AppDataDirectoryTest, StandardFolderIsCorvaneUnderTheUserDataFolderOrTheTemporaryFolder) {
    // The expected path is built from XDG_DATA_HOME, so the test process needs that variable set
    // to its own base folder.
    EXPECT_EQ(dataFolderUnder(userDataBaseFolder()), qEnvironmentVariable("XDG_DATA_HOME") + "/Corvane");
    EXPECT_EQ(dataFolderUnder(std::nullopt), QDir::tempPath() + "/Corvane");
}

// Runs each starting layout in a fresh base folder, then calls the move a second time on the
// result.
TEST_F(AppDataDirectoryTest, MovesOneLegacyFolderOnlyWhenNoDataFolderExists) {
    struct Case {
        const char* name;
        QStringList present;
        bool moved;
        QString becomesCorvane; // which folder's file ends up in Corvane
        // Legacy folders that must still hold their own marker after the move.
        QStringList stay;
    };
    // With both legacy folders present, Ombrevale wins and becomes Corvane while Tessalt stays.
    // The second call then returns false because Corvane exists, even though Tessalt could still
    // be moved.
    const std::vector<Case> cases = {
        {"both legacy folders", {"Ombrevale", "Tessalt"}, true, "Ombrevale", {"Tessalt"}},
        {"only the second", {"Tessalt"}, true, "Tessalt", {}},
        {"data folder exists, even empty", {"Corvane", "Ombrevale"}, false, "", {"Ombrevale"}},
        {"nothing to move", {}, false, "", {}},
    };
    for (const Case& c : cases) {
        test::TempDir base;
        // Each legacy folder gets a marker holding its own name, so the text found in
        // Corvane/marker tells which one was moved. Corvane itself is made without any file, which
        // shows that its mere existence stops the move.
        for (const QString& folder : c.present) {
            if (folder == "Corvane")
                QDir().mkpath(base.filePath(folder));
            else
                writeFile(base.filePath(folder + "/marker"), folder.toUtf8());
        }
        EXPECT_EQ(moveLegacyDataFolder(base.path()), c.moved) << c.name;
        if (!c.becomesCorvane.isEmpty()) {
            EXPECT_EQ(readAll(base.filePath("Corvane/marker")), c.becomesCorvane.toUtf8()) << c.name;
        }
        for (const QString& folder : c.stay)
            EXPECT_EQ(readAll(base.filePath(folder + "/marker")), folder.toUtf8()) << c.name;
        // A second launch changes nothing.
        EXPECT_FALSE(moveLegacyDataFolder(base.path())) << c.name;
    }
}

// --- JSON file store -------------------------------------------------------

std::optional<QJsonArray> decodeArray(const QByteArray& bytes) {
    // Gives nothing both for text that does not parse and for valid JSON of another shape.
    // {"games": []} parses but is an object, so the second condition refuses it; a cut-off array
    // already fails at the first.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

// The optional result is how an encoder can tell the store that it failed. This one has no failing
// case; a test below passes one that returns nothing.
std::optional<QByteArray> encodeArray(const QJsonArray& array) {
    return QJsonDocument(array).toJson();
}

// Covers the round trip, the absence of leftovers and a failing encoder. The encoder has to finish
// before the target is touched, or its failure would cost the games saved earlier.
TEST(CodableFileStore, SavesAtomicallyAndLoadsBack) {
    test::TempDir dir;
    const QString path = dir.filePath("games.json");
    const QJsonArray games{QJsonObject{{"white", "Tal"}}, QJsonObject{{"white", "Petrossian"}}};
    ASSERT_TRUE(CodableFileStore::save(games, path, encodeArray));
    EXPECT_EQ(CodableFileStore::load<QJsonArray>(path, decodeArray), games);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"games.json"});

    // A failed encode leaves the earlier content.
    EXPECT_FALSE(CodableFileStore::save(QJsonArray{}, path,
                                        [](const QJsonArray&) { return std::optional<QByteArray>(); }));
    EXPECT_EQ(CodableFileStore::load<QJsonArray>(path, decodeArray), games);

    // The saveJson and loadJson pair goes through the same store without a caller's own encoder or
    // decoder.
    EXPECT_TRUE(CodableFileStore::saveJson(QJsonDocument(QJsonObject{{"a", 1}}), dir.filePath("o.json")));
    EXPECT_EQ(CodableFileStore::loadJson(dir.filePath("o.json"))->object().value("a").toInt(), 1);
}

// Saving does not make parent folders, unlike the writeFile helper above. The second check makes
// sure that the refused save left no folder behind.
TEST(CodableFileStore, SaveIntoAMissingFolderFailsAndCreatesNothing) {
    test::TempDir dir;
    EXPECT_FALSE(CodableFileStore::save(QJsonArray{}, dir.filePath("missing/games.json"), encodeArray));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

// Four ways to load nothing: no file, no bytes, the wrong shape, and text that does not parse. The
// last two hold content a user could still want, so they must leave a copy before anything may
// replace them.
TEST(CodableFileStore, LoadGivesNothingForMissingEmptyOrOtherShapes) {
    test::TempDir dir;
    writeFile(dir.filePath("empty.json"), "");
    writeFile(dir.filePath("object.json"), R"({"games": []})");
    writeFile(dir.filePath("garbage.json"), "[{\"white\": \"Tal\"");
    for (const char* name : {"missing.json", "empty.json", "object.json", "garbage.json"})
        EXPECT_FALSE(CodableFileStore::load<QJsonArray>(dir.filePath(name), decodeArray)) << name;
    // The damaged files were kept aside, byte for byte; the empty one held nothing.
    EXPECT_TRUE(corruptCopies(dir.path(), "empty.json").isEmpty());
    for (const char* name : {"object.json", "garbage.json"}) {
        const QStringList copies = corruptCopies(dir.path(), name);
        ASSERT_EQ(copies.size(), 1) << name;
        // The copy's name is the original name, then .corrupt- and ten digits. The pattern has no
        // end anchor, so a longer ending matches as well.
        EXPECT_TRUE(QRegularExpression(QString(name) + R"(\.corrupt-\d{10})").match(copies[0]).hasMatch());
        // Comparing with the original also shows that it was copied, not moved: had it gone,
        // readAll would give an empty array.
        EXPECT_EQ(readAll(dir.filePath(copies[0])), readAll(dir.filePath(name)));
    }
    // Once kept aside, the store may start empty and save over it.
    EXPECT_TRUE(CodableFileStore::save(QJsonArray{}, dir.filePath("garbage.json"), encodeArray));
    // A second damage within the same second gets its own copy.
    writeFile(dir.filePath("object.json"), "{");
    // The file now holds other damaged text, so the earlier copy does not cover it. Both must
    // exist afterwards: reusing the first copy's name would lose the first content.
    EXPECT_FALSE(CodableFileStore::load<QJsonArray>(dir.filePath("object.json"), decodeArray));
    EXPECT_EQ(corruptCopies(dir.path(), "object.json").size(), 2);
}

// When damaged content could not be copied aside, the file itself is the last place that holds it,
// so the store refuses to save there.
TEST(CodableFileStore, NeverOverwritesWhatItCouldNeitherReadNorKeep) {
    test::TempDir dir;
    // So long a name that its ".corrupt-…" copy cannot be made.
    const QString path = dir.filePath(QString(240, 'g') + ".json");
    // The name has 240 + 5 = 245 characters. Adding .corrupt- and ten digits makes 264, past the
    // 255 bytes that common Linux file systems allow for a name, so making the copy fails.
    writeFile(path, "damaged");
    EXPECT_FALSE(CodableFileStore::load<QJsonArray>(path, decodeArray));
    EXPECT_FALSE(CodableFileStore::save(QJsonArray{}, path, encodeArray));
    EXPECT_EQ(readAll(path), "damaged");
    // Once the file reads again, saving is allowed again.
    writeFile(path, "[]");
    // The load comes before the save on purpose: a good read shows that no unkept damaged content
    // is at stake any more.
    EXPECT_TRUE(CodableFileStore::load<QJsonArray>(path, decodeArray));
    EXPECT_TRUE(CodableFileStore::save(QJsonArray{1}, path, encodeArray));
}

// Permissions can be given with the write, for content other users must not read. The mask keeps
// just the group and other read bits, and both have to be off.
TEST(CodableFileStore, CanWritePrivateFiles) {
    test::TempDir dir;
    const QString path = dir.filePath("secret.json");
    ASSERT_TRUE(
        CodableFileStore::writeAtomically(path, "{}", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

// --- whole reads -----------------------------------------------------------

// Any size, from a file or a link to one, and from the system's files that give
// no size; nothing from what is not there or is a folder.
TEST(ReadWholeFile, ReadsEveryByteOfAFileAndNothingElse) {
    // The large file is a run of distinct numbers up to the first size of at least 300000 bytes,
    // so a lost, repeated or misplaced block changes the content, which a file of one repeated
    // byte would hide.
    test::TempDir dir;
    QByteArray large;
    for (int i = 0; large.size() < 300000; ++i)
        large += QByteArray::number(i) + ' ';
    writeFile(dir.filePath("large.bin"), large);
    writeFile(dir.filePath("small.json"), "{}");
    writeFile(dir.filePath("empty"), "");
    ASSERT_TRUE(QFile::link(dir.filePath("small.json"), dir.filePath("link.json")));
    QDir().mkpath(dir.filePath("folder"));
    // An empty file and an unreadable path must stay distinct: the first expects a value of zero
    // length, the second no value at all. Comparing optionals checks for presence before content.
    struct Case {
        QString path;
        std::optional<QByteArray> bytes;
    };
    for (const Case& c :
         {Case{dir.filePath("large.bin"), large}, Case{dir.filePath("small.json"), "{}"},
          Case{dir.filePath("link.json"), "{}"}, Case{dir.filePath("empty"), ""},
          Case{dir.filePath("absent"), std::nullopt}, Case{dir.filePath("folder"), std::nullopt}}) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(readWholeFile(c.path), c.bytes);
    }
    // Files under /proc report a size of zero although reading them gives text. A reader that
    // sized its buffer from the reported length would return nothing here, so the loop has to run
    // until end of file.
    const std::optional<QByteArray> status = readWholeFile(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->startsWith("Name:")) << status->left(40).toStdString();
    // VmRSS comes well after the Name line, so finding it shows that reading went on past the
    // beginning.
    EXPECT_TRUE(status->contains("VmRSS:")) << "read to its end";
}

// --- atomic writes ---------------------------------------------------------

class AtomicWrite : public ::testing::Test {
  protected:
    // The destructor runs after a fatal assertion too, so a replaced sync function cannot reach
    // the tests that follow.
    ~AtomicWrite() override { fileDataSync().reset(); }
};

// The sync hook is used as a probe between write and rename. At that moment the file being synced
// must hold all the new bytes while the target still holds the old ones; in any other order, a
// power cut could leave the final name on incomplete data.
TEST_F(AtomicWrite, TheDataIsOnTheDiskBeforeTheFileTakesItsName) {
    test::TempDir dir;
    const QString path = dir.filePath("games.json");
    writeFile(path, "old");
    // Small enough to wait in Qt's buffer until flushed.
    const QByteArray fresh(3000, 'n');
    // What was seen during one sync: the content behind the descriptor, and the content under the
    // final name.
    struct Sync {
        QByteArray synced;
        QByteArray atTarget;
    };
    std::vector<Sync> syncs;
    // The lambda refers to locals of this test, so it must not be called after the body ends; the
    // install further down and the fixture's reset replace it.
    fileDataSync().install([&](int fd) {
        // Opening /proc/self/fd/N gives a reader with its own offset, so it starts at the first
        // byte wherever the writer stands. It sees what was handed to the kernel, not what still
        // waits in a buffer of the process.
        syncs.push_back({readAll(QStringLiteral("/proc/self/fd/%1").arg(fd)), readAll(path)});
        return ::fdatasync(fd);
    });
    ASSERT_TRUE(writeFileAtomically(path, fresh));
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_EQ(syncs[0].synced, fresh) << "every byte reached the file before its sync";
    EXPECT_EQ(syncs[0].atTarget, "old") << "the sync came before the rename";
    EXPECT_EQ(readAll(path), fresh);

    // A failed sync keeps the old file.
    fileDataSync().install([](int) {
        // Fails as fdatasync itself would, with -1 and errno set.
        errno = EIO;
        return -1;
    });
    QString error;
    EXPECT_FALSE(writeFileAtomically(path, "{}", std::nullopt, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), fresh);
    // Hidden files are listed too, because the temporary names begin with a dot and a leftover
    // would otherwise go unseen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"games.json"});
}

// The temporary name does not grow with the final one; a replaced file keeps
// its mode, and a link stays a link to the file it names.
TEST_F(AtomicWrite, ReplacesLongNamesModesAndLinksAsTheyWere) {
    test::TempDir dir;
    // 251 + 4 gives 255 characters, the longest name common Linux file systems take. A temporary
    // name made by adding an ending to this one would be refused.
    const QString longest = dir.filePath(QString(251, 'l') + ".pgn");
    ASSERT_TRUE(writeFileAtomically(longest, "1. e4 *"));
    EXPECT_EQ(readAll(longest), "1. e4 *");

    const QString shared = dir.filePath("shared.json");
    writeFile(shared, "old");
    // The User flags stand for the rights of the current user, which Qt reports beside the Owner
    // flags. The process owns the file, so they must be in the expected value for the comparison
    // to hold.
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                      QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(shared, mode));
    ASSERT_TRUE(writeFileAtomically(shared, "new"));
    EXPECT_EQ(QFileInfo(shared).permissions(), mode);

    const QString link = dir.filePath("link.json");
    ASSERT_TRUE(QFile::link(shared, link));
    // Renaming onto the link's own path would put a plain file in its place and leave shared.json
    // old. The target therefore has to be resolved before the rename.
    ASSERT_TRUE(writeFileAtomically(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(shared), "through the link");
    // Three entries are expected: the long name, shared.json and link.json. A forgotten temporary
    // file would make it four.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
}

// A save killed between its write and its rename leaves its temporary file;
// the next launch removes it, and nothing else.
TEST_F(AtomicWrite, TemporaryFilesOfInterruptedSavesAreRemoved) {
    test::TempDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Library"));
    const QString path = dir.filePath("Library/games.json");
    ASSERT_TRUE(writeFileAtomically(path, "[]"));
    const QString temporary = dir.filePath("Library/.corvane-save-k3Xw9Q");
    const QString versionTemporary = dir.filePath(".corvane-save-Zq81Bx");
    // Has the right form of name but is new, as the file of a save still under way would be.
    // Removing it would break that save.
    const QString fresh = dir.filePath("Library/.corvane-save-aB3dE9");
    // A user's own names, some of which look like a random ending.
    const QString kept[] = {path,
                            dir.filePath("analyses.sqlite"),
                            dir.filePath("Library/games.json.bak"),
                            dir.filePath("Library/games.json.corrupt-1700000000"),
                            dir.filePath("notes.txt"),
                            dir.filePath("notes.txt.backup"),
                            dir.filePath("Library/games.json.k3Xw9Q"),
                            dir.filePath(".corvane-save-toolong"),
                            dir.filePath(".corvane-save-abc")};
    // Sets the modification time 120 seconds back. The file has to be open for setFileTime, and
    // ReadWrite opens it without cutting its content.
    const auto backdate = [](const QString& file) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-120), QFileDevice::FileModificationTime));
    };
    for (const QString& file : {temporary, versionTemporary})
        writeFile(file, "half");
    for (const QString& file : kept)
        if (file != path)
            writeFile(file, "x");
    // The kept files are made old as well, so it is their names that save them and not their age.
    // This comes after the writing, since a write would set the time to now again.
    for (const QString& file : kept)
        backdate(file);
    backdate(temporary);
    backdate(versionTemporary);
    writeFile(fresh, "a save running now");

    // The result counts the removed files, here the two old temporary ones.
    EXPECT_EQ(removeInterruptedSaves(dir.path()), 2);
    EXPECT_FALSE(QFile::exists(temporary));
    EXPECT_FALSE(QFile::exists(versionTemporary));
    EXPECT_TRUE(QFile::exists(fresh));
    for (const QString& file : kept)
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
}

// --- resources -------------------------------------------------------------

TEST(CoreResourceLocator, LooksInTheResourceFoldersThenTheBaseThenBesideTheProgram) {
    test::TempDir root;
    const QString share = root.filePath("prefix/share/corvane");
    const QString base = root.filePath("base");
    const QString bin = root.filePath("prefix/bin");
    writeFile(bin + "/corvane", "program");
    writeFile(share + "/Book.bin", "shared");
    writeFile(bin + "/Book.bin", "beside");
    // A name no shipped resource has, so the build tree's folder cannot answer first.
    writeFile(base + "/sample.tsv", "base");
    writeFile(bin + "/sample.tsv", "beside");
    writeFile(bin + "/only.txt", "beside");
    const QString program = bin + "/corvane";
    // The list follows from the program's path: prefix/bin/corvane leads to prefix/share/corvane,
    // which must come first.
    const QStringList folders = CoreResourceLocator::resourceFolders(program);
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_EQ(folders.first(), share);
    auto provider = [&] { return base; };

    EXPECT_EQ(CoreResourceLocator::locate("Book", "bin", folders, provider, program), share + "/Book.bin");
    EXPECT_EQ(CoreResourceLocator::locate("sample", "tsv", folders, provider, program), base + "/sample.tsv");
    // Without a base provider that step is skipped, and the copy beside the program answers
    // instead.
    EXPECT_EQ(CoreResourceLocator::locate("sample", "tsv", folders, {}, program), bin + "/sample.tsv");
    EXPECT_EQ(CoreResourceLocator::locate("only", "txt", folders, provider, program), bin + "/only.txt");
    EXPECT_FALSE(CoreResourceLocator::locate("missing", "bin", folders, provider, program));
    EXPECT_FALSE(
        CoreResourceLocator::locate("share", "", folders, provider, program)); // folders are not files
}

// With no resource folders and no provider, the folder of the program is the one place left to
// look. The copy beside the link is a decoy: it would be found if the link were not resolved. The
// expected path is canonical because the temporary folder may itself be reached through a link.
TEST(CoreResourceLocator, FollowsALinkedProgramToItsRealFolder) {
    test::TempDir root;
    writeFile(root.filePath("real/corvane"), "program");
    writeFile(root.filePath("real/eco.tsv"), "real");
    writeFile(root.filePath("links/eco.tsv"), "link");
    ASSERT_TRUE(QFile::link(root.filePath("real/corvane"), root.filePath("links/corvane")));
    EXPECT_EQ(CoreResourceLocator::locate("eco", "tsv", {}, {}, root.filePath("links/corvane")),
              QFileInfo(root.filePath("real/eco.tsv")).canonicalFilePath());
}

// A program of the build tree also reads the sources' files; an installed
// one reads its prefix's folder only, so a broken install is not hidden.
TEST(CoreResourceLocator, OnlyTheBuildTreesProgramsReachIntoTheSources) {
    const QString sources = QString(CORVANE_SOURCE_DIR) + "/resources";
    const QString running = CoreResourceLocator::executablePath();
    // The build-tree rule is tested on the running program itself, so the test depends on the
    // executable's name and on running from the build folder.
    EXPECT_TRUE(running.endsWith("/test_core_storage"));
    EXPECT_EQ(CoreResourceLocator::resourceFolders(running),
              (QStringList{QString(CORVANE_BINARY_DIR) + "/share/corvane", sources}));

    test::TempDir prefix;
    writeFile(prefix.filePath("bin/corvane"), "program");
    EXPECT_EQ(CoreResourceLocator::resourceFolders(prefix.filePath("bin/corvane")),
              QStringList{prefix.filePath("share/corvane")});
    // eco.tsv is present among the project's resources, as the next test requires it with success.
    // Finding nothing here therefore means that the search did not fall back to the sources.
    EXPECT_FALSE(CoreResourceLocator::locate(
        "eco", "tsv", CoreResourceLocator::resourceFolders(prefix.filePath("bin/corvane")), {},
        prefix.filePath("bin/corvane")))
        << "an install without its data finds none";
    EXPECT_EQ(CoreResourceLocator::resourceFolders({}), QStringList());
}

// A file an install must hold and lacks is said to the reporter once.
TEST(CoreResourceLocator, AMissingRequiredFileIsReportedOncePerName) {
    QStringList heard;
    CoreResourceLocator::setMissingReporter([&](const QString& name) { heard << name; });
    // A file that is found is not reported. The missing wK is asked for twice but heard once, and
    // its name reaches the reporter joined as Pieces/none/wK.svg, the same form reportMissing
    // takes.
    EXPECT_TRUE(CoreResourceLocator::required("eco", "tsv"));
    EXPECT_FALSE(CoreResourceLocator::required("Pieces/none/wK", "svg"));
    EXPECT_FALSE(CoreResourceLocator::required("Pieces/none/wK", "svg"));
    CoreResourceLocator::reportMissing("Pieces/none/bK.svg");
    // Removed before the list it refers to goes out of scope.
    CoreResourceLocator::setMissingReporter({});
    EXPECT_EQ(heard, (QStringList{"Pieces/none/wK.svg", "Pieces/none/bK.svg"}));
}

// Found missing before the journal is in place, as at launch: said to the
// first reporter installed, once, and never to a later one.
TEST(CoreResourceLocator, AFileMissingBeforeTheReporterIsSaidOnceItIsInPlace) {
    // With no reporter, missing names are held back without repeats, in the order first met: wQ,
    // then bQ, with the second wQ dropped. Installing a reporter hands them over at once. The
    // names differ from those of the test above, since a name already told is remembered even when
    // the reporter changes.
    CoreResourceLocator::setMissingReporter({});
    EXPECT_FALSE(CoreResourceLocator::required("Pieces/early/wQ", "svg"));
    CoreResourceLocator::reportMissing("Pieces/early/bQ.svg");
    CoreResourceLocator::reportMissing("Pieces/early/wQ.svg");
    QStringList heard;
    CoreResourceLocator::setMissingReporter([&](const QString& name) { heard << name; });
    EXPECT_EQ(heard, (QStringList{"Pieces/early/wQ.svg", "Pieces/early/bQ.svg"}));
    CoreResourceLocator::reportMissing("Pieces/early/bQ.svg");
    QStringList later;
    // Replaces the first reporter. Both lists are checked afterwards: the first must not have
    // grown, and the second must have received nothing old.
    CoreResourceLocator::setMissingReporter([&](const QString& name) { later << name; });
    CoreResourceLocator::setMissingReporter({});
    EXPECT_EQ(heard.size(), 2);
    EXPECT_TRUE(later.isEmpty());
}

// Looks up the same name before and after installing the folder, so the second answer can come
// from nowhere else. The hook is reset at the end because it refers to a local folder that is
// deleted with the test.
TEST(CoreResourceLocator, AnExtraBaseFolderIsLookedIn) {
    test::TempDir base;
    writeFile(base.filePath("probe-resource.dat"), "x");
    EXPECT_FALSE(CoreResourceLocator::url("probe-resource", "dat"));
    CoreResourceLocator::resourceBaseFolder().install([&] { return base.path(); });
    EXPECT_EQ(CoreResourceLocator::url("probe-resource", "dat"), base.filePath("probe-resource.dat"));
    CoreResourceLocator::resourceBaseFolder().reset();
}

} // namespace
} // namespace corvane
