/*
 * Checks the studies store against a real folder: the PGN files it lists, and the JSON files
 * beside them that hold the index, the folders, the waiting filings and the metadata. Most tests
 * write files, open a store, reload it, then compare its entries with what is on disk. The fixture
 * records the toasts shown and counts the synced writes, so a test can also show that nothing was
 * said or nothing was written. Damage and failed writes are made with real files, cut contents or
 * a directory standing where a file should go. Several tests open a second store on the same
 * folder to check that what was written reads back the same.
 */
#include "core/studies/StudiesStore.h"
#include "core/studies/TagsStore.h"

#include "StudyFolderTest.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImportError.h"

#include "core/util/AtomicFile.h"
#include "core/util/JsonCoding.h"
#include "core/util/SHA256Portable.h"
#include "core/util/ToastSink.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <unistd.h>

using namespace corvane;

namespace {

struct Toast {
    QString message;
    ToastLevel level;
    QString icon;
    double seconds;
};

// A store on a fresh folder, the toasts it shows and the atomic writes it makes.
class StudiesStoreTest : public test::StudyFolderTest {
  protected:
    void SetUp() override {
        // Both hooks capture this fixture, so `TearDown` must reset them before it is destroyed.
        toastSink().install(
            [this](const QString& message, ToastLevel level, const QString& icon, double seconds) {
                toasts.push_back({message, level, icon, seconds});
            });
        // Counts the write and still syncs it, so the files behave as they would without the hook.
        fileDataSync().install([this](int fd) {
            ++writes;
            return ::fdatasync(fd);
        });
    }
    void TearDown() override {
        toastSink().reset();
        fileDataSync().reset();
    }

    // A missing file reads as empty, just like an empty one; use `QFileInfo::exists` where the
    // difference matters.
    QByteArray readFile(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The event goes between the quotes as it stands, so a quote in it would have to come already
    // escaped.
    void writeStudy(const QString& name, const QString& event) const {
        writeFile(name, ("[Event \"" + event + "\"]\n[Type \"Study\"]\n\n1. e4 *\n").toUtf8());
    }
    // Call it after the file's last write, since writing moves the date again. A failed assertion
    // here leaves only this helper, not the test that called it.
    void setDate(const QString& name, const QDateTime& date) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime));
    }
    // Gives bare file names, not paths, ready to compare with the name expected for a copy.
    QStringList corruptCopies(const QString& name) const {
        return QDir(folder).entryList({name + ".corrupt-*"}, QDir::Files);
    }

    std::vector<Toast> toasts;
    int writes = 0;
};

const QUuid folderX = QUuid::fromString(QStringLiteral("aaaaaaaa-0000-0000-0000-000000000001"));
const QUuid tagR = QUuid::fromString(QStringLiteral("bbbbbbbb-0000-0000-0000-000000000001"));
const QUuid tagS = QUuid::fromString(QStringLiteral("bbbbbbbb-0000-0000-0000-000000000002"));

TEST(StudiesStoreNames, SanitizedFileName) {
    // Characters that file names can't hold become spaces, then the ends are trimmed, and an empty
    // result is "Untitled": "/:*" turns into three spaces, then nothing. Leading dots become
    // underscores after the trim, as " .x" shows, so no study becomes a hidden file, while dots at
    // the end stay. Control characters inside a title become underscores. Double spaces are not
    // merged: the colon in "française: ligne" leaves two.
    const std::pair<QString, QString> cases[] = {
        {"a/b", "a b"},
        {"\nX\n", "X"},
        {"/:*", "Untitled"},
        {" \\ ? \" < > | ", "Untitled"},
        {"", "Untitled"},
        {".Ouverture", "_Ouverture"},
        {"..x", "__x"},
        {" .x", "_x"},
        {"a.b.", "a.b."},
        {QString("a") + QChar(1) + "b", "a_b"},
        {QString("a") + QChar(0) + "b", "a_b"},
        {"Défense française: ligne 1", "Défense française  ligne 1"},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(StudiesStore::sanitizedFileName(title), expected) << title.toStdString();
}

// Sixteen of the digest's twenty bytes are used and the last four, 9cd0d89d, are dropped. No
// version bits are set: the third group stays 816a, where a standard version 5 UUID would have
// 516a. The index is keyed by these ids, so another way to derive them would lose the filing of
// existing studies.
TEST(StudiesStoreNames, StudyIDIsTheFirstBytesOfTheNamesSHA1) {
    // SHA-1("abc") = a9993e36 4706816a ba3e2571 7850c26c 9cd0d89d
    EXPECT_EQ(StudiesStore::studyID("abc"),
              QUuid::fromString(QStringLiteral("a9993e36-4706-816a-ba3e-25717850c26c")));
    // Case counts: two names that differ only in case are two studies.
    EXPECT_NE(StudiesStore::studyID("a.pgn"), StudiesStore::studyID("A.pgn"));
}

TEST_F(StudiesStoreTest, UniqueFileURLSkipsTakenNamesButNotTheStudysOwn) {
    StudiesStore store(folder, false);
    // "?", "" and "/" all come down to "Untitled", so each call below asks for the same name and
    // numbering starts at 2. The store is never reloaded in between, so taken names are looked for
    // on disk.
    EXPECT_EQ(store.uniqueFileURL("?"), path("Untitled.pgn"));
    writeStudy("Untitled.pgn", "?");
    EXPECT_EQ(store.uniqueFileURL(""), path("Untitled 2.pgn"));
    writeStudy("Untitled 2.pgn", "?");
    EXPECT_EQ(store.uniqueFileURL("/"), path("Untitled 3.pgn"));
    // The second argument is the file the study already has. Without that exception, saving a
    // study in place would move it to "Untitled 3.pgn".
    EXPECT_EQ(store.uniqueFileURL("", path("Untitled.pgn")), path("Untitled.pgn"));
    EXPECT_EQ(store.uniqueFileURL("", path("Untitled 2.pgn")), path("Untitled 2.pgn"));
}

TEST_F(StudiesStoreTest, ALongTitleIsSavedUnderANameCutAtAWholeCharacter) {
    StudiesStore store(folder, false);
    // Each "é" is two bytes in UTF-8, so the title takes 600, and a file name may have 255. With
    // ".pgn", 251 bytes are left, enough for 125 letters: 250 + 4 = 254. With " 2.pgn", 249 are
    // left, enough for 124 letters: 248 + 6 = 254. In both cases one byte stays free, since half a
    // letter would not be valid text.
    const QString title(300, QChar(u'é'));
    for (const QString& ending : {QStringLiteral(".pgn"), QStringLiteral(" 2.pgn")}) {
        SCOPED_TRACE(ending.toStdString());
        // A new document each time, so the second save finds the cut name taken by another study
        // and has to fit the number in as well.
        const auto document = GameDocument::newStudy(title);
        const QString saved = store.save(*document, true);
        const QString name = QFileInfo(saved).fileName();
        EXPECT_TRUE(QFileInfo::exists(saved));
        EXPECT_TRUE(name.endsWith(ending));
        EXPECT_LE(name.toUtf8().size(), 255);
        EXPECT_GT(name.toUtf8().size(), 250);
        // Only the file name is cut; the title in the tag stays whole.
        EXPECT_EQ(StudiesStore::headerTitle(QString::fromUtf8(readFile(name))), title);
    }
    EXPECT_TRUE(toasts.empty());
}

// A save killed before its rename leaves a temporary file; each store clears
// its own when it opens, once they are a minute old, and touches nothing else.
TEST_F(StudiesStoreTest, OpeningTheStoresRemovesOnlyTheirInterruptedSaves) {
    const QString exercises = dir.filePath("Exercices");
    QDir().mkpath(exercises);
    QDir().mkpath(folder);
    const auto make = [](const QString& file, bool old) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half");
        // Flushed before the date is set: bytes written out on closing would move the date back to
        // now.
        f.flush();
        if (old) {
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-120),
                                      QFileDevice::FileModificationTime));
        }
    };
    // One leftover in each folder that a store below looks after: the studies, the exercises, and
    // the parent folder given to the tags store.
    const QString leftovers[] = {path(".corvane-save-kixCuO"), exercises + "/.corvane-save-uvIuqX",
                                 dir.filePath(".corvane-save-Tg81xQ")};
    // All but the last are as old as the leftovers, so their names alone must spare them. The last
    // has a leftover's name but is new: it could belong to a save still under way.
    const QString kept[] = {path("Etude 0.pgn"), path("notes.txt.backup"), dir.filePath("notes.txt.bak"),
                            exercises + "/Exercice.pgn.uvIuqX", path(".corvane-save-fresh1")};
    for (const QString& file : leftovers)
        make(file, true);
    for (const QString& file : kept)
        make(file, !file.endsWith("fresh1"));

    // No reload follows: opening alone does the clearing.
    StudiesStore studies(folder, false);
    StudiesStore exerciseStore(exercises, false);
    TagsStore tags(dir.path());
    for (const QString& file : leftovers)
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    for (const QString& file : kept)
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
}

TEST_F(StudiesStoreTest, HeaderTitleAndColour) {
    EXPECT_EQ(StudiesStore::headerTitle("[EventDate \"2024.01.01\"]\n[Event \"Najdorf\"]\n"), "2024.01.01");
    // Blanks around the tag are ignored, and escaped quotes neither end the value nor lose their
    // backslashes.
    EXPECT_EQ(StudiesStore::headerTitle("  \t[Event \"a \\\"b\\\" c\"]\t\n"), "a \\\"b\\\" c");
    // The search stops at the first blank line, so text that looks like a tag among the moves is
    // never taken for one.
    EXPECT_EQ(StudiesStore::headerTitle("[Site \"x\"]\n\n[Event \"after the blank line\"]\n"), std::nullopt);
    // One quote can't both open and close a value.
    EXPECT_EQ(StudiesStore::headerTitle("[Event \"]\n"), std::nullopt);

    // A letter or a whole word is accepted, in either case. A value that names no colour is passed
    // over and the search goes on, so "x" followed by "Black" gives black; the blank line ends it
    // as it does for titles.
    const std::pair<QString, std::optional<chess::Color>> colours[] = {
        {"[StudyColor \"b\"]", chess::Color::black},
        {"[StudyColor \"white\"]", chess::Color::white},
        {"[StudyColor \"x\"]\r\n[StudyColor \"Black\"]", chess::Color::black},
        {"[StudyColor \"x\"]", std::nullopt},
        {"[StudyColor \"\"]", std::nullopt},
        {"[Event \"e\"]\n\n[StudyColor \"White\"]", std::nullopt},
    };
    for (const auto& [header, colour] : colours)
        EXPECT_EQ(StudiesStore::headerStudyColor(header), colour) << header.toStdString();
}

TEST_F(StudiesStoreTest, HeaderReading) {
    QDir().mkpath(folder);
    // Windows-1252 accents are no UTF-8: no header, so the file name titles it.
    writeFile("Défense.pgn", QByteArray("[Event \"D\xe9"
                                        "fense fran\xe7"
                                        "aise\"]\n\n1. e4 e6 *\n"));
    EXPECT_EQ(StudiesStore::readHeader(path("Défense.pgn")), std::nullopt);

    // A tag block longer than the first read, with no blank line in it, is read whole.
    QByteArray longHeader = "[Site \"" + QByteArray(10000, 'x') + "\"]\n[Event \"Long\"]\n";
    writeFile("Long.pgn", longHeader);
    const auto header = StudiesStore::readHeader(path("Long.pgn"));
    ASSERT_TRUE(header);
    // The text is plain ASCII, so its length in characters equals the file's length in bytes.
    EXPECT_EQ(header->size(), longHeader.size());
    EXPECT_EQ(StudiesStore::headerTitle(*header), "Long");

    // A short file is its own header; a missing one has none.
    writeStudy("Court.pgn", "Court");
    EXPECT_EQ(StudiesStore::headerTitle(*StudiesStore::readHeader(path("Court.pgn"))), "Court");
    EXPECT_EQ(StudiesStore::readHeader(path("absent.pgn")), std::nullopt);

    StudiesStore store(folder, false);
    store.reload();
    // An unreadable header costs the study its title, not its place in the list.
    ASSERT_TRUE(entry(store, "Défense.pgn"));
    EXPECT_EQ(entry(store, "Défense.pgn")->title, "Défense");
    EXPECT_EQ(entry(store, "Long.pgn")->title, "Long");
}

TEST_F(StudiesStoreTest, ReloadListsVisiblePGNFilesByTitle) {
    // Neither directory may be listed, not even the one whose name ends in ".pgn".
    QDir().mkpath(folder + "/.snapshots");
    QDir().mkpath(folder + "/dossier.pgn");
    writeStudy("b.PGN", "alpha");
    writeStudy("a.pgn", "Alpha");
    // An empty event counts as none, so this study is titled "c" after its file, as "d.pgn" is for
    // want of the tag.
    writeStudy("c.pgn", "");
    writeStudy(".cachée.pgn", "Cachée");
    writeStudy("notes.txt", "Notes");
    writeFile("d.pgn", "[StudyColor \"Black\"]\n\n*\n");
    // A link to a study lists as one; a link to nothing does not.
    ASSERT_TRUE(QFile::link(path("a.pgn"), path("lien.pgn")));
    ASSERT_TRUE(QFile::link(path("absente.pgn"), path("morte.pgn")));
    StudiesStore store(folder, false);
    int notified = 0;
    QObject::connect(&store, &StudiesStore::entriesChanged, [&] { ++notified; });
    store.reload();
    QStringList titles;
    for (const StudyEntry& e : store.entries())
        titles << e.title;
    // Equal titles but for case keep the order of the file names (a.pgn, b.PGN, lien.pgn).
    EXPECT_EQ(titles, (QStringList{"Alpha", "alpha", "Alpha", "c", "d"}));
    // The entry keeps the link's own path, not that of the study it leads to.
    EXPECT_EQ(entry(store, "lien.pgn")->fileURL, path("lien.pgn"));
    EXPECT_EQ(entry(store, "d.pgn")->studyColor, chess::Color::black);
    EXPECT_EQ(entry(store, "b.PGN")->fileURL, path("b.PGN"));
    // Five studies found, one signal: listeners are told once per reload, not once per entry.
    EXPECT_EQ(notified, 1);

    // A changed title of the same studies is taken.
    writeStudy("c.pgn", "Gamma");
    store.reload();
    EXPECT_EQ(entry(store, "c.pgn")->title, "Gamma");
}

// A reload reads again only the files whose date or size moved since the last listing; a
// file changed within a step of the clock keeps its date, so only older files are trusted.
TEST_F(StudiesStoreTest, AReloadTakesEveryChangedHeader) {
    // A day old is well beyond the clock's step, so this file's date can be trusted to tell a
    // change. The other file is listed as soon as it is written.
    const QDateTime yesterday = QDateTime::currentDateTimeUtc().addDays(-1);
    writeStudy("ancien.pgn", "AVANT");
    setDate("ancien.pgn", yesterday);
    writeStudy("frais.pgn", "AVANT");
    StudiesStore store(folder, false);
    store.reload();
    // Read back from the disk, so that the rewritten file can be given exactly the date the store
    // saw.
    const QDateTime fresh = QFileInfo(path("frais.pgn")).lastModified();
    struct Case {
        const char* name;
        QDateTime date; // the changed file's date
    };
    // The same size each time: only the date can tell, and a fresh file keeps its date.
    for (const Case& c : {Case{"ancien.pgn", yesterday.addSecs(60)}, Case{"frais.pgn", fresh}}) {
        SCOPED_TRACE(c.name);
        writeStudy(c.name, "APRES");
        setDate(c.name, c.date);
        // "AVANT" and "APRES" both have five letters. Were the sizes to differ, the reload would
        // notice by size and the test would prove nothing about dates.
        ASSERT_EQ(QFileInfo(path(c.name)).size(), QFileInfo(path("ancien.pgn")).size());
        store.reload();
        EXPECT_EQ(entry(store, c.name)->title, "APRES");
    }
}

// A store that lists the folder again after edits, additions and removals of studies and of
// their filing holds what a store listing it for the first time reads, and tells its listeners
// once, with every study already in its folder.
TEST_F(StudiesStoreTest, AReloadListsWhatAFreshStoreReads) {
    // Old dates let the second listing trust what it remembers of unchanged files, so the
    // comparison with a fresh store covers that shortcut and not just a full read.
    const QDateTime yesterday = QDateTime::currentDateTimeUtc().addDays(-1);
    for (const char* name : {"kept.pgn", "dated.pgn", "grown.pgn", "named.pgn", "gone.pgn", "coloured.pgn"}) {
        writeStudy(name, QString(name).toUpper());
        setDate(name, yesterday);
    }
    const QUuid kept = StudiesStore::studyID("kept.pgn"), grown = StudiesStore::studyID("grown.pgn");
    // At first "kept" and "grown" share a folder, and "kept" has a tag and a sort number. The
    // later index drops "grown", adds a tag to "kept" and files "new.pgn", which did not exist
    // yet.
    writeFile(studyfiles::indexFileName,
              studyfiles::encodeIndex({{kept, {folderX, {tagR}, 3}}, {grown, {folderX, {}, std::nullopt}}}));
    StudiesStore store(folder, false);
    store.reload();
    writeStudy("dated.pgn", "DATED2");
    setDate("dated.pgn", yesterday.addSecs(60));
    // Same date, another size.
    writeStudy("grown.pgn", "GROWN, longer");
    setDate("grown.pgn", yesterday);
    // The event tag is gone, so the title has to fall back from "NAMED.PGN" to "named".
    writeFile("named.pgn", "[Type \"Study\"]\n\n1. e4 *\n");
    setDate("named.pgn", yesterday.addSecs(60));
    writeFile("coloured.pgn", "[Event \"COLOURED\"]\n[StudyColor \"White\"]\n\n*\n");
    setDate("coloured.pgn", yesterday.addSecs(60));
    ASSERT_TRUE(QFile::remove(path("gone.pgn")));
    writeStudy("new.pgn", "NEW");
    setDate("new.pgn", yesterday);
    // Refiled behind the store's back: one study leaves the folder, another joins it.
    writeFile(studyfiles::indexFileName,
              studyfiles::encodeIndex({{kept, {folderX, {tagR, tagS}, 3}},
                                       {StudiesStore::studyID("new.pgn"), {folderX, {}, 0}}}));
    // Connected after the first reload, so only later signals are counted.
    int notified = 0;
    std::optional<QUuid> newFolderWhenTold;
    QObject::connect(&store, &StudiesStore::entriesChanged, [&] {
        ++notified;
        // Looked up inside the handler to see what a listener sees at that moment. A store that
        // signalled first and applied the index after would pass a check made once the reload is
        // over.
        if (const StudyEntry* added = entry(store, "new.pgn"))
            newFolderWhenTold = added->folderID;
    });
    store.reload();
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(newFolderWhenTold, folderX);

    // Each entry becomes one line of text holding its fields, so two stores compare as lists and a
    // failure prints the field that differs.
    const auto facts = [](const StudiesStore& s) {
        QStringList lines;
        for (const StudyEntry& e : s.entries()) {
            QStringList tags;
            for (const QUuid& tag : e.tagIDs)
                tags << tag.toString();
            lines << QStringList{e.fileURL,
                                 e.id.toString(),
                                 e.title,
                                 e.studyColor ? QString::number(int(*e.studyColor)) : "-",
                                 QString::number(e.modifiedAt.toMSecsSinceEpoch()),
                                 e.folderID ? e.folderID->toString() : "-",
                                 tags.join(','),
                                 e.sortIndex ? QString::number(*e.sortIndex) : "-"}
                         .join('|');
        }
        return lines;
    };
    const auto freshFacts = [&] {
        // Has nothing remembered from an earlier listing, so it reads every file: this is the
        // reference for the store that took the shortcut.
        StudiesStore fresh(folder, false);
        fresh.reload();
        return facts(fresh);
    };
    EXPECT_EQ(facts(store), freshFacts());
    QStringList titles;
    for (const StudyEntry& e : store.entries())
        titles << e.title;
    // Titles sort without regard to case: "named" comes before "NEW", though capitals come first
    // in byte order.
    EXPECT_EQ(titles, (QStringList{"COLOURED", "DATED2", "GROWN, longer", "KEPT.PGN", "named", "NEW"}));
    EXPECT_EQ(entry(store, "kept.pgn")->modifiedAt, yesterday) << "the file's own date, to the millisecond";
    EXPECT_EQ(entry(store, "kept.pgn")->tagIDs, (QList<QUuid>{tagR, tagS}));
    EXPECT_EQ(entry(store, "grown.pgn")->folderID, std::nullopt);

    store.reload();
    EXPECT_EQ(notified, 1) << "nothing changed, nobody told";

    // An index of the same size, edited in place, is read again.
    QByteArray edited = readFile(studyfiles::indexFileName);
    // Both ids have the same length as text, so the file's size doesn't change and size alone
    // can't reveal the edit.
    edited.replace(json::uuidText(folderX).toLatin1(), json::uuidText(tagR).toLatin1());
    // Makes sure the replacement found the id; otherwise the reload would have nothing to notice.
    ASSERT_NE(edited, readFile(studyfiles::indexFileName));
    writeFile(studyfiles::indexFileName, edited);
    store.reload();
    EXPECT_EQ(notified, 2);
    // The tag's id now stands where the folder's was, and is taken as a folder id without any
    // folder of that id being known.
    EXPECT_EQ(entry(store, "new.pgn")->folderID, tagR);
    EXPECT_EQ(facts(store), freshFacts());
}

// A listing made on another thread is taken as a reload would end; when the
// store's studies changed after its base was taken, the folder is listed again
// instead, so what changed meanwhile is neither lost nor brought back.
TEST_F(StudiesStoreTest, AListingMadeElsewhereIsTakenUnlessTheStudiesChangedMeanwhile) {
    writeStudy("a.pgn", "A");
    writeStudy("b.pgn", "B");
    StudiesStore store(folder, false);
    store.reload();
    const auto titles = [&] {
        QStringList list;
        for (const StudyEntry& e : store.entries())
            list << e.title;
        return list;
    };
    const auto listedOnAThread = [&] {
        StudiesStore::Listing listing;
        // The base is captured on the calling thread, before the new one starts, and `list` works
        // from that copy, so the thread never touches the store. Joining makes the listing
        // complete before it is returned.
        std::thread([&, base = store.listingBase()] { listing = StudiesStore::list(base); }).join();
        return listing;
    };

    writeStudy("c.pgn", "C");
    int notified = 0;
    QObject::connect(&store, &StudiesStore::entriesChanged, [&] { ++notified; });
    // Nothing changed in the store since the base was taken, so the listing is adopted as it is:
    // "C" appears, with a single signal.
    store.adopt(listedOnAThread());
    EXPECT_EQ(titles(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(notified, 1);

    struct Case {
        const char* name;
        std::function<void()> change;
        QStringList titles;
    };
    // The cases run in turn on one store, so each expected list starts from the one before: "B"
    // goes, "D" comes, "C" becomes "F", then "A" becomes "E".
    const Case cases[] = {
        {"a study deleted", [&] { store.deleteStudy(*entry(store, "b.pgn")); }, {"A", "C"}},
        {"a study saved", [&] { store.save(*GameDocument::newStudy("D"), false); }, {"A", "C", "D"}},
        // Saved over its own file: its new title comes with the next listing.
        {"a study saved in place",
         [&] {
             const auto document = store.parseStudyFile(*entry(store, "c.pgn"));
             document->setEvent("F");
             store.save(*document, false);
         },
         {"A", "D", "F"}},
        {"a study renamed", [&] { store.renameStudy(*entry(store, "a.pgn"), "E"); }, {"D", "E", "F"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the change, so it is out of date when adopted. In the first case it still
        // holds "B", which would come back if it were taken as it is; in the second it lacks "D",
        // which would vanish.
        StudiesStore::Listing stale = listedOnAThread();
        c.change();
        store.adopt(std::move(stale));
        EXPECT_EQ(titles(), c.titles);
    }
    EXPECT_TRUE(toasts.empty());
}

TEST_F(StudiesStoreTest, OrganisationOperations) {
    for (const char* name : {"A.pgn", "B.pgn", "C.pgn"})
        writeStudy(name, QString(name).left(1));
    StudiesStore store(folder, false);
    store.reload();
    const QUuid a = StudiesStore::studyID("A.pgn"), b = StudiesStore::studyID("B.pgn"),
                c = StudiesStore::studyID("C.pgn");
    // A copy taken before any organising, to compare with the list after the index is applied.
    const QList<StudyEntry> order = store.entries();

    // A study's number is its position, and for a repeated id the last position counts: c is at 0
    // and 2 and keeps 2, a gets 1. A study left out gets no index entry.
    store.setStudyOrder({c, a, c});
    EXPECT_EQ(store.indexCache().value(a).sortIndex, 1);
    EXPECT_EQ(store.indexCache().value(c).sortIndex, 2);
    EXPECT_FALSE(store.indexCache().contains(b));
    EXPECT_EQ(entry(store, "C.pgn")->sortIndex, 2);
    // C's number has gone from none to 2 since the copy was made, so this also relies on entries
    // comparing equal whatever their sort numbers.
    EXPECT_EQ(store.entries(), order) << "applying the index never reorders the entries";

    // Reset so that only the next call's writes are counted, here and in the steps below.
    writes = 0;
    store.setStudyOrder({});
    EXPECT_EQ(writes, 1) << "an empty order still writes";

    // Moving a study without an entry makes one; tags and order survive a move to no folder.
    store.moveStudy(folderX, b);
    EXPECT_EQ(store.indexCache().value(b), (StudiesStore::IndexEntry{folderX, {}, std::nullopt}));
    // Adding the same tag twice must leave it there once.
    store.addTag(tagR, a);
    store.addTag(tagR, a);
    store.addTag(tagS, a);
    // Goes into a folder and out again: only the folder is cleared, while the tags and the sort
    // number 1 stay.
    store.moveStudy(folderX, a);
    store.moveStudy(std::nullopt, a);
    EXPECT_EQ(store.indexCache().value(a), (StudiesStore::IndexEntry{std::nullopt, {tagR, tagS}, 1}));
    EXPECT_EQ(entry(store, "A.pgn")->tagIDs, (QList<QUuid>{tagR, tagS}));
    EXPECT_EQ(entry(store, "B.pgn")->folderID, folderX);

    writes = 0;
    const QByteArray before = readFile(studyfiles::indexFileName);
    store.removeTagFromStudies(QUuid::createUuid());
    EXPECT_EQ(writes, 0) << "a tag no study carries writes nothing";
    EXPECT_EQ(readFile(studyfiles::indexFileName), before);
    // Only A carries this tag; its other tag must stay.
    store.removeTagFromStudies(tagR);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(entry(store, "A.pgn")->tagIDs, QList<QUuid>{tagS});

    writes = 0;
    // A already carries just this tag, C carries none, and neither is in a folder, so the index
    // would come out the same and is not written.
    store.fileStudies({{a, false, std::nullopt, {tagS}}, {c, false, std::nullopt, {}}});
    EXPECT_EQ(writes, 0) << "filings that change nothing write nothing";
    // Several filings make one write. C gains a folder and a tag and keeps the sort number 2 it
    // got earlier.
    store.fileStudies({{a, false, std::nullopt, {tagS}}, {c, true, folderX, {tagR}}});
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(store.indexCache().value(c), (StudiesStore::IndexEntry{folderX, {tagR}, 2}));
    EXPECT_EQ(entry(store, "C.pgn")->folderID, folderX);

    // What was written is what a new store reads; an entry whose file has gone stays.
    ASSERT_TRUE(QFile::remove(path("B.pgn")));
    // Opened after B's file is gone, so this store never lists B and knows it only from the index.
    StudiesStore again(folder, false);
    again.reload();
    EXPECT_EQ(again.indexCache(), store.indexCache());
    EXPECT_EQ(entry(again, "B.pgn"), nullptr);
    // Makes this store write the index. B's entry must come through, so that a file that is only
    // away for a while finds its filing again.
    again.addTag(tagS, c);
    EXPECT_TRUE(studyfiles::decodeIndex(readFile(studyfiles::indexFileName))->contains(b));
    EXPECT_TRUE(toasts.empty());
}

// Damaged while the store is open: what memory holds stays and is written
// over the file, once the damaged file is kept aside, at once and said.
TEST_F(StudiesStoreTest, AnIndexDamagedWhileOpenIsKeptAsideAndMemoryKept) {
    writeStudy("A.pgn", "A");
    StudiesStore store(folder, false);
    store.reload();
    const QUuid a = StudiesStore::studyID("A.pgn");
    store.moveStudy(folderX, a);
    const auto remembered = store.indexCache();

    // Valid JSON, but an object where an array is expected: damage is judged by shape as well as
    // by syntax.
    const QByteArray damaged = "{\"not\": \"an array\"}";
    writeFile(studyfiles::indexFileName, damaged);
    store.reload();
    EXPECT_EQ(store.indexCache(), remembered);
    EXPECT_EQ(entry(store, "A.pgn")->folderID, folderX);
    // Named after the hash of its contents, so the same damage found again gives the same name
    // rather than another copy.
    const QString copy = studyfiles::indexFileName + ".corrupt-" + SHA256Portable::hexDigest(damaged);
    EXPECT_EQ(corruptCopies(studyfiles::indexFileName), QStringList{copy});
    EXPECT_EQ(readFile(copy), damaged);
    // Memory has been written back in the same reload, so the file is whole again before any other
    // change is made.
    EXPECT_EQ(studyfiles::decodeIndex(readFile(studyfiles::indexFileName)), remembered);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].message,
              "« Studies/studies-index.json » était endommagé : l'organisation en cours est "
              "gardée. Le fichier endommagé est conservé sous « " +
                  copy + " ».");
    EXPECT_EQ(toasts[0].level, ToastLevel::warning);

    // After the repair the file counts as sound: the next change and reload make no second copy
    // and no second toast.
    store.addTag(tagR, a);
    store.reload();
    EXPECT_EQ(corruptCopies(studyfiles::indexFileName).size(), 1);
    EXPECT_EQ(toasts.size(), 1u);
    EXPECT_EQ(store.indexCache().value(a), (StudiesStore::IndexEntry{folderX, {tagR}, std::nullopt}));

    // A missing file empties the index.
    QFile::remove(path(studyfiles::indexFileName));
    // Absence is not treated like damage: memory is not kept this time and nothing is written
    // back.
    store.reload();
    EXPECT_TRUE(store.indexCache().isEmpty());
}

// At start, a damaged organisation file is kept aside before anything may
// write over it, said in one toast, and what can still be read of it is kept
// and written back whole: the next start finds nothing to say.
TEST_F(StudiesStoreTest, ADamagedOrganisationIsKeptAsideAtStartWithWhatItStillHolds) {
    const QUuid folderY = QUuid::fromString(QStringLiteral("aaaaaaaa-0000-0000-0000-000000000002"));
    const QList<StudyFolder> folders{{folderX, "Ouvertures", std::nullopt, std::nullopt},
                                     {folderY, "Finales", folderX, std::nullopt}};
    QHash<QUuid, StudiesStore::IndexEntry> index;
    QStringList ids;
    // Even numbers go to the first folder and odd ones to the second, and each study has a tag, so
    // ten studies count as filed when nothing is lost.
    for (int i = 0; i < 10; ++i) {
        const QUuid id = StudiesStore::studyID(QString("S%1.pgn").arg(i));
        index.insert(id, {i % 2 ? folderY : folderX, {tagR}, std::nullopt});
        ids << json::uuidText(id);
    }
    // The index as its writer orders it, cut within its seventh entry.
    ids.sort();
    // The entries come out ordered by id text, so the first six sorted ids are the six that stand
    // whole before the cut.
    QHash<QUuid, StudiesStore::IndexEntry> firstSix;
    for (int i = 0; i < 6; ++i)
        firstSix.insert(QUuid::fromString(ids[i]), index.value(QUuid::fromString(ids[i])));
    // The closing bracket is taken off, then the seventh id is added with an entry that stops
    // inside a key. Six pairs stay readable, as the note says.
    const QByteArray cutIndex = studyfiles::encodeIndex(firstSix).trimmed().chopped(1) + ",\n    \"" +
                                ids[6].toUtf8() + "\",\n    {\n  \"fol";
    // Still valid JSON, but no entry has its tags under the expected key, so none is accepted:
    // filing with the tags missing is not passed off as whole.
    QByteArray untagged = studyfiles::encodeIndex(index);
    untagged.replace(QByteArray("\"tagIDs\""), QByteArray("\"tags\""));
    // The first folder is whole and the second stops inside its id, so one can be read.
    const QByteArray cutFolders =
        studyfiles::encodeFolders({folders[0]}).trimmed().chopped(1) + ",\n {\"id\": \"";

    // `filed` is the number of studies with both a folder and a tag after the reload,
    // `foldersKept` the number of folders, and `note` the beginning of the toast.
    struct Case {
        const char* name;
        QByteArray index;
        QByteArray folders;
        qsizetype filed;
        qsizetype foldersKept;
        const char* note;
    };
    const Case cases[] = {
        {"index cut short", cutIndex, studyfiles::encodeFolders(folders), 6, 2,
         "« Studies/studies-index.json » était endommagé : le dossier et les étiquettes de 6 éléments ont pu "
         "être relus."},
        {"index of another shape", "{\"not\": \"an array\"}", studyfiles::encodeFolders(folders), 0, 2,
         "« Studies/studies-index.json » était endommagé : rien n'a pu en être relu."},
        {"entries without their tags", untagged, studyfiles::encodeFolders(folders), 0, 2,
         "« Studies/studies-index.json » était endommagé : rien n'a pu en être relu."},
        {"folders cut short", studyfiles::encodeIndex(index), cutFolders, 10, 1,
         "« Studies/study-folders.json » était endommagé : 1 dossier a pu être relu."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        // The fixture's own folder is moved, so its helpers and the store work in a place that no
        // other case has touched.
        folder = dir.filePath(QString(c.name) + "/Studies");
        for (int i = 0; i < 10; ++i)
            writeStudy(QString("S%1.pgn").arg(i), QString("S%1").arg(i));
        writeFile(studyfiles::indexFileName, c.index);
        writeFile(studyfiles::foldersFileName, c.folders);
        // Each case damages just one of the two files, so an index that differs from the sound one
        // means the folder file is whole.
        const bool indexDamaged = c.index != studyfiles::encodeIndex(index);
        const QString name = indexDamaged ? studyfiles::indexFileName : studyfiles::foldersFileName;
        const QByteArray& damaged = indexDamaged ? c.index : c.folders;
        const QString copy = name + ".corrupt-" + SHA256Portable::hexDigest(damaged);

        StudiesStore store(folder, false);
        EXPECT_EQ(corruptCopies(name), QStringList{copy}) << "kept aside before any reload or write";
        EXPECT_EQ(readFile(copy), damaged);
        // Already there before any reload: opening finds the damage and says so.
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_TRUE(toasts[0].message.startsWith(QString::fromUtf8(c.note)))
            << toasts[0].message.toStdString();
        EXPECT_TRUE(toasts[0].message.endsWith("Le fichier endommagé est conservé sous « " + copy + " »."))
            << toasts[0].message.toStdString();
        EXPECT_EQ(toasts[0].level, ToastLevel::warning);

        store.reload();
        EXPECT_EQ(store.studyFolders().size(), c.foldersKept);
        // In the last case all ten still count though the second folder is lost: the five odd
        // studies keep its id, as the index itself was sound.
        const qsizetype filed =
            std::count_if(store.entries().cbegin(), store.entries().cend(),
                          [](const StudyEntry& e) { return e.folderID && !e.tagIDs.isEmpty(); });
        EXPECT_EQ(filed, c.filed);
        EXPECT_EQ(studyfiles::decodeIndex(readFile(studyfiles::indexFileName)), store.indexCache());
        EXPECT_EQ(studyfiles::decodeFolders(readFile(studyfiles::foldersFileName)), store.studyFolders());

        // Stands for the next start. The toast count stays at one and no further copy appears only
        // if the first store left both files whole.
        StudiesStore again(folder, false);
        again.reload();
        EXPECT_EQ(toasts.size(), 1u) << "written back whole";
        EXPECT_EQ(corruptCopies(name).size(), 1);
        EXPECT_EQ(again.indexCache(), store.indexCache());
    }
}

TEST_F(StudiesStoreTest, FolderListFile) {
    QDir().mkpath(folder);
    const QList<StudyFolder> folders{{folderX, "Ouvertures", std::nullopt, 0}};
    writeFile(studyfiles::foldersFileName, studyfiles::encodeFolders(folders));
    StudiesStore store(folder, false);
    int notified = 0;
    QObject::connect(&store, &StudiesStore::studyFoldersChanged, [&] { ++notified; });
    // Opening has already read the folders, so this reload finds no change and has nothing to
    // signal.
    store.reload();
    EXPECT_EQ(store.studyFolders(), folders);
    EXPECT_EQ(notified, 0) << "read as the store opened";

    // Damaged while open: the folders in memory stay and are written back.
    writeFile(studyfiles::foldersFileName, "[{\"name\": \"sans id\"}]");
    // The array itself is sound, but its one folder has no id, and that is enough to count as
    // damage.
    store.reload();
    EXPECT_EQ(store.studyFolders(), folders);
    ASSERT_EQ(corruptCopies(studyfiles::foldersFileName).size(), 1);
    EXPECT_EQ(studyfiles::decodeFolders(readFile(studyfiles::foldersFileName)), folders);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_TRUE(toasts[0].message.contains("les dossiers en cours sont gardés"));

    QFile::remove(path(studyfiles::foldersFileName));
    store.reload();
    EXPECT_TRUE(store.studyFolders().isEmpty());
    // This one signal is for the emptied list. The damaged file raised none, since the folders in
    // memory did not change.
    EXPECT_EQ(notified, 1);
}

// Each waiting record is read on its own: the valid ones are filed, a bad
// one or a cut tail is set aside with the file's copy and said, and a record
// whose file was never written makes no folder.
TEST_F(StudiesStoreTest, WaitingRecordsAreFiledOneByOneAndTheBadOnesSetAside) {
    // The names are a path from the outermost folder inwards: B goes into Q, which lies within P.
    // C names no folder and brings only a tag.
    const PendingFiling a{"A.pgn", QStringList{"P"}, {tagR}};
    const PendingFiling b{"B.pgn", QStringList{"P", "Q"}, {tagS}};
    const PendingFiling c{"C.pgn", std::nullopt, {tagR}};
    const PendingFiling neverWritten{"D.pgn", QStringList{"Z"}, {tagR}};
    QByteArray withClimber = studyfiles::encodePendingFiling({a, b, c});
    // Placed just before C's record, so a sound record follows the bad one. The name climbs out of
    // the studies folder, which no record may do. The search relies on the encoder writing
    // `fileName` first and without spaces.
    withClimber.insert(withClimber.indexOf("{\"fileName\":\"C.pgn"),
                       R"({"fileName":"../x.pgn","tagIDs":[]},)");
    const QByteArray whole = studyfiles::encodePendingFiling({a, b, c, neverWritten});
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList filed;
        const char* note;
    };
    // The cut falls inside C's record, so A and B are whole, and what is left counts as one
    // unreadable record; D went with the tail and is not counted. Bytes that are no JSON at all
    // count as one unreadable record too.
    const Case cases[] = {
        {"a record leading out",
         withClimber,
         {"A", "B", "C"},
         "« Studies/pending-filing.json » était endommagé : 3 enregistrements ont pu être relus, 1 illisible "
         "est "
         "mis de côté."},
        {"cut short",
         whole.left(whole.indexOf("C.pgn")),
         {"A", "B"},
         "« Studies/pending-filing.json » était endommagé : 2 enregistrements ont pu être relus, 1 illisible "
         "est "
         "mis de côté."},
        {"garbage",
         "\x01\x02 pas du JSON",
         {},
         "« Studies/pending-filing.json » était endommagé : 0 enregistrement a pu être relu, 1 illisible est "
         "mis "
         "de côté."},
        {"whole, one file never written", whole, {"A", "B", "C"}, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        toasts.clear();
        folder = dir.filePath(QString(k.name) + "/Studies");
        for (const char* name : {"A", "B", "C"})
            writeStudy(QString(name) + ".pgn", name);
        writeFile(studyfiles::pendingFilingFileName, k.bytes);

        StudiesStore store(folder, false);
        store.reload();
        // Gone in every case, the garbage included: what could not be read lives on in the copy,
        // so the next start doesn't report it again.
        EXPECT_FALSE(QFileInfo::exists(path(studyfiles::pendingFilingFileName)));
        // Told by the tags rather than by the folder, since C has none.
        QStringList filed;
        for (const StudyEntry& e : store.entries())
            if (!e.tagIDs.isEmpty())
                filed << e.title;
        EXPECT_EQ(filed, k.filed);
        QStringList folderNames;
        for (const StudyFolder& f : store.studyFolders())
            folderNames << f.name;
        // A and B both name P, and it is made once. Z never appears, as the only record naming it
        // has no file.
        EXPECT_EQ(folderNames, k.filed.contains("B")   ? QStringList({"P", "Q"})
                               : k.filed.contains("A") ? QStringList{"P"}
                                                       : QStringList());
        if (k.filed.contains("B")) {
            EXPECT_EQ(store.folderPath(entry(store, "B.pgn")->folderID), "P / Q");
        }
        // A null note marks the undamaged case. D's missing file is not damage, so nothing is said
        // and no copy is made.
        if (!k.note) {
            EXPECT_TRUE(toasts.empty());
            EXPECT_TRUE(corruptCopies(studyfiles::pendingFilingFileName).isEmpty());
            continue;
        }
        const QString copy =
            studyfiles::pendingFilingFileName + ".corrupt-" + SHA256Portable::hexDigest(k.bytes);
        EXPECT_EQ(corruptCopies(studyfiles::pendingFilingFileName), QStringList{copy});
        EXPECT_EQ(readFile(copy), k.bytes);
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].message,
                  QString::fromUtf8(k.note) + " Le fichier endommagé est conservé sous « " + copy + " ».");
    }
}

// When the folder file alone cannot be written as the store opens, the user
// is told and the records wait for the next start, which files them.
TEST_F(StudiesStoreTest, AFilingThatCannotBeSavedAtOpenIsToldAndKept) {
    writeStudy("A.pgn", "A");
    const QByteArray waiting = studyfiles::encodePendingFiling({{"A.pgn", QStringList{"P"}, {tagR}}});
    writeFile(studyfiles::pendingFilingFileName, waiting);
    // A directory takes the place of the folder file, so writing the folders fails while the index
    // can still be written.
    ASSERT_TRUE(QDir().mkpath(path(studyfiles::foldersFileName)));
    {
        StudiesStore store(folder, false);
        // Checked before any reload, because waiting records are filed as the store opens.
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(
            toasts[0].message,
            "Dossiers et étiquettes des éléments en attente NON enregistrés : écriture de « "
            "study-folders.json » impossible (c'est un dossier). Corvane réessaiera au prochain lancement.");
        // Byte for byte the same: the records are not consumed until all they ask for has been
        // saved.
        EXPECT_EQ(readFile(studyfiles::pendingFilingFileName), waiting);
    }
    // With the obstacle gone, a new store plays the next start.
    ASSERT_TRUE(QDir(path(studyfiles::foldersFileName)).removeRecursively());
    StudiesStore store(folder, false);
    store.reload();
    EXPECT_EQ(store.folderPath(entry(store, "A.pgn")->folderID), "P");
    EXPECT_EQ(entry(store, "A.pgn")->tagIDs, QList<QUuid>{tagR});
    EXPECT_FALSE(QFileInfo::exists(path(studyfiles::pendingFilingFileName)));
    // Still the one toast from the failure; filing that succeeds says nothing.
    EXPECT_EQ(toasts.size(), 1u);
}

TEST_F(StudiesStoreTest, MetadataBurstIsWrittenOnceAfterItsFirstStore) {
    for (int i = 0; i < 20; ++i)
        writeStudy(QString("S%1.pgn").arg(i), QString("S%1").arg(i));
    StudiesStore store(folder, false);
    store.reload();
    // Five seconds ahead, so the records are newer than every file just written and none is taken
    // for stale.
    const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(5);
    for (const StudyEntry& e : store.entries()) {
        EXPECT_FALSE(store.metaRecord(e));
        store.storeMetaRecord({3, 1, {"e4", "e5"}, std::nullopt, now}, e.id);
    }
    EXPECT_TRUE(store.metaSaveScheduled());
    EXPECT_EQ(writes, 0);
    // Runs the event loop until the save timer has fired, for at most five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.metaSaveScheduled(); }, 5000));
    // Twenty records, one write: those stored while a save is scheduled join it rather than making
    // their own.
    EXPECT_EQ(writes, 1);
    const auto written = studyfiles::decodeMeta(readFile(studyfiles::metaFileName));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->size(), 20);
    for (const StudyEntry& e : store.entries())
        EXPECT_EQ(store.metaRecord(e)->mainLineCount, 3);

    // Flushing writes a pending burst at once; the timer then finds nothing to do.
    store.storeMetaRecord({4, 1, {}, std::nullopt, now}, store.entries().front().id);
    store.flushMeta();
    EXPECT_EQ(writes, 2);
    EXPECT_FALSE(store.metaSaveScheduled());
    EXPECT_TRUE(toasts.empty());
}

TEST_F(StudiesStoreTest, MetadataFileIsReadOnceAndStaleRecordsAreNotReturned) {
    writeStudy("A.pgn", "A");
    writeStudy("B.pgn", "B");
    StudiesStore reader(folder, false);
    reader.reload();
    const StudyEntry a = *entry(reader, "A.pgn");
    const StudyEntry b = *entry(reader, "B.pgn");
    QHash<QUuid, StudyMetaRecord> records;
    // Dated exactly like its file, and still valid. The next record is one second older than its
    // file, so it must be refused.
    records.insert(a.id, {7, 0, {"d4"}, QString("fen"), a.modifiedAt});
    records.insert(b.id, {7, 0, {"d4"}, std::nullopt, b.modifiedAt.addSecs(-1)});
    writeFile(studyfiles::metaFileName, *studyfiles::encodeMeta(records));

    // The file was written after the reload and is found all the same: it is read when a record is
    // first asked for, not when the store opens.
    ASSERT_TRUE(reader.metaRecord(a));
    EXPECT_EQ(reader.metaRecord(a)->previewFEN, "fen");
    EXPECT_FALSE(reader.metaRecord(b)) << "computed before the file last changed";

    // Read once per store: a later change of the file is not seen.
    QFile::remove(path(studyfiles::metaFileName));
    EXPECT_TRUE(reader.metaRecord(a));

    // A damaged file counts as empty and is not copied aside.
    writeFile(studyfiles::metaFileName, "[1]");
    // A new store is needed, as the first one has already read its records and won't look at the
    // file again.
    StudiesStore fresh(folder, false);
    EXPECT_FALSE(fresh.metaRecord(a));
    fresh.storeMetaRecord(records.value(a.id), a.id);
    fresh.flushMeta();
    EXPECT_TRUE(corruptCopies(studyfiles::metaFileName).isEmpty());
    // Just the record stored since: the damaged contents were replaced, with nothing carried over
    // from them.
    EXPECT_EQ(studyfiles::decodeMeta(readFile(studyfiles::metaFileName))->size(), 1);
}

TEST_F(StudiesStoreTest, WriteFailuresAreToasted) {
    writeStudy("A.pgn", "A");
    // A directory where a file should be: no write replaces it, not even root's.
    for (const QString& name :
         {studyfiles::indexFileName, studyfiles::metaFileName, studyfiles::foldersFileName})
        ASSERT_TRUE(QDir().mkpath(path(name)));
    StudiesStore store(folder, false);
    store.reload();
    const QUuid a = StudiesStore::studyID("A.pgn");

    store.moveStudy(folderX, a);
    // The only toast so far, so opening and reloading over the three directories said nothing; it
    // is the write that reports.
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].message,
              "Organisation des études NON enregistrée : écriture de « studies-index.json » "
              "impossible (c'est un dossier)");
    EXPECT_EQ(toasts[0].level, ToastLevel::error);
    EXPECT_EQ(toasts[0].icon, "xmark.octagon.fill");
    EXPECT_EQ(toasts[0].seconds, 5.0);
    // The move holds in memory although it was not saved, so the list goes on showing what the
    // user did.
    EXPECT_EQ(store.indexCache().value(a).folderID, folderX);
    EXPECT_EQ(entry(store, "A.pgn")->folderID, folderX);

    store.saveFolders();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1].message, "Dossiers d'études NON enregistrés : écriture de « study-folders.json » "
                                 "impossible (c'est un dossier)");
    toasts.clear();

    // A study's own file: the reason in French too.
    ASSERT_TRUE(QFile::remove(path("A.pgn")));
    ASSERT_TRUE(QDir().mkpath(path("A.pgn")));
    // Pointed at the path where the directory stands, so the save goes there instead of choosing a
    // new name.
    const auto document = GameDocument::newStudy("A");
    document->setFileURL(QUrl::fromLocalFile(path("A.pgn")));
    // A study's own file fails by throwing, unlike the index and the folders, which show a toast.
    // `ADD_FAILURE` catches the case where nothing is thrown.
    try {
        store.save(*document, false);
        ADD_FAILURE() << "a folder in the way was written over";
    } catch (const PGNFileError& error) {
        EXPECT_EQ(error.message(), "c'est un dossier.");
    }
    ASSERT_TRUE(QDir(path("A.pgn")).removeRecursively());
    try {
        // The store has not listed the folder since the file went, so its entry is still there to
        // delete.
        store.deleteStudy(*entry(store, "A.pgn"));
        ADD_FAILURE() << "a missing file was deleted";
    } catch (const PGNFileError& error) {
        EXPECT_EQ(error.message(), "ce fichier n'existe pas.");
    }

    const QString metaMessage = "Les réglages des études n'ont pas pu être enregistrés";
    // Two failures in a row make one toast, so a save that keeps being retried doesn't repeat
    // itself.
    store.writeMeta();
    store.writeMeta();
    // The toasts were cleared before the study failures above, so this count also shows that those
    // raised none.
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].message, metaMessage);
    EXPECT_EQ(toasts[0].level, ToastLevel::error);
    EXPECT_EQ(toasts[0].icon, "xmark.octagon.fill");
    EXPECT_EQ(toasts[0].seconds, 5.0);

    // One write that succeeds ends the run of failures, so the next failure is told again. It
    // leaves a file behind, which has to go before a directory can take its place once more.
    ASSERT_TRUE(QDir(path(studyfiles::metaFileName)).removeRecursively());
    store.writeMeta();
    EXPECT_EQ(toasts.size(), 1u);
    ASSERT_TRUE(QFile::remove(path(studyfiles::metaFileName)));
    ASSERT_TRUE(QDir().mkpath(path(studyfiles::metaFileName)));
    store.writeMeta();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1].message, metaMessage);
}

} // namespace
