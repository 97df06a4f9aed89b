/*
 * Opens the import sheet over a real main window and follows it into the studies store on disk;
 * only the download is replaced, by a table of previews. A flag or a file preview set on
 * state.ui() opens the sheet, the sheet's model moves through its phases, and closing the sheet
 * clears that state again. The fixture installs its services and fetcher before the window opens
 * and resets the process-wide hooks afterwards. Tests that mean to check the widgets click them,
 * while others drive the model directly to reach a phase. Several also save a picture of the
 * sheet.
 */
#include "app/studies/StudyImportSheet.h"

#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/SegmentedPicker.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/studies/StudyImportModel.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/AppWindow.h"
#include "app/windows/MainWindowRoot.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"
#include "core/util/AtomicFile.h"
#include "core/util/ToastSink.h"
#include "support/Legibility.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <QToolButton>
#include <array>
#include <cerrno>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Preview = LichessStudyImporter::Preview;
using Chapter = LichessStudyImporter::Chapter;
using Phase = StudyImportModel::Phase;
const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");

// Builds a small PGN game with the title as its Event tag and the moves after the blank line that
// ends the tags. The moves are not checked, so a test can pass unreadable ones.
Chapter chapter(const QString& title, const QString& moves,
                std::optional<chess::Color> detected = std::nullopt) {
    return Chapter{QUuid::createUuid(), title, detected, "[Event \"" + title + "\"]\n\n" + moves + "\n",
                   std::nullopt};
}

// The main window over an empty studies store; downloads answered from a table.
class StudyImportSheetTest : public testing::Test {
  protected:
    void SetUp() override {
        Settings::shared().setValue(QStringLiteral("tessalt.onboarding.seen"), true);
        tooltips = std::make_unique<AppTooltips>(Settings::shared());
        state.setServices({.settings = &Settings::shared(), .toasts = &toasts, .tooltips = tooltips.get()});
        navigator = std::make_unique<AppNavigator>(state);
        // Closing the last window must not end the test process, so quitting does nothing here.
        navigator->quitApplication = [] {};
        // Answers before returning, so a test can check the preview phase right after the click
        // that loads. The table is read at download time, which lets tests fill it after SetUp; an
        // unknown ID gives the failure text.
        navigator->lichessStudyFetcher = [this](const QString& id, LichessStudyImporter::FetchDone done) {
            if (studies.contains(id))
                done(studies.value(id), {});
            else
                done(std::nullopt, QStringLiteral("L'étude est vide ou inaccessible."));
        };
        // Messages also go to a list, so tests can count them and compare their wording. The
        // closure captures the fixture and is therefore removed in TearDown.
        toastSink().install(
            [this](const QString& message, ToastLevel, const QString&, double) { toastMessages << message; });
        QDir().mkpath(shots);
        StudiesStore& store = state.studiesStore();
        // The order matters: the files go first, the folder is made again, and only then does the
        // store reload, so that its entries match the empty folder.
        QDir(store.folder()).removeRecursively();
        store.ensureFolder();
        store.reload();
        navigator->openMainWindow(MainWindowMode::browser(BrowserZone::myStudies));
        navigator->mainWindow()->resize(1100, 760);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator->mainWindow()));
        root = qobject_cast<MainWindowRoot*>(navigator->mainWindow()->centralWidget());
        ASSERT_TRUE(root);
    }
    void TearDown() override {
        // Both hooks live outside the fixture and would carry over into the next test. The file
        // hook is reset here for every test, so one that stops early cannot leave writes failing.
        toastSink().reset();
        fileDataSync().reset();
        navigator->mainWindow()->close();
        // The navigator was built on the state and goes first. The events still waiting are then
        // handled while the state exists, and the folder is removed last.
        navigator.reset();
        QApplication::processEvents();
        QDir(state.studiesStore().folder()).removeRecursively();
    }
    // Finds a button by its exact title, so a lookup also checks the wording, count included. A
    // missing title is recorded as a failure, but the test goes on with a null pointer.
    QPushButton* footer(StudyImportSheet* sheet, const QString& title) {
        for (QPushButton* button : sheet->footerButtons())
            if (button->text() == title)
                return button;
        ADD_FAILURE() << title.toStdString();
        return nullptr;
    }
    void shoot(StudyImportSheet* sheet, const QString& name) {
        // Lets pending layout and paint work finish, so the picture shows the current state.
        QApplication::processEvents();
        EXPECT_TRUE(sheet->grab().save(shots + "/study-import-" + name + ".png"));
    }
    static QScrollArea* chapterList(StudyImportSheet* sheet) {
        return sheet->findChild<QScrollArea*>("corvane.studyImport.chapters");
    }
    // Every row inside the list's viewport, the list above the footer, the footer inside the sheet.
    static bool showsAllChapters(StudyImportSheet* sheet) {
        // Compares positions after mapping them to a common parent: rows to the list's viewport,
        // list and footer to the sheet.
        QScrollArea* list = chapterList(sheet);
        for (const StudyImportSheet::ChapterRow& row : sheet->chapterRows()) {
            const QRect shown(row.row->mapTo(list->viewport(), QPoint()), row.row->size());
            // A row must fit whole; one cut off by a single pixel counts as not shown.
            if (!list->viewport()->rect().contains(shown))
                return false;
        }
        const QWidget* footer = sheet->footerButtons().front()->parentWidget();
        const QRect footerArea(footer->mapTo(sheet, QPoint()), footer->size());
        // The list's height is the first pixel below it, so touching is allowed: a list at y 100
        // and 300 high ends at 400, which passes with the footer's top at 400 and fails at 399.
        return list->mapTo(sheet, QPoint(0, list->height())).y() <= footerArea.top() &&
               QRect(QPoint(), sheet->size()).contains(footerArea);
    }
    // Returns a copy of the first entry with this title, so the result stays valid when the store
    // changes.
    std::optional<StudyEntry> entryTitled(const QString& title) {
        for (const StudyEntry& entry : state.studiesStore().entries())
            if (entry.title == title)
                return entry;
        return std::nullopt;
    }

    // Declared first and so destroyed last, after the objects that were given Settings::shared().
    test::ScopedSettings settings;
    std::unique_ptr<AppTooltips> tooltips;
    ToastCenter toasts;
    AppState state;
    std::unique_ptr<AppNavigator> navigator;
    // Belongs to the main window, so it is usable only while that window exists.
    MainWindowRoot* root = nullptr;
    QHash<QString, Preview> studies;
    QStringList toastMessages;
};

TEST_F(StudyImportSheetTest, ALichessStudyFromAddressToImportedStudies) {
    // Three chapters, the second without moves.
    studies.insert(
        "abc12345",
        Preview{QUuid::createUuid(),
                "Repertoire Najdorf",
                {chapter("Anglaise", "1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 6. Be3 *",
                         chess::Color::black),
                 chapter("Illisible", "1. Zz9 *"),
                 chapter("Fischer", "1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 6. Bc4 *")}});
    // Raising the flag creates the sheet at once, so the pointer is read on the next line; only
    // its showing has to be awaited.
    state.ui().setShowImportLichessStudy(true);
    StudyImportSheet* sheet = root->lichessImportSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->model().phase(), Phase::input);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->width(), 560);
    EXPECT_EQ(sheet->findChild<QLabel*>("corvane.studyImport.title")->text(), "Importer une étude Lichess");
    EXPECT_TRUE(test::waitUntil([&] { return sheet->field()->hasFocus(); }));
    shoot(sheet, "input-empty");

    // Return on the empty field explains; a raised flag again raises the same sheet.
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    EXPECT_EQ(sheet->statusLabel()->text(), "URL ou ID invalide. Format : 8 caractères alphanumériques.");
    shoot(sheet, "input-error");
    // The flag is already up, and setting it again must not build a second sheet or lose what was
    // typed in the first.
    state.ui().setShowImportLichessStudy(true);
    EXPECT_EQ(root->lichessImportSheet(), sheet);
    QApplication::clipboard()->setText("\n  https://lichess.org/study/abc12345/zzzz9999 \n");
    QTest::mouseClick(sheet->pasteButton(), Qt::LeftButton);
    // The field keeps the whole address with its chapter part, while the status names only the
    // study's eight characters.
    EXPECT_EQ(sheet->field()->text(), "https://lichess.org/study/abc12345/zzzz9999");
    EXPECT_EQ(sheet->statusLabel()->text(), "Étude Lichess détectée (ID abc12345)");
    shoot(sheet, "input");

    QTest::mouseClick(footer(sheet, "Charger l'étude"), Qt::LeftButton);
    ASSERT_EQ(sheet->model().phase(), Phase::preview);
    ASSERT_EQ(sheet->chapterRows().size(), 3u);
    EXPECT_EQ(footer(sheet, "Importer 3 chapitres")->isEnabled(), true);
    EXPECT_TRUE(sheet->selectAllButton()->isVisible());
    EXPECT_EQ(sheet->selectAllButton()->text(), "Tout désélectionner");
    // A reference into the sheet's rows, used as long as the preview page shows these chapters.
    const StudyImportSheet::ChapterRow& first = sheet->chapterRows()[0];
    EXPECT_EQ(first.detected->text(), "Couleur détectée : Noirs");
    // Position 1 stands for Black, which the picker takes from the detected colour. Position 2,
    // clicked next, is "Auto".
    EXPECT_EQ(StudyImportSheet::segmentOf(first), 1);

    // Unticking greys the row and stops its picker, which keeps its choice.
    QTest::mouseClick(first.picker->segment(2), Qt::LeftButton);
    first.check->click();
    // The row is dimmed through a graphics effect, so its opacity is the visible sign that the
    // chapter is left out.
    EXPECT_DOUBLE_EQ(static_cast<QGraphicsOpacityEffect*>(first.row->graphicsEffect())->opacity(), 0.55);
    EXPECT_FALSE(first.picker->isEnabled());
    EXPECT_EQ(StudyImportSheet::segmentOf(first), 2);
    EXPECT_EQ(sheet->selectAllButton()->text(), "Tout sélectionner");
    EXPECT_TRUE(test::waitUntil([&] { return showsAllChapters(sheet); }));
    shoot(sheet, "chapters");
    // Ticked again for two reasons: the kept choice must apply once more, and the import below
    // expects all three chapters.
    first.check->click();
    EXPECT_TRUE(first.picker->isEnabled());
    EXPECT_EQ(StudyImportSheet::segmentOf(first), 2) << "\"Auto\" applies again";
    {
        // Each row's side shows in both schemes.
        test::ScopedAppStyle style;
        // Both schemes are tried on the open sheet, so colours fixed when it was built would show
        // up here. The style guard ends with this block, before the import goes on.
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            takeColorScheme(sheet, scheme);
            QApplication::processEvents();
            for (const StudyImportSheet::ChapterRow& row : sheet->chapterRows())
                for (const std::string& fault :
                     test::segmentFaults(*row.picker, scheme == ColorScheme::light ? "light" : "dark"))
                    ADD_FAILURE() << fault;
            // The headings, switched while the sheet is open, read on their grounds.
            const QImage shot = sheet->grab().toImage();
            // The two headings lie on different grounds, so each is paired with the colour
            // expected behind it.
            const std::pair<const char*, const AdaptiveColor*> headings[] = {
                {"corvane.studyImport.title", &Palette::backgroundDeep},
                {"corvane.studyImport.studyName", &Palette::background}};
            for (const auto& [name, ground] : headings) {
                auto* heading = sheet->findChild<QLabel*>(QLatin1String(name));
                ASSERT_TRUE(heading) << name;
                // Samples 2 pixels left of the label and 2 below its top edge: outside the label,
                // so the pixel is ground and not part of a letter.
                EXPECT_EQ(shot.pixelColor(heading->mapTo(sheet, QPoint(-2, 2))), ground->resolve(scheme))
                    << name;
                EXPECT_GE(test::inkContrast(shot, QRect(heading->mapTo(sheet, QPoint()), heading->size()),
                                            ground->resolve(scheme)),
                          4.5)
                    << name << (scheme == ColorScheme::light ? " light" : " dark");
            }
        }
    }

    QTest::mouseClick(footer(sheet, "Importer 3 chapitres"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->model().phase() == Phase::done; }));
    // The chapter with the unreadable move counts too: its text is kept as a study, so three are
    // reported and not two.
    EXPECT_EQ(sheet->findChild<QLabel*>("corvane.studyImport.doneCount")->text(), "3 études importées");
    // Studies live in their own browser, not in the games'.
    const QLabel* hint = sheet->findChild<QLabel*>("corvane.studyImport.doneHint");
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text(), "Vous pouvez les retrouver dans Mes études.");
    // The done page says it; no toast says it again.
    EXPECT_TRUE(toastMessages.filter("importée").isEmpty()) << toastMessages.join(" | ").toStdString();
    shoot(sheet, "done");
    // Several chapters were imported, so they share one folder named after the study.
    ASSERT_EQ(state.studiesStore().studyFolders().size(), 1);
    EXPECT_EQ(state.studiesStore().studyFolders().front().name, "Repertoire Najdorf");
    ASSERT_TRUE(entryTitled("Anglaise"));
    // Black was detected for this chapter, so an empty colour shows that the "Auto" choice went
    // through the untick and retick into the saved study.
    EXPECT_EQ(entryTitled("Anglaise")->studyColor, std::nullopt) << "\"Auto\" keeps no colour";

    QTest::mouseClick(footer(sheet, "Fermer"), Qt::LeftButton);
    EXPECT_FALSE(state.ui().showImportLichessStudy());
    // The flag falls with the click, but the sheet itself goes later, so its end is awaited.
    EXPECT_TRUE(test::waitUntil([&] { return !root->lichessImportSheet(); }));
}

TEST_F(StudyImportSheetTest, AFileOpensOnItsChaptersAndOneChosenChapterGetsNoFolder) {
    const Preview file{
        QUuid::createUuid(),
        "Mes lignes",
        {chapter("Une", "1. e4 e5 (1... c5) 2. Nf3 *", chess::Color::white), chapter("Deux", "1. d4 *")}};
    // A file needs no address or download: the preview set here opens the sheet directly on its
    // chapters.
    state.ui().setStudyFileImportPreview(file);
    StudyImportSheet* sheet = root->fileImportSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->model().phase(), Phase::preview);
    EXPECT_EQ(sheet->findChild<QLabel*>("corvane.studyImport.title")->text(), "Importer des études (PGN)");
    EXPECT_TRUE(footer(sheet, "Annuler")) << "no \"Retour\" for a file";
    ASSERT_EQ(sheet->chapterRows().size(), 2u);
    sheet->chapterRows()[1].check->click();
    QTest::mouseClick(footer(sheet, "Importer 1 chapitre"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->model().phase() == Phase::done; }));
    // The folder depends on how many chapters are chosen, not on how many the file has: two are
    // listed, one is ticked, and none is made.
    EXPECT_TRUE(state.studiesStore().studyFolders().isEmpty());
    ASSERT_TRUE(entryTitled("Une"));
    EXPECT_EQ(entryTitled("Une")->studyColor, chess::Color::white) << "the detected colour, untouched";
    // The result page closes on Escape as on "Fermer".
    QTest::keyClick(sheet, Qt::Key_Escape);
    // Closing must clear the preview, since that is the state that opened the sheet.
    EXPECT_FALSE(state.ui().studyFileImportPreview());

    // One chapter: neither the folder notice nor the select-all button.
    state.ui().setStudyFileImportPreview(
        Preview{QUuid::createUuid(), "Seule", {chapter("Seule", "1. c4 *")}});
    // The closed sheet may still be there for a moment, so a different pointer is awaited. The old
    // one is only compared, never used.
    ASSERT_TRUE(test::waitUntil([&] { return root->fileImportSheet() && root->fileImportSheet() != sheet; }));
    sheet = root->fileImportSheet();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_FALSE(sheet->selectAllButton()->isVisible());
    EXPECT_FALSE(sheet->findChild<QLabel*>("corvane.studyImport.folderNotice")->isVisible());
}

TEST_F(StudyImportSheetTest, TabWalksTheChaptersBetweenTheirListAndTheFooter) {
    state.ui().setStudyFileImportPreview(
        Preview{QUuid::createUuid(), "Mes lignes", {chapter("Une", "1. e4 *"), chapter("Deux", "1. d4 *")}});
    StudyImportSheet* sheet = root->fileImportSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    ASSERT_EQ(sheet->chapterRows().size(), 2u);
    const auto& rows = sheet->chapterRows();
    // The expected order has eight stops: the select-all button, the list, the tick box and picker
    // of each of the two rows, then the two footer buttons.
    const std::vector<QWidget*> order = {sheet->selectAllButton(),
                                         chapterList(sheet),
                                         rows[0].check,
                                         rows[0].picker,
                                         rows[1].check,
                                         rows[1].picker,
                                         footer(sheet, "Annuler"),
                                         footer(sheet, "Importer 2 chapitres")};
    // Key events go to the focus widget, and the application has one only while a window is
    // active.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    sheet->selectAllButton()->setFocus(Qt::TabFocusReason);
    // The first stop has the focus already, so seven Tab presses cover the rest.
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // A picker is made of segments and the focus may rest on one of them, so a child of the
        // expected widget counts as well.
        EXPECT_TRUE(focus == order[i] || order[i]->isAncestorOf(focus)) << "step " << i;
    }
}

// A file's sheet shows at its final size, where it was placed over its window:
// a window manager places a window as it maps it, and a sheet placed at a
// first guess of its height and grown afterwards stood low, or in the
// screen's corner.
TEST_F(StudyImportSheetTest, AFilesSheetShowsAtItsFinalSizeWhereItWasPlaced) {
    Preview file{QUuid::createUuid(), "Six lignes", {}};
    for (int i = 1; i <= 6; ++i)
        file.chapters << chapter(QStringLiteral("Ligne %1").arg(i), "1. e4 e5 2. Nf3 Nc6 *");
    state.ui().setStudyFileImportPreview(file);
    StudyImportSheet* sheet = root->fileImportSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    // Taken before the event loop runs again, so it holds the size and place the sheet was first
    // shown with.
    const QRect placed = sheet->geometry();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    // Every posted layout request handled: the rows laid out, the list at its height.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    // Proves that the rows have been laid out; without that, an unchanged geometry would say
    // nothing.
    ASSERT_GT(sheet->chapterRows().back().row->height(), 0);
    // Compares position and size together, so a sheet that grows or moves after showing fails
    // either way.
    EXPECT_EQ(sheet->geometry(), placed)
        << "shown at " << placed.height() << " px high, then " << sheet->height();
}

// The sheet grows to its chapter list, up to 300 points, then the list scrolls; whether the
// list arrives while the sheet is shown (a download) or with it (a file).
TEST_F(StudyImportSheetTest, TheChapterListShowsItsRowsUpToItsLimit) {
    const auto studyOf = [](int chapters) {
        Preview preview{QUuid::createUuid(), QStringLiteral("Étude de %1").arg(chapters), {}};
        for (int i = 0; i < chapters; ++i)
            preview.chapters << chapter(QStringLiteral("Chapitre %1").arg(i + 1), "1. e4 e5 *");
        return preview;
    };
    // One sheet shows all four studies in this order, so it must shrink from 3 rows to 1 and then
    // grow to 5 and 12, instead of keeping an earlier height.
    const std::array<int, 4> counts{3, 1, 5, 12};
    // Pads the number to three digits to make an ID of eight characters, the length the model
    // accepts: 3 gives "study003" and 12 gives "study012".
    for (int n : counts)
        studies.insert(QStringLiteral("study%1").arg(n, 3, 10, QLatin1Char('0')), studyOf(n));
    state.ui().setShowImportLichessStudy(true);
    StudyImportSheet* sheet = root->lichessImportSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    for (int n : counts) {
        SCOPED_TRACE(n);
        sheet->model().setInput(QStringLiteral("study%1").arg(n, 3, 10, QLatin1Char('0')));
        QTest::mouseClick(footer(sheet, "Charger l'étude"), Qt::LeftButton);
        ASSERT_EQ(sheet->model().phase(), Phase::preview);
        ASSERT_EQ(int(sheet->chapterRows().size()), n);
        QScrollArea* list = chapterList(sheet);
        // A later change of the rows keeps the height.
        sheet->chapterRows().back().check->click();
        // Up to 5 rows the list must fit whole, so there is nothing to scroll. 12 rows pass the
        // limit, so the height stops at 300 and the scroll bar gets a range.
        if (n < 12) {
            EXPECT_TRUE(test::waitUntil([&] { return showsAllChapters(sheet); }));
            EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
        } else {
            EXPECT_TRUE(test::waitUntil([&] { return list->height() == 300; })) << list->height();
            EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the rest scrolls";
        }
        if (n >= 5)
            shoot(sheet, QStringLiteral("chapters-%1").arg(n));
        // Back to the address page in the same sheet, so the next study replaces this one without
        // a new window.
        QTest::mouseClick(footer(sheet, "Retour"), Qt::LeftButton);
        ASSERT_EQ(sheet->model().phase(), Phase::input);
    }
    // The download's sheet is closed first, since the part below looks at a file's sheet opened
    // with its rows already known.
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);

    state.ui().setStudyFileImportPreview(studyOf(5));
    ASSERT_TRUE(test::waitUntil([&] { return root->fileImportSheet(); }));
    sheet = root->fileImportSheet();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_TRUE(test::waitUntil([&] { return showsAllChapters(sheet); }));
}

TEST_F(StudyImportSheetTest, OneSheetAtATimeOverTheWindowInFront) {
    navigator->showHub();
    AppWindow* hub = navigator->panel();
    ASSERT_TRUE(hub);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hub));
    state.ui().setShowImportLichessStudy(true);
    EXPECT_FALSE(root->lichessImportSheet()) << "the hub is in front";
    // The sheet must hang on the hub's window, so it is searched among the hub's children, and
    // exactly one is expected.
    QList<StudyImportSheet*> sheets = hub->findChildren<StudyImportSheet*>();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.front()->model().phase(), Phase::input);
    QTest::mouseClick(sheets.front()->closeButton(), Qt::LeftButton);
    // deleteLater only posts an event, so the deletion is carried out here explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(state.ui().showImportLichessStudy());
}

// The done page gives the count; the toast only names what it leaves out, and
// an import whose sheet was closed before it ran is told by the toast alone.
TEST_F(StudyImportSheetTest, TheCountIsToldOnceWhereTheUserLooks) {
    // The broken chapter stands between two good ones, so the import has to go on after a failure
    // to reach a count of 2.
    studies.insert("part0000", Preview{QUuid::createUuid(),
                                       "Partielle",
                                       {chapter("Une", "1. e4 e5 *"),
                                        Chapter{QUuid::createUuid(), "Cassée", std::nullopt,
                                                "xyz\n\n[Event \"b\n\n{open\n", std::nullopt},
                                        chapter("Deux", "1. d4 d5 *")}});
    // Opens the sheet and brings it to a ticked preview through the model, with no clicks. It
    // returns null when no sheet opened, which the callers check.
    const auto loaded = [&] {
        state.ui().setShowImportLichessStudy(true);
        StudyImportSheet* sheet = root->lichessImportSheet();
        if (!sheet)
            return sheet;
        sheet->model().setInput("part0000");
        sheet->model().loadStudy();
        sheet->model().initializeSelection();
        return sheet;
    };

    StudyImportSheet* sheet = loaded();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    ASSERT_EQ(sheet->model().phase(), Phase::preview);
    sheet->model().startImport();
    ASSERT_TRUE(test::waitUntil([&] { return sheet->model().phase() == Phase::done; }));
    EXPECT_EQ(sheet->findChild<QLabel*>("corvane.studyImport.doneCount")->text(), "2 études importées");
    // The list holds this one message: the failed chapter by name, with no count, because the open
    // sheet already shows that.
    EXPECT_EQ(toastMessages, QStringList{"Étude non importée : « Cassée »"});
    shoot(sheet, "done-partial");
    QTest::mouseClick(footer(sheet, "Fermer"), Qt::LeftButton);
    // The old sheet must be gone before the second round, or the lookup could return the one that
    // is closing.
    ASSERT_TRUE(test::waitUntil([&] { return !root->lichessImportSheet(); }));

    toastMessages.clear();
    sheet = loaded();
    ASSERT_TRUE(sheet);
    sheet->model().startImport();
    // startImport leaves its work for later, so this click closes the sheet before the import has
    // run. The import still completes, and the sheet pointer is not used again.
    QTest::mouseClick(footer(sheet, "Annuler"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !toastMessages.isEmpty(); }));
    // With no done page to show it, the toast carries both the count and the name of the chapter
    // left out.
    EXPECT_EQ(toastMessages, QStringList{"2 études importées — non importée : « Cassée »"});
}

TEST_F(StudyImportSheetTest, NothingImportedShowsTheErrorSymbol) {
    studies.insert("zero0000",
                   Preview{QUuid::createUuid(),
                           "Rien",
                           {Chapter{QUuid::createUuid(), "Cassée", std::nullopt, "", std::nullopt}}});
    state.ui().setShowImportLichessStudy(true);
    StudyImportSheet* sheet = root->lichessImportSheet();
    ASSERT_TRUE(sheet);
    sheet->field()->setText("zero0000");
    sheet->model().setInput("zero0000");
    sheet->model().loadStudy();
    ASSERT_EQ(sheet->model().phase(), Phase::preview);
    sheet->model().initializeSelection();
    // No study file can be written.
    fileDataSync().install([](int) {
        // Fails as a sync call does, with -1 and errno set, so each attempt to write a study file
        // ends in an error. TearDown removes the hook.
        errno = EIO;
        return -1;
    });
    sheet->model().startImport();
    ASSERT_TRUE(test::waitUntil([&] { return sheet->model().phase() == Phase::done; }));
    EXPECT_EQ(sheet->findChild<QLabel*>("corvane.studyImport.doneCount")->text(), "0 étude importée");
    const QImage icon = sheet->findChild<QLabel*>("corvane.studyImport.doneIcon")->pixmap().toImage();
    ASSERT_FALSE(icon.isNull());
    // The error colour #E66666 somewhere in the symbol, never the success green.
    bool error = false;
    // Only fully opaque pixels are compared, because those at a smoothed edge mix with the
    // background and no longer hold the exact colour.
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            error = error || (icon.pixelColor(x, y).alpha() == 255 &&
                              icon.pixelColor(x, y).rgb() == QColor(0xE66666).rgb());
    EXPECT_TRUE(error);
    // The hint tells where to find the studies, so with a count of 0 it has to be hidden.
    EXPECT_FALSE(sheet->findChild<QLabel*>("corvane.studyImport.doneHint")->isVisible()) << "nothing to find";
    shoot(sheet, "done-none");
}

} // namespace
} // namespace corvane
