// The studies browser's list, French collation: one pass of filteredStudies
// over 10,000 studies with a search text matching about a quarter of them, under
// each sort key (limit 20 ms a pass); then the list metadata of 200 visible
// rows whose records are fresh in "studies-meta.json" (limit 50 ms for the 200);
// then the study table over the 10,000, 900 × 700 offscreen: its first paint
// with the shown rows' metadata read from those records (goal under 100 ms),
// and a scroll of one page repainted with its rows loaded (goal under 16 ms).

#include "app/state/AppState.h"
#include "app/studies/MyStudiesBrowserActions.h"
#include "app/studies/MyStudiesBrowserModel.h"
#include "app/studies/StudyTable.h"
#include "app/tables/NativeGameTable.h"
#include "app/tables/RowMenuTableView.h"
#include "core/settings/Settings.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudiesStore.h"
#include "support/BenchFixtures.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <random>

using namespace corvane;

namespace {

struct Fixture {
    Fixture() {
        std::mt19937 random(7);
        const QStringList openings{"Variante Najdorf", "Défense française", "Gambit dame",
                                   "Étude Réti",       "Partie espagnole",  "Caro-Kann",
                                   "Sicilienne",       "Variante Tarrasch"};
        const QStringList suffixes{"", " — plans", " (noirs)", " : finales", " 2", " 10"};
        QList<StudyEntry> entries;
        entries.reserve(studies);
        for (int i = 0; i < studies; ++i) {
            const QString title = openings[random() % openings.size()] +
                                  suffixes[random() % suffixes.size()] + QStringLiteral(" %1").arg(i);
            const int color = int(random() % 3);
            entries.append(
                StudyEntry(QUuid::createUuid(), title, store.folder() + QStringLiteral("/%1.pgn").arg(i),
                           QDateTime::fromSecsSinceEpoch(1700000000 + qint64(random() % 100000), Qt::UTC),
                           std::nullopt, {},
                           color == 2 ? std::nullopt
                                      : std::optional(color ? chess::Color::black : chess::Color::white)));
        }
        store.setEntries(entries);

        QHash<QUuid, StudiesStore::StudyMetaRecord> records;
        // Every study has one, so the table's rows find theirs wherever it is scrolled.
        for (int i = 0; i < studies; ++i) {
            StudiesStore::StudyMetaRecord record;
            record.mainLineCount = 40 + i % 30;
            record.variationCount = i % 7;
            record.firstMoves = {"e4", "c5", "Nf3", "d6", "d4"};
            record.previewFEN =
                QStringLiteral("rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6");
            record.computedAt = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
            if (i % 2)
                record.firstMove = StudiesStore::StudyMetaRecord::FirstMove{chess::Color::black, 12};
            records.insert(entries[i].id, record);
        }
        QDir().mkpath(store.folder());
        bench::writeFixtureFile(QDir(store.folder()).filePath(studyfiles::metaFileName),
                                *studyfiles::encodeMeta(records));
        // The first read of the records file belongs to the screen's opening, not to the rows.
        store.metaRecord(entries.first());
    }

    static constexpr int studies = 10000;
    static constexpr int visibleRows = 200;
    QTemporaryDir dir;
    StudiesStore store{dir.filePath(QStringLiteral("Studies")), false};
    Settings settings;
    RepertoirePerformance performance{dir.filePath(QStringLiteral("drill"))};
    MyStudiesBrowserModel model{store, settings, performance};
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void filteredStudies(benchmark::State& state) {
    Fixture& f = fixture();
    f.model.setSortKey(MyStudiesBrowserModel::rawValue(MyStudiesBrowserModel::SortKey(state.range(0))));
    f.model.setSearchText(QStringLiteral(" variante "));
    qsizetype rows = 0;
    for (auto _ : state) {
        rows = f.model.filteredStudies().size();
        benchmark::DoNotOptimize(rows);
    }
    state.SetLabel(QStringLiteral("%1, %2 rows (limit 20 ms)")
                       .arg(MyStudiesBrowserModel::rawValue(MyStudiesBrowserModel::SortKey(state.range(0))))
                       .arg(rows)
                       .toStdString());
}
BENCHMARK(filteredStudies)
    ->Arg(int(MyStudiesBrowserModel::SortKey::recent))
    ->Arg(int(MyStudiesBrowserModel::SortKey::title))
    ->Arg(int(MyStudiesBrowserModel::SortKey::color))
    ->Unit(benchmark::kMillisecond);

void metadataOfVisibleRows(benchmark::State& state) {
    Fixture& f = fixture();
    const QList<StudyEntry>& entries = f.store.entries();
    int moves = 0;
    for (auto _ : state) {
        for (int i = 0; i < Fixture::visibleRows; ++i)
            moves += f.model.computeMetadata(entries[i]).mainLineCount;
        benchmark::DoNotOptimize(moves);
    }
    state.SetLabel("200 rows from fresh records (limit 50 ms)");
}
BENCHMARK(metadataOfVisibleRows)->Unit(benchmark::kMillisecond);

// Paints the table's rows once, as a window's repaint does.
void paint(StudyTable& table) {
    QWidget* viewport = table.table()->view()->viewport();
    QPixmap target(viewport->size());
    viewport->render(&target);
}

void tableFirstPaint(benchmark::State& state) {
    Fixture& f = fixture();
    f.model.setSearchText({});
    f.model.setSortKey(QStringLiteral("recent"));
    AppState appState;
    for (auto _ : state) {
        // A screen model of its own each time: its metadata cache starts empty.
        MyStudiesBrowserModel model{f.store, f.settings, f.performance};
        MyStudiesBrowserActions actions{appState, model};
        StudyTable table(appState, model, actions);
        table.resize(900, 700);
        paint(table);
        // The shown rows' tasks run, then the rows are drawn with their counts.
        QApplication::processEvents();
        QApplication::processEvents();
        paint(table);
        benchmark::DoNotOptimize(table.pendingTasks());
    }
    state.SetLabel("10,000 studies, rows loaded from fresh records (goal 100 ms)");
}
BENCHMARK(tableFirstPaint)->Unit(benchmark::kMillisecond);

void tableScrollOnePage(benchmark::State& state) {
    Fixture& f = fixture();
    f.model.setSearchText({});
    f.model.setSortKey(QStringLiteral("recent"));
    AppState appState;
    MyStudiesBrowserActions actions{appState, f.model};
    StudyTable table(appState, f.model, actions);
    table.resize(900, 700);
    paint(table);
    QApplication::processEvents();
    QScrollBar* bar = table.table()->view()->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        paint(table);
        QApplication::processEvents();
        QApplication::processEvents();
        paint(table);
    }
    state.SetLabel("one page of 10,000 studies, painted loading then loaded (goal 16 ms)");
}
BENCHMARK(tableScrollOnePage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Settings and drill files of the bench's own, never the user's.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
