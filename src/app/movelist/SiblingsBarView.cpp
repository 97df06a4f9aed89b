/*
 * Shows the alternative moves at the current branch as a row of chips between two step buttons,
 * with the current line highlighted. The constructor and setShowsTabHint() call rebuild(),
 * inherited from TreeBar, and build() fills the row from the view model. Clicking a chip selects
 * its node; the step buttons ask the view model for the previous or next alternative. With fewer
 * than two alternatives, build() reports that there is nothing to show.
 */
#include "app/movelist/SiblingsBarView.h"

#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "core/model/GameDocument.h"
#include "core/session/GameViewModel.h"
#include "core/shortcuts/ShortcutsStore.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

// A round step button: an 18-wide disc in a frame of at least 24 × 24.
class StepButton : public QAbstractButton {
  public:
    StepButton(bool forward, QWidget* parent) : QAbstractButton(parent), forward_(forward) {
        setFixedSize(24, 24);
        // Refusing focus leaves the keyboard where it was when the button is clicked.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor disc = Palette::surfaceRaised.resolve(this);
        disc.setAlphaF(0.8);
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        const QPointF c = QRectF(rect()).center();
        // The radius of 9 gives the 18-wide disc, but the whole 24 × 24 frame takes clicks.
        p.drawEllipse(c, 9, 9);
        QPen pen(Palette::textPrimary.resolve(this), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The sign of dx mirrors the arrow. With the centre at (12, 12), forward runs (10.5, 8.5),
        // (13.5, 12), (10.5, 15.5); backward swaps the two x values and so points left.
        const double dx = forward_ ? 1.5 : -1.5;
        QPainterPath chevron;
        chevron.moveTo(c.x() - dx, c.y() - 3.5);
        chevron.lineTo(c.x() + dx, c.y());
        chevron.lineTo(c.x() - dx, c.y() + 3.5);
        p.drawPath(chevron);
    }

  private:
    bool forward_;
};

QLabel* symbolLabel(const QString& symbol, const QColor& tint, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The tint is drawn into the pixmap, so another colour needs a new pixmap. Rendering at the
    // parent's pixel ratio keeps the symbol sharp on dense screens.
    label->setPixmap(SymbolIcons::pixmap(symbol, 11, tint, parent->devicePixelRatioF()));
    return label;
}

} // namespace

SiblingsBarView::SiblingsBarView(GameViewModel& vm, QWidget* parent) : TreeBar(vm, 30, parent) {
    setObjectName(QStringLiteral("corvane.game.siblingsBar"));
    fill_ = Palette::surface;
    divider_ = true;
    // Comes after the fill and divider are set, and from this constructor: during the base
    // constructor a virtual call would not yet reach this class.
    rebuild();
}

void SiblingsBarView::setShowsTabHint(bool shows) {
    if (shows == showsTabHint_)
        return;
    showsTabHint_ = shows;
    rebuild();
}

std::vector<MoveNode::Ptr> SiblingsBarView::siblings(const GameViewModel& vm) {
    return vm.alternatives();
}

QString SiblingsBarView::hintTooltip() {
    const auto& defaults = ShortcutsStore::defaultBindings();
    const auto found = defaults.find(ShortcutAction::treeSiblingNext);
    // The tooltip names the key from the default bindings; the literal stands in when the action
    // has no entry there.
    const QString treeKey =
        found != defaults.end() ? found->second.displayString() : QStringLiteral("Ctrl+Tab");
    return QStringLiteral("↑/↓ ou Tab / Maj+Tab : basculer entre les lignes — en Aperçu (où Tab cycle les "
                          "lignes moteur), ↑/↓ et %1 restent sur les variantes de l'arbre")
        .arg(treeKey);
}

bool SiblingsBarView::build(QWidget* content, QHBoxLayout* row) {
    // Cleared before the early return, so that none of these pointers still refers to a widget of
    // an earlier row. After a false return all four are null, and hint_ also stays null when the
    // hint is off.
    count_ = nullptr;
    previous_ = next_ = nullptr;
    hint_ = nullptr;
    const auto nodes = siblings(*vm_);
    if (nodes.size() < 2)
        return false;
    const QColor muted = Palette::textTertiary.resolve(this);
    const QFont caption = Typography::sized(10, QFont::DemiBold);

    row->addWidget(symbolLabel(QStringLiteral("arrow.triangle.branch"), muted, content));
    // At least two nodes are present here, so the plural always fits: three nodes give "3 lignes".
    count_ = new QLabel(QStringLiteral("%1 lignes").arg(nodes.size()), content);
    count_->setObjectName(QStringLiteral("corvane.game.siblingsBar.count"));
    count_->setFont(caption);
    count_->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name()));
    row->addWidget(count_);

    previous_ = new StepButton(false, content);
    previous_->setAccessibleName(QStringLiteral("Ligne précédente"));
    connect(previous_, &QAbstractButton::clicked, this, [vm = vm_] {
        if (vm)
            vm->previousAlternative();
    });
    row->addWidget(previous_);

    const MoveNode::Ptr anchor = vm_->branchAnchorNode();
    QList<QWidget*> chips;
    for (const MoveNode::Ptr& node : nodes) {
        // Nodes are compared by identity. If the anchor is not among the alternatives, no chip is
        // highlighted.
        const bool current = node == anchor;
        BarChip::Style style{
            .font = Typography::sized(11, current ? QFont::Bold : QFont::Medium),
            .text = current ? Palette::textTitle : Palette::textPrimary,
            .textOpacity = current ? 1.0 : 0.85,
            .nameColor = Palette::accent,
            .fill = current ? Palette::accent : Palette::surfaceRaised,
            .fillOpacity = current ? 0.25 : 0.6,
        };
        // The node is captured by value because the loop variable refers into a local vector that
        // is gone by the time a chip is clicked.
        chips << makeChip(node, node->name(), style, [this, node] { select(node); });
    }
    // The stretch of 1 gives the chips all the width left by the other items, which pushes the
    // next button and the hint to the far end.
    row->addWidget(scrollingRow(content, chips), 1);

    next_ = new StepButton(true, content);
    next_->setAccessibleName(QStringLiteral("Ligne suivante"));
    connect(next_, &QAbstractButton::clicked, this, [vm = vm_] {
        if (vm)
            vm->nextAlternative();
    });
    row->addWidget(next_);

    if (showsTabHint_) {
        hint_ = new QLabel(QStringLiteral("↑↓"), content);
        hint_->setObjectName(QStringLiteral("corvane.game.siblingsBar.hint"));
        hint_->setFont(Typography::sized(9, QFont::DemiBold, true));
        hint_->setStyleSheet(
            QStringLiteral("color: %1; background: %2; border-radius: 3px; padding: 1px 5px;")
                .arg(Palette::textSecondary.resolve(this).name(),
                     Palette::surfaceRaised.resolve(this).name()));
        giveTooltip(hint_, hintTooltip());
        row->addWidget(hint_);
    }
    return true;
}

} // namespace corvane
