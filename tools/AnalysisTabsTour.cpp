// Shows the engine lines' tab (three lines in French notation, the first
// pointed at so its preview opens) and the game information's tab (every
// header tag) side by side in a real window, grabs the window and the screen
// with the preview into the folder given as argument, to be looked at, and
// checks what they show. Exits with 1 when a check fails. Meant for a display
// server: xvfb-run -a build/tools/analysis_tabs_tour build/screenshots

#include "ToolSupport.h"
#include "app/inspector/EngineTabView.h"
#include "app/inspector/InfoTabView.h"
#include "app/widgets/MoveFlowLayout.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "core/model/GameDocument.h"
#include "core/openings/ECODatabase.h"
#include "core/session/HoveredLineIndex.h"
#include "core/settings/Settings.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

using namespace corvane;

namespace {

using tools::check;
using tools::grab;



// The inspector's colour under a padded column.
class Column : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::surface.resolve(this)); }
};

QWidget* column(QWidget* content, QWidget* parent) {
    auto* holder = new Column(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(content);
    layout->addStretch(1);
    return holder;
}

GameTags fullTags() {
    GameTags tags;
    tags.event = QStringLiteral("Championnat de France des clubs, Top 12 — ronde 7");
    tags.site = QStringLiteral("Chartres");
    tags.date = QStringLiteral("2024.05.15");
    tags.white = QStringLiteral("Maxime Vachier-Lagrave");
    tags.black = QStringLiteral("Alireza Firouzja");
    tags.result = GameResult::whiteWins;
    tags.other = {{"WhiteElo", "2750"},
                  {"BlackElo", "2760"},
                  {"TimeControl", "5400+30"},
                  {"ECO", "C65"},
                  {"Opening", "Ruy Lopez: Berlin Defense, Rio Gambit Accepted"}};
    return tags;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    tools::useHome(home);
    QApplication app(argc, argv);
    tools::useScreenshotFolder(argc, argv);
    const QString folder = tools::screenshotFolder();

    Settings settings;
    AppTooltips tooltips(settings);
    HoveredLineIndex hovered;
    GameDocument document(chess::Position::standard(), fullTags());

    QWidget window;
    window.setWindowTitle(QStringLiteral("Lignes et infos"));
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    auto* engine = new EngineTabView(settings);
    engine->setTooltips(&tooltips);
    engine->setHoveredLineIndex(&hovered);
    engine->setOpenings(&ECODatabase::shared());
    EngineTabInputs in;
    in.basePosition = *chess::Position::fromFen("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    in.basePathSANs = {"e4", "e5"};
    in.liveLines = {EngineLine{{"Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7", "Re1", "b5", "Bb3", "d6"}, 38,
                               std::nullopt},
                    EngineLine{{"Nc3", "Nf6", "f4", "d5", "fxe5", "Nxe4"}, 22, std::nullopt},
                    EngineLine{{"Bc4", "Nf6", "d3", "c6", "Nf3", "d5"}, -15, std::nullopt}};
    in.liveAnalysisEnabled = true;
    in.enrichmentDepth = 22;
    engine->setInputs(in);
    auto* info = new InfoTabView;
    info->setDocument(&document);
    row->addWidget(column(engine, &window), 3);
    row->addWidget(column(info, &window), 2);
    window.resize(980, 520);
    window.show();

    const QImage shot = tools::saveWhenShown(app, window, QStringLiteral("analysis-tabs.png"), [](const QImage& image) {
        return image.width() > 0 && image.pixelColor(image.width() / 4, 60) != QColor(Qt::black);
    });

    const auto rows = engine->rows();
    check(rows.size() == 3, "three engine rows");
    check(engine->depthLabelView().text() == QStringLiteral("profondeur 22"), "the depth label");
    check(!rows.empty() && rows[0]->chips().front()->text() == QStringLiteral("Cf3"), "French chips");
    check(!rows.empty() && rows[0]->evalLabel().text() == QStringLiteral("+0.38"), "the first evaluation");
    if (rows.size() == 3) {
        // The first row is tinted with the accent, the others with the section colour.
        const QPoint first = rows[0]->mapTo(&window, QPoint(rows[0]->width() - 4, 3));
        const QPoint second = rows[1]->mapTo(&window, QPoint(rows[1]->width() - 4, 3));
        check(shot.pixelColor(first) != shot.pixelColor(second), "the first row is tinted");
        for (EngineLineRow* r : rows)
            for (PVMoveChip* chip : r->chips())
                check(chip->geometry().right() <= r->width(), "every chip inside its row");
        for (EngineLineRow* r : rows)
            check(r->evalLabel().fontMetrics().horizontalAdvance(r->evalLabel().text()) <= r->evalLabel().width(),
                  "evaluations whole");
    }
    const auto infoRows = info->shownRows();
    check(infoRows.size() == 10, "ten information rows");
    for (const auto& [label, value] : infoRows) {
        check(label->width() == InfoTabView::labelPixelWidth(info), "labels 70 pt wide");
        check(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), "labels whole");
        check(value->geometry().right() <= info->width(), "values inside the tab");
    }

    // Point at the third move of the first line: its preview opens beside the row.
    if (!rows.empty() && rows[0]->chips().size() > 2) {
        PVMoveChip* chip = rows[0]->chips()[2];
        const QPointF inside(2, 2);
        QEnterEvent enter(inside, inside, chip->mapToGlobal(inside));
        QApplication::sendEvent(chip, &enter);
        check(hovered.value() == 0, "the pointed line is published");
        check(engine->popover() && engine->popover()->isVisible(), "the preview opens");
        check(engine->popover() && engine->popover()->codeLabel().text() == QStringLiteral("C60"),
              "the preview names the opening");
        // Room on the left for the preview.
        window.move(300, 120);
        QApplication::processEvents();
        QApplication::sendEvent(chip, &enter);
        check(tools::grabScreen(folder, QStringLiteral("analysis-tabs-preview.png")), "the screen is written");
    }
    return tools::exitCode();
}
