/*
 * Lays out one row: the count, a vertical divider, the caller's action view if there is one, a
 * stretch, then the clear button. Count, closure and actions are taken once, in the constructor,
 * and no setter changes them later, so BrowserShellView makes a new bar when one of them changes.
 * Painting only adds the ground and the top rule behind these children.
 */
#include "app/browser/frame/BatchActionsBar.h"
#include "core/util/CountText.h"

#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "app/widgets/BrowserDivider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace corvane {

BatchActionsBar::BatchActionsBar(qint64 selectedCount, std::function<void()> onClearSelection,
                                 const ViewBuilder& actions, AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("corvane.batchActionsBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // One pixel more at the top for the divider laid over the edge.
    row->setContentsMargins(16, 9, 16, 8);
    row->setSpacing(16);

    count_ = new QLabel(countText(selectedCount), this);
    count_->setObjectName(QStringLiteral("corvane.batchActionsBar.count"));
    count_->setTextFormat(Qt::PlainText);
    count_->setFont(Typography::semibold12());
    QPalette countPalette = count_->palette();
    countPalette.setColor(QPalette::WindowText, Palette::textTertiary.resolve(parent));
    count_->setPalette(countPalette);
    row->addWidget(count_);

    divider_ = new BrowserDivider(Qt::Vertical, this);
    divider_->setFixedHeight(16);
    row->addWidget(divider_);

    // Calling an empty std::function throws, hence the first test. A builder may also return null;
    // the stretch then follows the divider directly.
    if (actions)
        actions_ = actions();
    if (actions_) {
        actions_->setParent(this);
        row->addWidget(actions_);
    }
    row->addStretch(1);

    clear_ = new QToolButton(this);
    clear_->setObjectName(QStringLiteral("corvane.batchActionsBar.clear"));
    clear_->setAutoRaise(true);
    // Tab reaches the button but a click does not focus it, so the keyboard focus stays where it
    // was, for instance in the rows.
    clear_->setFocusPolicy(Qt::TabFocus);
    clear_->setIcon(QIcon(SymbolIcons::pixmap(QStringLiteral("xmark.circle.fill"), 16,
                                              Palette::textTertiary.resolve(parent), devicePixelRatioF())));
    clear_->setIconSize(QSize(16, 16));
    // The button shows only an icon; without tooltips this label still names it for assistive
    // tools.
    const QString label = QStringLiteral("Désélectionner");
    if (tooltips)
        tooltips->give(clear_, label);
    else
        clear_->setAccessibleName(label);
    connect(clear_, &QToolButton::clicked, this, [onClear = std::move(onClearSelection)] {
        if (onClear)
            onClear();
    });
    row->addWidget(clear_);
}

QString BatchActionsBar::countText(qint64 selectedCount) {
    // The qualifier is needed: inside the class, the one-argument member hides the namespace
    // function of the same name.
    return corvane::countText(selectedCount, u"sélectionnée", u"sélectionnées");
}

void BatchActionsBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Stands in for a translucent material: the panel colour, slightly see-through.
    QColor fill = Palette::surface.resolve(this);
    fill.setAlphaF(0.92);
    p.fillRect(rect(), fill);
    p.fillRect(QRect(0, 0, width(), 1), Palette::borderEmphasis.resolve(this));
}

} // namespace corvane
