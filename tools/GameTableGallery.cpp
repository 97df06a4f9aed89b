// Shows a window holding a game table of 200 fixture rows painted by a plain
// painter (a light band and the players' names per row), with rows 2, 3 and 6
// selected, takes a screenshot of it from the display once the rows show,
// saves it to the path given as argument and checks it: the rows start at the
// table's top (no header), are evenly spaced with a clear gap between them,
// the selected rows carry the selection highlight, and the vertical scroll
// bar shows. Exits with 1 when a check fails. Meant for a real display
// server: xvfb-run -a build/tools/game_table_gallery build/screenshots/game-table.png

#include "ToolSupport.h"
#include "app/tables/NativeGameTable.h"
#include "app/tables/RowMenuTableView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <vector>

using namespace corvane;

namespace {

constexpr int rowHeight = 26;
const QColor band(0xDD, 0xE6, 0xF0);
const QColor highlight(0x2F, 0x6F, 0xD6);
const QColor window(0xFA, 0xFA, 0xFE);

int failures = 0;

void check(bool ok, const QString& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", qPrintable(what));
    if (!ok)
        ++failures;
}

struct Run {
    int top;
    int height;
    QRgb colour;
};

// Runs of the band or highlight colour down one column of the picture.
std::vector<Run> runs(const QImage& image, int x) {
    std::vector<Run> found;
    for (int y = 0; y < image.height();) {
        const QRgb c = image.pixel(x, y);
        if (c != band.rgb() && c != highlight.rgb()) {
            ++y;
            continue;
        }
        int end = y;
        while (end < image.height() && image.pixel(x, end) == c)
            ++end;
        found.push_back({y, end - y, c});
        y = end;
    }
    return found;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("game-table.png");
    QDir().mkpath(QFileInfo(output).absolutePath());

    QWidget top;
    top.setWindowTitle(QStringLiteral("Parties"));
    QPalette palette = top.palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, window);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, highlight);
    top.setPalette(palette);
    top.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&top);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* table = new NativeGameTable(QStringLiteral("gameTable"));
    layout->addWidget(table);
    table->setRowHeight(rowHeight);
    table->setRowPainter([](QPainter& painter, const QStyleOptionViewItem& option, const DisplayableGame& game) {
        const bool selected = option.state & QStyle::State_Selected;
        if (!selected)
            painter.fillRect(option.rect, band);
        painter.setPen(selected ? Qt::white : Qt::black);
        painter.drawText(option.rect.adjusted(12, 0, -8, 0), Qt::AlignVCenter,
                         game.white() + QStringLiteral(" – ") + game.black());
    });
    NativeGameTable::Contents contents;
    for (int i = 0; i < 200; ++i) {
        OnlineGame game;
        game.id = QStringLiteral("partie-%1").arg(i);
        game.white = QStringLiteral("Blanc %1").arg(i + 1);
        game.black = QStringLiteral("Noir %1").arg(i + 1);
        contents.items.push_back(std::make_shared<DisplayableOnlineGame>(game));
    }
    contents.selectedIDs = {QStringLiteral("partie-2"), QStringLiteral("partie-3"), QStringLiteral("partie-6")};
    contents.revision = 1;
    table->setContents(contents);
    top.resize(420, 400);
    top.show();

    // Waits until the display shows the painted rows.
    QImage shot;
    const tools::Shown shown =
        tools::grabWhenShown(app, top, shot, [](const QImage& image) { return runs(image, 4).size() >= 10; });
    if (shown != tools::Shown::yes) {
        std::printf("FAIL the window never showed its rows (%s)\n",
                    shown == tools::Shown::notExposed ? "not exposed" : "no rows seen");
        if (!shot.isNull())
            shot.save(output);
        return 1;
    }
    check(shot.save(output), QStringLiteral("screenshot saved to %1").arg(output));

    const std::vector<Run> rows = runs(shot, 4);
    const int tableTop = table->view()->viewport()->mapTo(&top, QPoint(0, 0)).y();
    check(!rows.empty() && rows.front().top == tableTop,
          QStringLiteral("the first row starts at the table's top, no header (row at %1, table at %2)")
              .arg(rows.empty() ? -1 : rows.front().top)
              .arg(tableTop));
    int uneven = 0;
    // The last run may be cut by the window's bottom.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        uneven += rows[i].height != rowHeight;
        if (i > 0)
            uneven += rows[i].top - rows[i - 1].top != rowHeight + GameRowDelegate::rowSpacing;
    }
    check(rows.size() >= 10 && uneven == 0,
          QStringLiteral("%1 rows seen, %2 px tall every %3 px (%4 uneven)")
              .arg(rows.size())
              .arg(rowHeight)
              .arg(rowHeight + GameRowDelegate::rowSpacing)
              .arg(uneven));
    std::vector<int> highlighted;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].colour == highlight.rgb())
            highlighted.push_back(int(i));
    check(highlighted == std::vector<int>{2, 3, 6},
          QStringLiteral("the selection highlight on rows 2, 3 and 6 (%1 rows highlighted)").arg(highlighted.size()));
    QScrollBar* bar = table->view()->verticalScrollBar();
    const QRect barRect(bar->mapTo(&top, QPoint(0, 0)), bar->size());
    bool barDrawn = false;
    for (int y = barRect.top(); y < barRect.bottom() && !barDrawn; ++y)
        barDrawn = shot.pixel(barRect.center().x(), y) != window.rgb();
    check(bar->isVisible() && bar->maximum() > 0 && barDrawn && barRect.right() >= top.width() - 1 - 2,
          QStringLiteral("the vertical scroll bar shows at the right edge (%1 px wide)").arg(barRect.width()));
    return failures == 0 ? 0 : 1;
}
