// Times the games browser's table over 100,000 rows in an offscreen window
// of 1280 × 800: a search keystroke, from the field's text change to the
// repainted table (budget: 16 ms median); one scroll step with its repaint
// (budget: 4 ms median, 8 ms worst); and the table's repaint stamp over the
// whole list, tags included (budget: 4 ms). Prints the figures in ms.

#include "app/browser/AllGamesBrowserViewModel.h"
#include "app/browser/GamesTableRows.h"
#include "app/browser/GamesTableSection.h"
#include "app/browser/LibraryGamesTable.h"
#include "app/look/AppStyle.h"
#include "app/state/AppState.h"
#include "app/tables/GameTableView.h"
#include "app/tables/RowMenuTableView.h"
#include "core/settings/Settings.h"
#include "support/BenchFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace corvane;

namespace {

constexpr int rowCount = 100000;

// Derives every field but the random ids from the row number, so each run has the same names,
// ratings and dates. Row 12 is "Chloé12" against "Paul12", rated 1512 and 1584, and a 1-0. The tag
// list must not be empty, as its size is a divisor from row 0 on.
QList<LibraryGame> games(const QList<QUuid>& tagIDs) {
    static const QStringList names{"Marie", "Paul", "Chloé", "Denis", "Inès",
                                   "Hugo",  "Léa",  "Lucas", "Emma",  "Noé"};
    QList<LibraryGame> made;
    made.reserve(rowCount);
    const QDateTime start(QDate(2015, 1, 1), QTime(12, 0), QTimeZone::utc());
    for (int i = 0; i < rowCount; ++i) {
        // One game an hour, so no two rows share a date; 100,000 hours span a little over eleven
        // years.
        const QDateTime when = start.addSecs(qint64(i) * 3600);
        QSet<QUuid> tags;
        // Every seventh row gets one tag. As 7 and 20 have no common factor, all twenty tags of
        // the caller come into use: row 7 takes tag 7, row 21 takes tag 1.
        if (i % 7 == 0)
            tags.insert(tagIDs[i % tagIDs.size()]);
        made << LibraryGame(
            QUuid::createUuid(), std::nullopt, tags, names[i % 10] + QString::number(i % 997),
            names[(i / 10) % 10] + QString::number(i % 991), 1500 + i % 900, 1500 + (i * 7) % 900,
            QStringLiteral("600+5"), i % 3 == 0 ? "1-0" : (i % 3 == 1 ? "0-1" : "1/2-1/2"), when,
            QStringLiteral("C84"), QStringLiteral("Partie espagnole"), std::nullopt, std::nullopt,
            std::nullopt, QUrl(QStringLiteral("https://example.org/partie/%1").arg(i)),
            QStringLiteral("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *"), when, std::nullopt);
    }
    return made;
}

// Takes the samples by value and sorts that copy, so the caller's order is kept and the last
// element is the worst. There must be at least one sample.
void report(const char* what, std::vector<double> values, double budget) {
    std::sort(values.begin(), values.end());
    std::printf("%-28s median %7.2f ms  worst %7.2f ms  (budget %.0f ms, %zu runs)\n", what,
                bench::median(values), values.back(), budget, values.size());
}

} // namespace

// Builds the table section over a library held in memory, then runs three measurements in turn on
// the same widgets. The order matters: the typing ends with an empty search field, and both the
// scrolling and the stamps are meant to work on the whole list.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir home;
    // The data and config folders are redirected before the application and the settings are
    // built, so that paths looked up from here on lead to the temporary folder.
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    QApplication app(argc, argv);
    AppStyle::install();
    bench::postToEventLoop();

    QList<Tag> tags;
    for (int i = 0; i < 20; ++i)
        tags << Tag{QUuid::createUuid(), QStringLiteral("Tag %1").arg(i), QStringLiteral("blue"), {}};
    QList<QUuid> tagIDs;
    for (const Tag& tag : tags)
        tagIDs << tag.id;
    const QList<LibraryGame> library = games(tagIDs);

    Settings settings;
    BatchAnalysisQueue queue;
    AppState state;
    // The state is given plain pointers, so the settings and the queue are declared before it and
    // outlive it.
    state.setServices({.settings = &settings, .batchQueue = &queue});
    AllGamesBrowserViewModel vm;
    GamesTableSection section(state, vm);
    // What the browser does on each change of the search: the place's rows again.
    const auto rows = [&] { return vm.unifiedItems(library, 1, {}, true, false); };
    // The section is the connection's context, so the link ends when it is destroyed. Everything
    // lives on one thread, so the new rows are computed and set inside the signal, and their cost
    // counts towards the keystroke.
    QObject::connect(&vm, &AllGamesBrowserViewModel::searchTextChanged, &section,
                     [&] { section.setItems(rows()); });
    section.resize(1280, 800);
    section.show();
    // The first fill is made by hand, because the handler above runs only when the search text
    // changes.
    section.setItems(rows());
    QApplication::processEvents();
    RowMenuTableView* view = section.table().view()->table()->view();
    std::printf("%d rows, %d shown\n", view->model()->rowCount(), rowCount);

    // Keystrokes: a name typed letter by letter, then erased, several times.
    const QString typed = QStringLiteral("chloé12");
    std::vector<double> keystrokes;
    // A round makes 14 samples, 7 while the word grows and 7 while it shrinks to nothing, so six
    // rounds give 84. Each round starts again from an empty search.
    for (int round = 0; round < 6; ++round) {
        for (int n = 1; n <= typed.size(); ++n) {
            QElapsedTimer clock;
            clock.start();
            section.searchField()->setText(typed.left(n));
            // repaint() paints before it returns, where update() would only schedule the paint and
            // leave it out of the sample.
            view->viewport()->repaint();
            keystrokes.push_back(clock.nsecsElapsed() / 1e6);
        }
        for (int n = typed.size() - 1; n >= 0; --n) {
            QElapsedTimer clock;
            clock.start();
            section.searchField()->setText(typed.left(n));
            view->viewport()->repaint();
            keystrokes.push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    report("search keystroke", keystrokes, 16);

    // Scroll steps through the whole list, by the wheel's three rows.
    QScrollBar* bar = view->verticalScrollBar();
    // The step is three default row heights, so it follows the table's row size.
    const int step = 3 * view->verticalHeader()->defaultSectionSize();
    std::vector<double> scrolls;
    bar->setValue(0);
    for (int i = 0; i < 400; ++i) {
        QElapsedTimer clock;
        clock.start();
        // The factor reads as 1 + (i % 50) × 40: the first move is one step, the next 41 steps,
        // the fiftieth 1,961. Short scrolls and long jumps to rows not painted before are thus
        // mixed in one series.
        bar->setValue(bar->value() + step * (1 + i % 50 * 40));
        view->viewport()->repaint();
        scrolls.push_back(clock.nsecsElapsed() / 1e6);
        // A scroll bar clamps its value to the maximum, so the end of the list shows as equality.
        // The jump back to the top comes after the sample is stored and is not timed itself.
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
    }
    report("scroll step", scrolls, 4);

    const UnifiedGameList all = rows();
    std::vector<double> stamps;
    // Gathers every stamp and is read by the return below, which keeps the computed values in use.
    qint64 sink = 0;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer clock;
        clock.start();
        // Computes the stamp from the whole list in each of the 30 runs; building the analysis
        // counts is part of the sample, here and in the cached loop.
        sink ^= tableRevision(AnalysisCounts::of({&queue, nullptr}), all, tags);
        stamps.push_back(clock.nsecsElapsed() / 1e6);
    }
    report("table stamp (uncached)", stamps, 4);
    std::vector<double> cached;
    // Lives outside the loop, so only the first call meets an empty cache. The other 29 pass the
    // same arguments, which makes the median the cost of a repeated call, while the worst figure
    // can include the first.
    TableRevisionCache cache;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer clock;
        clock.start();
        sink ^= cache.revision(AnalysisCounts::of({&queue, nullptr}), 1, all, tags, 0);
        cached.push_back(clock.nsecsElapsed() / 1e6);
    }
    report("table stamp (cached)", cached, 4);
    return sink == 42 ? 1 : 0;
}
