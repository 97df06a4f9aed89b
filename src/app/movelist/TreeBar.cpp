/*
 * Runs the build cycle shared by the strips around the current move. A change of node or tree
 * discards the content widget and asks the subclass's build for a new one; when build returns
 * false, content_ stays null and nothing is painted. Document signals and setTooltips rebuild at
 * once, while palette and notation changes go through a queued rebuild. Chips report hover to the
 * view model and clicks to the callback they were made with.
 */
#include "app/movelist/TreeBar.h"

#include "app/look/AppTooltip.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "core/model/GameDocument.h"
#include "core/model/MoveLabels.h"
#include "core/session/GameViewModel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>

namespace corvane {

// Does not build anything: build is still pure virtual at this point, so the derived constructor
// has to make the first rebuild call.
TreeBar::TreeBar(GameViewModel& vm, int height, QWidget* parent) : QWidget(parent), vm_(&vm) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    GameDocument& doc = vm.document();
    for (auto signal : {&GameDocument::currentNodeChanged, &GameDocument::treeVersionChanged})
        connect(&doc, signal, this, &TreeBar::rebuild);
}

void TreeBar::setTooltips(AppTooltips* tooltips) {
    tooltips_ = tooltips;
    // Tooltips are handed out during build, so widgets that already exist get theirs only by being
    // made again.
    rebuild();
}

// The search is recursive, which it must be: scrollingRow puts the chips several levels below
// content_.
QList<BarChip*> TreeBar::chips() const {
    return content_ ? content_->findChildren<BarChip*>() : QList<BarChip*>{};
}

void TreeBar::rebuild() {
    // A chip's click rebuilds the bar: the old content must outlive its handler.
    if (content_) {
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
        content_ = nullptr;
    }
    // The pointer turns null when the view model is destroyed; the bar then stays empty.
    if (!vm_)
        return;
    auto* content = new QWidget(this);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    // content_ is set only after build succeeds, so isDrawn() is false and chips() is empty while
    // build runs.
    if (build(content, row)) {
        content_ = content;
        content->setGeometry(rect());
        content->show();
    } else {
        delete content;
    }
    update();
}

// The widgets may come without a parent: the layout gives them to the strip, and the scroll area
// takes over the strip.
QWidget* TreeBar::scrollingRow(QWidget* content, const QList<QWidget*>& widgets, int padding) {
    auto* scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget;
    strip->setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(padding, 0, padding, 0);
    layout->setSpacing(4);
    for (QWidget* w : widgets)
        layout->addWidget(w, 0, Qt::AlignVCenter);
    // Takes up the spare width, so a short row stays at the left.
    layout->addStretch(1);
    scroll->setWidget(strip);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return scroll;
}

BarChip* TreeBar::makeChip(const MoveNode::Ptr& node, std::optional<QString> name, BarChip::Style style,
                           std::function<void()> onClick) {
    auto* chip = new BarChip(node, labelOf(node), std::move(name), std::move(style));
    connect(chip, &BarChip::clicked, this, [fn = std::move(onClick)] { fn(); });
    connect(chip, &BarChip::hoverChanged, this, [this, node](bool hovering) {
        if (vm_)
            vm_->setHoveredVariation(node, hovering);
    });
    return chip;
}

QString TreeBar::labelOf(const MoveNode::Ptr& node) const {
    return moveLabel(*node, notationStyle(this));
}

void TreeBar::giveTooltip(QWidget* widget, const QString& text) {
    if (tooltips_)
        tooltips_->give(widget, text);
    else
        widget->setAccessibleName(text);
}

// A handler set with setOnSelect replaces the navigation instead of adding to it.
void TreeBar::select(const MoveNode::Ptr& node) {
    if (onSelect_)
        onSelect_(node);
    else if (vm_)
        vm_->goToNode(node);
}

void TreeBar::paintEvent(QPaintEvent*) {
    if (!content_)
        return;
    QPainter p(this);
    if (fill_) {
        QColor color = fill_->resolve(this);
        color.setAlphaF(fillOpacity_);
        p.fillRect(rect(), color);
    }
    if (divider_) {
        QColor line = Palette::borderEmphasis.resolve(this);
        line.setAlphaF(0.4);
        p.fillRect(QRect(0, height() - 1, width(), 1), line);
    }
}

void TreeBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_)
        content_->setGeometry(rect());
}

void TreeBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        rebuildSoon();
}

bool TreeBar::event(QEvent* event) {
    // The chips' move texts are written in the notation of their build.
    if (event->type() == notationStyleChangeEvent())
        rebuildSoon();
    return QWidget::event(event);
}

void TreeBar::rebuildSoon() {
    if (queued_)
        return;
    queued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so a request raised while it runs is queued again rather
        // than dropped.
        queued_ = false;
        rebuild();
    });
}

} // namespace corvane
