// Starts Corvane on a real display with a data folder of its own, adds an
// analysed game to the library (its stored analysis and accuracies), opens
// the games browser, selects the game and grabs the window with its preview
// pane, then again with the board flipped, into the folder given as
// argument, to be looked at, and checks what they show. Exits with 1 when a
// check fails. Meant for a display server:
// xvfb-run -a build/tools/game_preview_tour build/screenshots

#include "ToolSupport.h"
#include "app/board/MiniBoardView.h"
#include "app/browser/GamePreviewPane.h"
#include "app/browser/GamesTableSection.h"
#include "app/browser/LibraryGamesTable.h"
#include "app/shell/CorvaneApp.h"
#include "app/state/AppState.h"
#include "app/tables/GameTableView.h"
#include "app/tables/NativeGameTable.h"
#include "app/tables/RowMenuTableView.h"
#include "app/windows/AppNavigator.h"
#include "core/analysis/CachedAnalysis.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <QWindow>

#include <QtCore/qtestsupport_core.h>
#include <cmath>

using namespace corvane;

namespace {

using tools::check;

// Eleven moves by White and ten by Black, 21 half-moves in all. The same text is parsed for the
// stored analysis and given to the library's game, so both describe one game; the class list and
// the caption check below depend on its length.
const QString gamePGN = QStringLiteral(
    "[Event \"Open de Paris\"]\n[White \"Marie Lefèvre\"]\n[Black \"Paul Girard\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 4. Ng5 d5 5. exd5 Nxd5 6. Nxf7 Kxf7 7. Qf3+ Ke6 8. Nc3 Nb4 "
    "9. a3 Nxc2+ 10. Kd1 Nxa1 11. Nxd5 1-0\n");

// Every move analysed, with a few of each class, and an evaluation history.
void storeAnalysis(const GameDocument& document) {
    // One entry for each of the 21 half-moves, holding ten different classes, more than the eight
    // rows asked of the classes' table at the end.
    const std::vector<MoveClassification> classes{
        MoveClassification::book,      MoveClassification::book,       MoveClassification::book,
        MoveClassification::book,      MoveClassification::best,       MoveClassification::best,
        MoveClassification::excellent, MoveClassification::inaccuracy, MoveClassification::great,
        MoveClassification::best,      MoveClassification::brilliant,  MoveClassification::mistake,
        MoveClassification::best,      MoveClassification::good,       MoveClassification::best,
        MoveClassification::forced,    MoveClassification::best,       MoveClassification::blunder,
        MoveClassification::good,      MoveClassification::best,       MoveClassification::excellent};
    QStringList sans;
    std::vector<CachedAnalysis::CachedEntry> entries;
    // Starts with the value before any move, so the history is one longer than the entries: 22
    // values for 21 half-moves.
    std::vector<double> history{50};
    for (const MoveNode::Ptr& node : document.mainLine()) {
        sans << *node->san();
        MoveAnnotation annotation;
        // The list already holds the current move, hence the minus one: 6. Nxf7 is the 11th
        // half-move and takes index 10, brilliant. The modulo starts the classes again should the
        // game get longer.
        annotation.classification = classes[std::size_t(sans.size() - 1) % classes.size()];
        // An odd count means White has just moved, so White's moves get 91 and Black's 64.
        annotation.accuracy = sans.size() % 2 == 1 ? 91 : 64;
        // An entry is identified by all the moves leading to it, not by its own SAN: "e4", then
        // "e4 e5", then "e4 e5 Nf3". A move repeated later in the game thus keeps a separate
        // entry.
        entries.push_back({sans.join(' '), annotation});
        // A wave on a slow climb, to give the curve a visible shape: about 57.2 after the first
        // half-move, a peak near 81.6 after the seventh, a low near 43.6 after the eighteenth.
        history.push_back(50 + 25 * std::sin(sans.size() / 4.0) + sans.size());
    }
    const CachedAnalysis record(entries, history, qint64(entries.size()), std::nullopt);
    // The path is derived from the document itself, so the analysis is filed under this game's
    // key.
    QFile file(AnalysisCache::resultPath(AnalysisCache::cacheKey(document)));
    // Nothing is written when the file does not open. The file is closed as the function returns,
    // so its content is complete before the game joins the library.
    check(file.open(QIODevice::WriteOnly) && file.write(*record.toJson()) > 0,
          "the stored analysis is written");
}

// Null as long as the main window or its table section does not exist, which lets the caller poll
// it.
GamesTableSection* sectionOf(CorvaneApp& app) {
    AppWindow* main = app.navigator().mainWindow();
    return main ? main->findChild<GamesTableSection*>() : nullptr;
}

} // namespace

int main(int argc, char** argv) {
    tools::AppTour tour(argc, argv);
    CorvaneApp& app = tour.app;
    if (!app.start({}))
        return 1;

    const auto document = PGNDocumentImporter::parse(gamePGN);
    // Stored before the game is added, so the analysis is already there when the library first has
    // the game.
    storeAnalysis(*document);
    const QList<LibraryGame> added = app.appState().gameLibrary().addGames({LibraryGame(
        QUuid::createUuid(), std::nullopt, {}, "Marie Lefèvre", "Paul Girard", 2210, 2185, std::nullopt,
        "1-0", std::nullopt, "C57", "Partie des deux cavaliers", std::nullopt, std::nullopt, std::nullopt,
        std::nullopt, gamePGN, QDateTime::currentDateTimeUtc(), std::nullopt)});
    check(added.size() == 1, "the game is added to the library");
    if (added.isEmpty())
        return 1;
    if (LibraryAnalysisStatus* status = app.appState().services().libraryAnalysisStatus) {
        LibraryAnalysisStatus::KnownKeysScan scan;
        // Keyed by the id of the game that addGames() returned. The two accuracies differ so that
        // the check below can tell White's from Black's.
        scan.working.accuracy.insert(added.front().id(), {87.5, 62.3});
        scan.working.specials.insert(added.front().id(), {1, 2});
        status->publishKnownKeys(scan);
    }

    app.navigator().dismissHub();
    app.navigator().openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
    GamesTableSection* section = nullptr;
    // The condition also assigns `section`, so the pointer must be tested again below: after a
    // timeout it may still be null.
    check(QTest::qWaitFor([&] { return (section = sectionOf(app)) && section->isVisible(); }, 15000),
          "the games browser shows its table");
    if (!section)
        return 1;
    QTableView* table = section->table().view()->table()->view();
    // Exactly one row is expected, as the tour's own data folder holds no game but the one added
    // above. Selecting row 0 before the model has it would select nothing.
    check(QTest::qWaitFor([&] { return table->model() && table->model()->rowCount() == 1; }, 15000),
          "the game is listed");
    table->selectRow(0);
    GamePreviewPane& pane = section->preview();
    // The pane follows the selection in its own time, so the labels are read only after it says it
    // shows a preview.
    check(QTest::qWaitFor([&] { return pane.isVisible() && pane.showsPreview(); }, 15000),
          "the selected game is previewed");
    check(pane.namesLabel().text() == QStringLiteral("Marie Lefèvre — Paul Girard"), "the players");
    check(pane.resultLabel().text() == QStringLiteral("1-0"), "the result");
    // The caption counts full moves: 21 half-moves, the last one White's, make 11.
    check(pane.captionLabel().text() == QStringLiteral("Position finale — 11 coups"), "the caption");
    check(pane.board().inputs().lastMove.has_value(), "the last move is marked");
    // Besides the percent sign, the two texts must differ, which catches one side's figure being
    // shown for both.
    check(pane.card().isVisible() && pane.whiteAccuracy().text().endsWith(QStringLiteral(" %")) &&
              pane.blackAccuracy().text().endsWith(QStringLiteral(" %")) &&
              pane.whiteAccuracy().text() != pane.blackAccuracy().text(),
          "both accuracies");
    check(pane.curve() != nullptr, "the curve");
    check(pane.classTable().isVisible() && pane.classRows().size() >= 8, "the classes' table");
    check(pane.width() >= GamePreviewPane::minimumWidth && pane.width() <= GamePreviewPane::maximumWidth,
          "250 to 300 wide");
    tools::saveExposedWindow(*pane.window(), QStringLiteral("game-preview.png"));

    // click() runs the connected slots before returning, so the board's inputs can be checked on
    // the next line without waiting. The first picture has to be saved before this.
    pane.flipButton().click();
    check(pane.board().inputs().flipped, "the board turns over");
    tools::saveExposedWindow(*pane.window(), QStringLiteral("game-preview-flipped.png"));
    return tools::exitCode();
}
