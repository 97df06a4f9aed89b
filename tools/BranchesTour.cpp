// Shows the continuations section and the branches panel of one game in a
// real window: at a fork of three (a named line, comments, an analysed move)
// and inside a side line, grabs both into the folder given as argument, to be
// looked at, and checks what they show. Exits with 1 when a check fails.
// Meant for a display server: xvfb-run -a build/tools/branches_tour build/screenshots

#include "ToolSupport.h"
#include "app/movelist/BranchesPanelView.h"
#include "app/widgets/MoveFlowLayout.h"
#include "app/inspector/VariationLinesSectionView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/GameViewModel.h"
#include "core/settings/Settings.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

using namespace corvane;

namespace {

using tools::check;

// Fills itself with the surface colour, since a plain QWidget paints no such background and the
// section inside would sit on the window's default one.
class Column : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::surface.resolve(this)); }
};

// Looks among the direct children only, comparing SAN text exactly, and returns null when no move
// matches. The calls below use the result at once, so each SAN they pass must exist under that
// node: renaming a move in the PGN means changing them too.
MoveNode::Ptr child(const MoveNode::Ptr& node, const char* san) {
    for (const auto& c : node->children())
        if (c->san() == QString::fromLatin1(san))
            return c;
    return nullptr;
}

// Judges by a single pixel, in the middle of the width and 20 pixels down: anything but pure black
// counts as painted. The width test comes first so that a null image is never sampled.
bool windowPainted(const QImage& image) {
    return image.width() > 0 && image.pixelColor(image.width() / 2, 20) != QColor(Qt::black);
}

} // namespace

int main(int argc, char** argv) {
    // Declared first, so destroyed last: the folder is removed once the widgets, the settings and
    // the application are gone.
    QTemporaryDir home;
    tools::useHome(home);
    QApplication app(argc, argv);
    tools::useScreenshotFolder(argc, argv);

    Settings settings;
    AppTooltips tooltips(settings);
    // After 2. Nf3 Black has three replies: d6 on the main line, then Nc6 and e6 as variations.
    // The long comment on e6 and the name given to Nc6 below put the rows' widths to the test.
    const auto doc = PGNDocumentImporter::parse(QStringLiteral(
        "[Event \"Étude\"]\n\n1. e4 c5 2. Nf3 d6 (2... Nc6 {Le plus souple} 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 e5) "
        "(2... e6 {Structure à la française, souvent suivie de d5 ou de a6 selon le plan choisi par les Noirs} "
        "3. d4 cxd4 4. Nxd4 a6) 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 6. Be2 e5\n"));
    GameViewModel vm(*doc, &settings);
    // Walks root, e4, c5 and takes the first child, which is 2. Nf3: the node whose children are
    // d6, Nc6 and e6.
    const MoveNode::Ptr fork = child(child(doc->root(), "e4"), "c5")->children().front();
    child(fork, "Nc6")->setName(QStringLiteral("Sicilienne classique"));
    child(fork, "e6")->setNag(NAG::interesting);
    doc->goTo(fork);

    // Declared after the settings, the tooltips and the view model, so it is destroyed before
    // them, together with the section and the panel that refer to them.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Suites et branches"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new Column(&window);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(12, 12, 12, 12);
    auto* section = new VariationLinesSectionView(vm, settings, top);
    section->setTooltips(&tooltips);
    topLayout->addWidget(section);
    topLayout->addStretch(1);
    layout->addWidget(top, 1);
    auto* panel = new BranchesPanelView(vm, settings, &window);
    panel->setTooltips(&tooltips);
    panel->setOnBranchTapped([&vm](const MoveNode::Ptr& node) { vm.goToNode(node); });
    QHash<QUuid, MoveAnnotation> annotations;
    MoveAnnotation best;
    best.classification = MoveClassification::best;
    // Annotations are keyed by node id. Only d6 gets one, so the fork shows an analysed reply
    // beside two others that have none.
    annotations.insert(child(fork, "d6")->id(), best);
    panel->setAnnotations(annotations);
    layout->addWidget(panel);
    vm.setDesignatedVariation(child(fork, "Nc6"));
    window.resize(460, 560);
    window.show();

    // The checks that follow read the geometry of labels and chips, which is settled by the
    // layouts once the window is shown, so they must stay after this call.
    tools::saveWhenShown(app, window, QStringLiteral("branches-fork.png"), windowPainted);
    check(section->countLabel().text() == QStringLiteral("3 suites"), "three continuations");
    check(section->rows().size() == 3, "three rows");
    check(panel->titleLabel().text() == QStringLiteral("BRANCHES DEPUIS ICI"), "the fork title");
    check(panel->countBadge().text() == QStringLiteral("3"), "the fork badge");
    for (BranchRow* row : panel->rows()) {
        check(row->moveLabel().geometry().right() <= row->width(), "move labels inside their rows");
        check(row->renameButton().geometry().right() <= row->width(), "pencils inside their rows");
    }
    // The index 1 below is the Nc6 row, second in the order of the PGN. The guard avoids reading
    // past the end when the count is wrong, which the badge check has already reported.
    if (panel->rows().size() == 3) {
        check(!panel->rows()[1]->nameChip().isHidden(), "the name chip");
        // Compares the chip with the full text's width in the chip's own font, so a chip too
        // narrow for the whole name fails.
        check(panel->rows()[1]->nameChip().width() >=
                  panel->rows()[1]->nameChip().fontMetrics().horizontalAdvance(QStringLiteral("Sicilienne classique")),
              "the name whole");
    }
    // The inner loop binds each chip by reference because its index comes from its address, &chip
    // minus the start of the list; a copy would give a meaningless number. Chips from shownMoves()
    // on are skipped: with 4 moves shown, indexes 0 to 3 are checked and 4 is not. The chip's
    // right edge is mapped into the row, because the chip's own coordinates are relative to its
    // line.
    for (ContinuationRow* row : section->rows())
        for (PVMoveChip* const& chip : row->chips())
            if (auto* line = qobject_cast<WholeMovesLine*>(chip->parentWidget());
                line && int(&chip - row->chips().data()) < line->flow().shownMoves())
                check(chip->mapTo(row, QPoint(chip->width(), 0)).x() <= row->width(), "shown chips inside their rows");

    // Inside the second line, with a preview move at the fork: its siblings, the preview among them.
    vm.setDesignatedVariation(nullptr);
    // The fork now has four children: d6, Nc6, e6 and the preview g6. The badge expected below is
    // 4, so the preview counts among the siblings.
    doc->addEphemeralLine({QStringLiteral("g6")}, fork);
    // Goes to 3. d4 inside the Nc6 line. That move has no alternative of its own, so the panel is
    // expected to list the lines of the fork before it.
    doc->goTo(child(fork, "Nc6")->children().front());
    // Delivers the updates queued by the changes above before the window is grabbed again.
    QApplication::processEvents();
    tools::saveWhenShown(app, window, QStringLiteral("branches-siblings.png"), windowPainted);
    check(panel->titleLabel().text() == QStringLiteral("LIGNES DE LA BIFURCATION"), "the siblings title");
    check(panel->countBadge().text() == QStringLiteral("4"), "the siblings badge");

    // A fork of three with one preview: two branches.
    doc->discardEphemeral();
    // After 2... d6 the PGN has 3. d4 alone. Nc3 makes a second real move and c3, added next, a
    // preview, which gives three children.
    doc->addMoves({QStringLiteral("Nc3")}, child(fork, "d6"));
    doc->addEphemeralLine({QStringLiteral("c3")}, child(fork, "d6"));
    doc->goTo(child(fork, "d6"));
    QApplication::processEvents();
    tools::saveWhenShown(app, window, QStringLiteral("branches-two.png"), windowPainted);
    // At the fork itself the preview is left out of the badge: three children less one preview
    // make 2. In the siblings' picture above, by contrast, it was counted.
    check(panel->countBadge().text() == QStringLiteral("2"), "a fork of three with a preview counts two");
    check(section->countLabel().text() == QStringLiteral("2 suites"), "two continuations");
    return tools::exitCode();
}
