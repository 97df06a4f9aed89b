/*
 * Runs the import of PGN files into a StudiesStore and compares the files and entries that result.
 * importFile splits a source into games and writes one numbered exercise per game, while
 * importFolder copies whole files; both file them in a new study folder. One test takes the steps
 * apart, from readFile through openLot to writeLot, to stop midway and let a reopened store and a
 * later import finish the work. Size limits on written files stand in for a full disk, and the
 * last tests cover file names and sorting.
 */
#include "core/studies/ExerciseImporter.h"

#include "StudyFolderTest.h"

#include "core/model/GameDocument.h"
#include "core/studies/StudiesStore.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <stop_token>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// The exercises store on a folder of its own, and a folder of source files beside it.
class ExerciseImporterTest : public test::StudyFolderTest {
  protected:
    // The name may hold subfolders, which are made on the way. A non-void function cannot use the
    // fatal assertions, hence EXPECT. The text is on disk once the file closes on return.
    QString source(const QString& name, const QString& text) const {
        const QString path = dir.filePath("Sources/" + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }
    // Reads from the store's folder. A missing file gives an empty string, so a contains check on
    // it fails rather than passing by accident.
    QString read(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // No event leaves the tag out altogether, which is a different input from an event of "?". The
    // blank lines at the end let several games be joined into one file.
    static QString game(const std::optional<QString>& event, const QString& moves = "1. e4 e5 *") {
        return (event ? "[Event \"" + *event + "\"]\n" : QString()) + "[White \"A\"]\n[Black \"B\"]\n\n" +
               moves + "\n\n";
    }
    // File name → (title, folder) of the store's entries.
    std::map<QString, std::pair<QString, std::optional<QUuid>>> listed() const {
        // Keyed by file name, so the comparison does not depend on the order in which the store
        // lists its entries.
        std::map<QString, std::pair<QString, std::optional<QUuid>>> out;
        for (const StudyEntry& e : store.entries())
            out[QFileInfo(e.fileURL).fileName()] = {e.title, e.folderID};
        return out;
    }

    // Built from the base class's folder, which is ready before the members of this class are.
    StudiesStore store{folder, false};
};

TEST_F(ExerciseImporterTest, EachGameOfAFileBecomesANumberedExerciseOfANewFolder) {
    const QString longEvent = QString(80, u'x');
    // Five events for five naming cases: a plain one, the unknown mark "?", no tag at all,
    // characters unfit for file names, and a text longer than a file name may take.
    const QString file =
        source("Mes tactiques.pgn", game("Fourchette", "1. e4 {Idée} e5 (1... c5) *") + game("?") +
                                        game(std::nullopt) + game("Mat: a/b?") + game(longEvent));
    const auto result = ExerciseImporter::importFile(file, store);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->folder.name, "Mes tactiques");
    EXPECT_FALSE(result->folder.parentID);
    EXPECT_EQ(result->imported, 5);
    EXPECT_TRUE(result->failed.isEmpty());
    ASSERT_EQ(store.studyFolders().size(), 1);

    const std::optional<QUuid> lot = result->folder.id;
    // Both "?" and a missing event fall back to the source's name without its ending. The title
    // keeps the event whole, while the file name alone is cleaned and cut: "Mat: a/b?" becomes
    // "Mat- a-b-", and 80 letters become 60.
    const std::map<QString, std::pair<QString, std::optional<QUuid>>> expected = {
        {"01 - Fourchette.pgn", {"01 — Fourchette", lot}},
        {"02 - Mes tactiques.pgn", {"02 — Mes tactiques", lot}},
        {"03 - Mes tactiques.pgn", {"03 — Mes tactiques", lot}},
        {"04 - Mat- a-b-.pgn", {"04 — Mat: a/b?", lot}},
        {"05 - " + QString(60, u'x') + ".pgn", {"05 — " + longEvent, lot}},
    };
    EXPECT_EQ(listed(), expected);
    // Only the Event and Type change: moves, variations, comments and tags go through.
    const QString first = read("01 - Fourchette.pgn");
    EXPECT_TRUE(first.contains("[Type \"Study\"]")) << first.toStdString();
    EXPECT_TRUE(first.contains("[White \"A\"]"));
    EXPECT_TRUE(first.contains("{Idée}"));
    EXPECT_TRUE(first.contains("c5"));

    // Again: a second folder of the same name, and the files numbered apart.
    const auto again = ExerciseImporter::importFile(file, store);
    ASSERT_TRUE(again);
    EXPECT_NE(again->folder.id, result->folder.id);
    EXPECT_EQ(again->folder.name, "Mes tactiques");
    // The number that tells the files apart goes before the ending and stays out of the title.
    // Study folders are told apart by id, so two may share a name.
    EXPECT_EQ(listed()["01 - Fourchette (2).pgn"],
              std::make_pair(QString("01 — Fourchette"), std::optional(again->folder.id)));
    EXPECT_EQ(store.entries().size(), 10);
}

// The width is fixed at two digits and does not follow the number of games: in a file of one
// hundred, the ninth is still 09, and the last simply takes three digits.
TEST_F(ExerciseImporterTest, NumbersHaveTwoDigitsUntilTheHundredthGame) {
    QString text;
    for (int i = 1; i <= 100; ++i)
        text += game("G");
    const auto result = ExerciseImporter::importFile(source("cent.pgn", text), store);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->imported, 100);
    const auto files = listed();
    EXPECT_TRUE(files.contains("09 - G.pgn"));
    EXPECT_TRUE(files.contains("99 - G.pgn"));
    EXPECT_EQ(files.at("100 - G.pgn").first, "100 — G");
}

// A source without a game must give no result and leave the store as it was, so the study folder
// may be created only after something has been read.
TEST_F(ExerciseImporterTest, NothingReadableCreatesNoFolder) {
    EXPECT_FALSE(ExerciseImporter::importFile(dir.filePath("absent.pgn"), store));
    EXPECT_FALSE(ExerciseImporter::importFile(source("vide.pgn", ""), store));
    EXPECT_FALSE(ExerciseImporter::importFolder(dir.filePath("absent"), store));
    // Each file fails for its own reason: the first has moves but not the PGN ending, the second
    // is hidden, and the third lies in a subfolder, which is not searched.
    source("Textes/notes.txt", "1. e4 *");
    source("Textes/.cache.pgn", game("Caché"));
    source("Textes/sous/d.pgn", game("Dessous"));
    EXPECT_FALSE(ExerciseImporter::importFolder(dir.filePath("Sources/Textes"), store));
    EXPECT_TRUE(store.studyFolders().isEmpty());
    EXPECT_TRUE(store.entries().isEmpty());
}

TEST_F(ExerciseImporterTest, AFailedWriteIsNamedAndTheOthersAreFiled) {
    // The second game carries a comment of 4000 letters, so its exercise exceeds the 2000 byte
    // limit set below while its neighbours stay well under it. The source is written before the
    // limit applies, or it would fail too.
    const QString file = source(
        "Lot.pgn", game("Court") + game("Long", "1. e4 {" + QString(4000, u'z') + "} *") + game("Bref"));
    std::optional<ExerciseImporter::Result> result;
    {
        // Scoped so that the limit is lifted before the results are checked.
        test::FileSizeLimit full(2000);
        result = ExerciseImporter::importFile(file, store);
    }
    ASSERT_TRUE(result);
    // A failure does not stop the lot, and its number is not given to the next game: the third
    // stays 03. Failures are listed by title, with the long dash, not by file name.
    EXPECT_EQ(result->imported, 2);
    EXPECT_EQ(result->failed, QStringList{"02 — Long"});
    const auto files = listed();
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at("03 - Bref.pgn").second, result->folder.id);
}

TEST_F(ExerciseImporterTest, AFolderCopiesItsVisiblePGNFilesInFileBrowserOrder) {
    const QString twoGames = game("Un") + game("Deux");
    source("Lot/b.pgn", game("B"));
    source("Lot/a.PGN", twoGames);
    source("Lot/Ex 10.pgn", game("Dix"));
    source("Lot/Ex 2.pgn", game("Deux"));
    source("Lot/.c.pgn", game("Caché"));
    source("Lot/notes.txt", "rien");
    source("Lot/sous/d.pgn", game("Dessous"));
    source("Lot/gros.pgn", game("Gros", "1. e4 {" + QString(4000, u'z') + "} *"));

    // The order ignores case and compares digits as numbers, so Ex 2 comes before Ex 10. The
    // ending is accepted in capitals, and the title here is the whole file name.
    const ExerciseImporter::Read files = ExerciseImporter::readFolder(dir.filePath("Sources/Lot"));
    ASSERT_TRUE(files.source);
    QStringList order;
    for (const ExerciseImporter::Exercise& e : files.source->exercises)
        order << e.title;
    EXPECT_EQ(order, (QStringList{"a.PGN", "b.pgn", "Ex 2.pgn", "Ex 10.pgn", "gros.pgn"}));

    // Nothing can be written, not even the record that comes before the files: none is copied.
    {
        // Sixteen bytes are too few even for the record of the files to come. That record must be
        // on disk first, as without it an interrupted copy could not be filed later. The import
        // still returns a result, since its folder was already made.
        test::FileSizeLimit full(16);
        const auto refused = ExerciseImporter::importFolder(dir.filePath("Sources/Lot"), store);
        ASSERT_TRUE(refused);
        EXPECT_TRUE(refused->error.contains("pending-filing.json")) << refused->error.toStdString();
        EXPECT_EQ(refused->imported, 0);
        EXPECT_TRUE(store.studiesInFolderTree(refused->folder.id).empty()) << "the folder stays, empty";
    }
    EXPECT_TRUE(listed().empty());

    // The slash at the end must not leave the folder's name empty. With the limit gone, the large
    // file is copied as well, which makes five.
    const auto result = ExerciseImporter::importFolder(dir.filePath("Sources/Lot/"), store);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->folder.name, "Lot");
    EXPECT_EQ(result->imported, 5);
    EXPECT_EQ(store.studiesInFolderTree(result->folder.id).size(), 5u);
    // Copied as they are: a file of two games is one exercise, its tags untouched.
    EXPECT_EQ(read("a.PGN"), twoGames);
    EXPECT_FALSE(listed().contains("d.pgn"));
}

// An import cut after five of its twelve files: the store's next opening files
// those five into their lot and tells it; importing the file again writes the
// seven others into that lot, nothing twice. A file that took one of their
// names meanwhile is neither filed there nor written over.
TEST_F(ExerciseImporterTest, AnImportCutShortIsFiledAtTheNextOpeningAndCompletedByTheNextImport) {
    QString text;
    for (int i = 1; i <= 12; ++i)
        text += game(QString("G%1").arg(i));
    const QString file = source("Lot.pgn", text);
    const ExerciseImporter::Read games = ExerciseImporter::readFile(file);
    ASSERT_TRUE(games.source);
    // The lot's folder is made in the store first; writeLot is then given the folder's path and
    // not the store, so the files lie on disk without being filed yet.
    const ExerciseImporter::Lot lot = ExerciseImporter::openLot(*games.source, {}, store);
    std::stop_source stop;
    const ExerciseImporter::Written cut =
        ExerciseImporter::writeLot(*games.source, lot, folder, stop.get_token(), [&](int done) {
            // The stop is asked for from the progress callback once five files are done, and
            // writeLot must notice it before starting the sixth.
            if (done == 5)
                stop.request_stop();
        });
    EXPECT_TRUE(cut.stopped);
    EXPECT_EQ(QDir(folder).entryList({"*.pgn"}).size(), 5);

    {
        // Opening and reloading stands for the next launch: the five files are filed from the
        // record left on disk, and the lot is listed with 12 - 5 = 7 missing. The block closes
        // this store before another opens.
        StudiesStore reopened(folder, false);
        reopened.reload();
        EXPECT_EQ(reopened.entries().size(), 5);
        EXPECT_EQ(reopened.studiesInFolderTree(lot.folder.id).size(), 5u);
        ASSERT_EQ(reopened.interruptedLots().size(), 1);
        EXPECT_EQ(reopened.interruptedLots()[0].folderID, lot.folder.id);
        EXPECT_EQ(reopened.interruptedLots()[0].filed, 5);
        EXPECT_EQ(reopened.interruptedLots()[0].missing, 7);
    }
    // Another game takes the very name the sixth exercise would use. Filing by name alone would
    // wrongly pull it into the lot.
    writeFile("06 - G6.pgn", game("Autre").toUtf8());
    StudiesStore again(folder, false);
    again.reload();
    EXPECT_TRUE(again.interruptedLots().isEmpty()) << "told once";
    ASSERT_TRUE(entry(again, "06 - G6.pgn"));
    EXPECT_FALSE(entry(again, "06 - G6.pgn")->folderID) << "not the lot's";

    // The record of the unfinished lot still exists, so the import takes up that folder and writes
    // the seven absent games instead of opening a second lot.
    const auto completed = ExerciseImporter::importFile(file, again);
    ASSERT_TRUE(completed);
    EXPECT_TRUE(completed->resumed);
    EXPECT_EQ(completed->folder.id, lot.folder.id);
    EXPECT_EQ(completed->imported, 7);
    EXPECT_EQ(again.studyFolders().size(), 1);
    QStringList titles;
    for (const StudyEntry& e : again.studiesInFolderTree(lot.folder.id))
        titles << e.title;
    // Both lists are sorted because the order within the folder is not under test here. The
    // expected titles are padded to two digits, as in "06 — G6".
    titles.sort();
    QStringList expected;
    for (int i = 1; i <= 12; ++i)
        expected << QString("%1 — G%2").arg(i, 2, 10, QChar('0')).arg(i);
    expected.sort();
    EXPECT_EQ(titles.join(", ").toStdString(), expected.join(", ").toStdString());
    EXPECT_TRUE(read("06 - G6.pgn").contains("Autre"));
    // The sixth game goes beside the foreign file under the next free name. Once the twelve are
    // there the record is deleted, which is why the import after this one starts a new lot.
    EXPECT_EQ(entry(again, "06 - G6 (2).pgn")->folderID, lot.folder.id);
    EXPECT_FALSE(QFileInfo::exists(path(studyfiles::pendingFilingFileName)));

    // Whole now: the same file again is a lot of its own.
    const auto second = ExerciseImporter::importFile(file, again);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->resumed);
    EXPECT_NE(second->folder.id, lot.folder.id);
    EXPECT_EQ(second->imported, 12);
}

// a.pgn and a (2).pgn are taken, so the next is a (3).pgn. The number goes before the last ending,
// or at the end of a name that has none, and a free name comes back unchanged.
TEST_F(ExerciseImporterTest, AFreeNameTakesTheFirstNumberNotUsed) {
    writeFile("a.pgn", "x");
    writeFile("a (2).pgn", "x");
    writeFile("c", "x");
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"a.pgn", "a (3).pgn"},
        {"b.pgn", "b.pgn"},
        {"x.y.pgn", "x.y.pgn"},
        {"c", "c (2)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExerciseImporter::uniqueFileURL(c.name, folder), path(c.expected)) << c.name;
}

// Refused characters are replaced one for one, not dropped, so "/?" gives "--" and does not count
// as empty. Blank text falls back to "Exercice". In "../evil" the first dot becomes an underscore
// and the slash a dash, giving "_.-evil", which is neither hidden nor a path upwards. The limit of
// 60 counts characters, not bytes, as the accented letters show.
TEST_F(ExerciseImporterTest, CleanedNamesHoldNoRefusedCharacter) {
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"Mat: a/b?", "Mat- a-b-"},
        {"/?", "--"},
        {"  \n ", "Exercice"},
        {"", "Exercice"},
        {"  Pion passé \t", "Pion passé"},
        {"a\\b*c\"d<e>f|g", "a-b-c-d-e-f-g"},
        {"../evil", "_.-evil"},
        {".cache", "_cache"},
        {"tab\tin", "tab_in"},
        {QString(80, u'é'), QString(60, u'é')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExerciseImporter::sanitizedFileName(c.text), c.expected) << c.text.toStdString();
}

TEST_F(ExerciseImporterTest, ExercisesWithAManualPositionComeFirstThenByTitle) {
    auto entry = [](const char* title, std::optional<int> sortIndex) {
        StudyEntry e(QUuid::createUuid(), title, {}, {}, std::nullopt, {}, std::nullopt);
        e.sortIndex = sortIndex;
        return e;
    };
    // Titles are ordered as the user's language orders them.
    const QLocale previous;
    // The default locale is process-wide, so it is put back right after the sort, before any
    // check.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    std::vector<StudyEntry> entries = {entry("Ex 10", {}), entry("Zèbre", 1), entry("ex 2", {}),
                                       entry("Alpha", 0),  entry("Ex 2", {}), entry("Élan", {}),
                                       entry("Ex 9", {})};
    sortExercisesByTitle(entries);
    QLocale::setDefault(previous);
    QStringList titles;
    for (const StudyEntry& e : entries)
        titles << e.title;
    // Alpha and Zèbre lead by their indexes 0 and 1, whatever their titles. The rest follow French
    // order: Élan sorts as an E, and 2, 9 and 10 go by value. "ex 2" comes before "Ex 2", as it
    // does in the input.
    EXPECT_EQ(titles, (QStringList{"Alpha", "Zèbre", "Élan", "ex 2", "Ex 2", "Ex 9", "Ex 10"}));
}

} // namespace
