// Cost of handing a game table of 5,000 rows its contents, shown in an
// offscreen window of 900 × 700 and scrolled to the middle: an update with
// the same ids and revisions (goal: under 1 ms), and a full reset after the
// table's revision changes (goal: under 30 ms), each followed by the repaint
// of the visible rows in the last measure. The unchanged update is measured
// with the same row objects and with new ones of the same ids.
#include "app/tables/NativeGameTable.h"
#include "app/tables/RowMenuTableView.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace corvane;

namespace {

constexpr int rowCount = 5000;

NativeGameTable::Contents contents() {
    NativeGameTable::Contents c;
    c.items.reserve(rowCount);
    for (int i = 0; i < rowCount; ++i) {
        LibraryGame game(QUuid::createUuid(), std::nullopt, {}, QStringLiteral("Blanc %1").arg(i),
                         QStringLiteral("Noir %1").arg(i), 1800 + i % 400, 1750 + i % 300,
                         QStringLiteral("600+5"), "1-0", QDateTime::currentDateTimeUtc(),
                         QStringLiteral("C20"), QStringLiteral("Ouverture"), std::nullopt, std::nullopt,
                         QStringLiteral("lichess"), std::nullopt,
                         QStringLiteral("[White \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 *"),
                         QDateTime::currentDateTimeUtc(), std::nullopt);
        c.items.push_back(std::make_shared<DisplayableLibraryGame>(std::move(game)));
        if (i % 3 == 0)
            c.rowRevisions.insert(c.items.back()->idString(), i);
    }
    for (int i = 0; i < rowCount; i += 97)
        c.selectedIDs.insert(c.items[size_t(i)]->idString());
    c.revision = 1;
    return c;
}

struct Table {
    NativeGameTable table;
    NativeGameTable::Contents c = contents();
    Table() {
        table.setRowPainter(
            [](QPainter& painter, const QStyleOptionViewItem& option, const DisplayableGame& game) {
                painter.drawText(option.rect.adjusted(8, 0, 0, 0), Qt::AlignVCenter,
                                 game.white() + QStringLiteral(" – ") + game.black());
            });
        table.resize(900, 700);
        table.show();
        table.setContents(c);
        QApplication::processEvents();
        table.view()->verticalScrollBar()->setValue(table.view()->verticalScrollBar()->maximum() / 2);
        QApplication::processEvents();
    }
};

void BM_UnchangedUpdate(benchmark::State& state) {
    Table t;
    for (auto _ : state)
        t.table.setContents(t.c);
    state.counters["rows"] = rowCount;
}
BENCHMARK(BM_UnchangedUpdate)->Unit(benchmark::kMicrosecond);

// The caller made new row objects and a new revisions table with the same
// ids and values: every id and revision is compared.
void BM_UnchangedUpdateNewRows(benchmark::State& state) {
    Table t;
    NativeGameTable::Contents other = t.c;
    for (DisplayableGamePtr& item : other.items)
        item = std::make_shared<DisplayableLibraryGame>(
            static_cast<const DisplayableLibraryGame&>(*item).game());
    other.rowRevisions.detach();
    bool flip = false;
    for (auto _ : state) {
        t.table.setContents(flip ? t.c : other);
        flip = !flip;
    }
    state.counters["rows"] = rowCount;
}
BENCHMARK(BM_UnchangedUpdateNewRows)->Unit(benchmark::kMicrosecond);

void BM_FullReset(benchmark::State& state) {
    Table t;
    for (auto _ : state) {
        ++t.c.revision;
        t.table.setContents(t.c);
    }
    state.counters["rows"] = rowCount;
}
BENCHMARK(BM_FullReset)->Unit(benchmark::kMillisecond);

void BM_FullResetAndRepaint(benchmark::State& state) {
    Table t;
    for (auto _ : state) {
        ++t.c.revision;
        t.table.setContents(t.c);
        t.table.view()->viewport()->repaint();
    }
    state.counters["rows"] = rowCount;
}
BENCHMARK(BM_FullResetAndRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
