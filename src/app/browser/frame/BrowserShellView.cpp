/*
 * Stacks a top bar, a main row and, while rows are selected, the batch bar in one column. The
 * constructor makes the lasting containers, the hub button and the title once; four rebuild
 * methods discard the caller-built views and call their builders again. Setters first store the
 * value in fields_, then run the rebuild that reads it. A rebuilt view is a new widget, so
 * whatever only the old one held, such as a scroll position, goes with it.
 */
#include "app/browser/frame/BrowserShellView.h"

#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFill.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "app/widgets/BrowserDivider.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// An empty builder and a builder returning null come out alike, as null. The result may have no
// parent yet, so each caller puts it under its own container.
QWidget* build(const BrowserShellView::ViewBuilder& builder) {
    return builder ? builder() : nullptr;
}

// Gone from the layout at once; deleted once the events that reach it now are handled.
template <typename T> void discard(QPointer<T>& widget) {
    // The widget may be the source of the running event: the clear button's closure can lead to
    // setSelectedCount(0), which discards the bar holding that button. An immediate delete would
    // destroy it in the middle of its own click. It is hidden first because a widget without a
    // parent is a window.
    if (widget) {
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
    // A QPointer clears itself only at the actual deletion, which is still to come; until then the
    // accessors would hand out the discarded view.
    widget = nullptr;
}

} // namespace

// The bar's colour with its divider laid over the bottom edge.
class BrowserShellView::TopBar : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Palette::background.resolve(this));
        // Lies in the last pixel row, within the bottom margin, so the divider adds no height.
        p.fillRect(QRect(0, height() - 1, width(), 1), Palette::borderEmphasis.resolve(this));
    }
};

BrowserShellView::BrowserShellView(Fields fields, const ViewBuilder& hubButton, AppTooltips* tooltips,
                                   QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.browserShell"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    topBar_ = new TopBar(this);
    topBar_->setObjectName(QStringLiteral("corvane.browserShell.topBar"));
    topBar_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    topRow_ = new QHBoxLayout(topBar_);
    topRow_->setContentsMargins(16, 10, 16, 10);
    topRow_->setSpacing(12);
    // Built only here: setFields() and the rebuilds keep this same button, and rebuildTopBar()
    // merely puts it back in the row.
    hub_ = build(hubButton);
    if (hub_)
        hub_->setParent(topBar_);
    title_ = new QLabel(topBar_);
    title_->setObjectName(QStringLiteral("corvane.browserShell.title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Typography::semibold(14));
    column_->addWidget(topBar_);

    mainRow_ = new QWidget(this);
    mainRow_->setObjectName(QStringLiteral("corvane.browserShell.mainRow"));
    mainLayout_ = new QHBoxLayout(mainRow_);
    mainLayout_->setContentsMargins(0, 0, 0, 0);
    mainLayout_->setSpacing(0);
    // Painted, so its inset beside the sidebar is the window's ground whatever
    // the shell is placed on.
    contentArea_ = new PaletteFill(Palette::background, mainRow_);
    contentArea_->setObjectName(QStringLiteral("corvane.browserShell.content"));
    contentArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* contentLayout = new QVBoxLayout(contentArea_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    mainLayout_->addWidget(contentArea_, 1);
    column_->addWidget(mainRow_, 1);

    // These need the containers, their layouts and title_ to exist, so they come last.
    rebuildTopBar();
    rebuildSidebar();
    rebuildContent();
    rebuildBatchRow();
}

void BrowserShellView::setFields(Fields fields) {
    // Every area is renewed, even those whose input is unchanged; the single setters leave the
    // other areas' views alone.
    fields_ = std::move(fields);
    rebuildTopBar();
    rebuildSidebar();
    rebuildContent();
    rebuildBatchRow();
}

void BrowserShellView::setTitle(const QString& title) {
    fields_.title = title;
    // Written straight to the label, as a rebuild of the top bar would also replace both toolbar
    // groups.
    title_->setText(title);
}

void BrowserShellView::setShowBackButton(bool show) {
    // Without this test, a repeated value would renew the toolbar groups for nothing, losing for
    // example the focus in a search field there.
    if (fields_.showBackButton == show)
        return;
    fields_.showBackButton = show;
    rebuildTopBar();
}

void BrowserShellView::setOnBack(std::function<void()> onBack) {
    fields_.onBack = std::move(onBack);
}

void BrowserShellView::setToolbarLeading(ViewBuilder builder) {
    fields_.toolbarLeading = std::move(builder);
    rebuildTopBar();
}

void BrowserShellView::setToolbarTrailing(ViewBuilder builder) {
    fields_.toolbarTrailing = std::move(builder);
    rebuildTopBar();
}

void BrowserShellView::setSidebar(ViewBuilder builder) {
    fields_.sidebar = std::move(builder);
    rebuildSidebar();
}

void BrowserShellView::setContent(ViewBuilder builder) {
    fields_.content = std::move(builder);
    rebuildContent();
}

void BrowserShellView::setSelectedCount(qint64 count) {
    // Any other change makes a new bar, from 1 to 2 as well as from 0 to 1, because the bar cannot
    // change its count.
    if (fields_.selectedCount == count)
        return;
    fields_.selectedCount = count;
    rebuildBatchRow();
}

void BrowserShellView::setOnClearSelection(std::function<void()> onClear) {
    fields_.onClearSelection = std::move(onClear);
    // The bar copies the closure when it is made, so it has to be made again, unlike onBack, which
    // is read at each click.
    rebuildBatchRow();
}

void BrowserShellView::setActions(ViewBuilder builder) {
    fields_.actions = std::move(builder);
    rebuildBatchRow();
}

void BrowserShellView::setShowSidebar(bool show) {
    if (fields_.showSidebar == show)
        return;
    fields_.showSidebar = show;
    rebuildSidebar();
}

void BrowserShellView::rebuildTopBar() {
    // takeAt() hands over the layout item, and deleting it leaves its widget alive, which hub_ and
    // title_ rely on. Emptying the row lets the code below restore the order from the left and
    // keeps old stretches from piling up.
    while (topRow_->count() > 0)
        delete topRow_->takeAt(0);
    discard(back_);
    discard(leading_);
    discard(trailing_);

    if (hub_)
        topRow_->addWidget(hub_);
    if (fields_.showBackButton) {
        back_ = new QToolButton(topBar_);
        back_->setObjectName(QStringLiteral("corvane.browserShell.back"));
        back_->setAutoRaise(true);
        back_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        back_->setText(QStringLiteral("Bibliothèque"));
        back_->setIcon(QIcon(SymbolIcons::pixmap(QStringLiteral("chevron.left"), 12,
                                                 Palette::accent.resolve(this), devicePixelRatioF())));
        back_->setIconSize(QSize(12, 12));
        // Read when clicked, so a later setOnBack holds.
        connect(back_, &QToolButton::clicked, this, [this] {
            if (fields_.onBack)
                fields_.onBack();
        });
        topRow_->addWidget(back_);
    }
    title_->setText(fields_.title);
    topRow_->addWidget(title_);
    leading_ = build(fields_.toolbarLeading);
    if (leading_) {
        leading_->setParent(topBar_);
        topRow_->addWidget(leading_);
    }
    topRow_->addStretch(1);
    trailing_ = build(fields_.toolbarTrailing);
    if (trailing_) {
        trailing_->setParent(topBar_);
        topRow_->addWidget(trailing_);
    }
    // A child added to a parent already on screen stays hidden until shown, which is the case for
    // views made by a later rebuild. Areas left out are null here.
    for (QWidget* widget : {hub_, static_cast<QWidget*>(back_), static_cast<QWidget*>(title_),
                            leading_.data(), trailing_.data()})
        if (widget)
            widget->show();
}

void BrowserShellView::rebuildSidebar() {
    discard(sidebar_);
    discard(sidebarDivider_);
    // The divider follows showSidebar alone: it appears even if the builder gives no sidebar.
    if (fields_.showSidebar) {
        sidebar_ = build(fields_.sidebar);
        if (sidebar_) {
            sidebar_->setParent(mainRow_);
            mainLayout_->insertWidget(0, sidebar_);
            sidebar_->show();
        }
        sidebarDivider_ = new BrowserDivider(Qt::Vertical, mainRow_);
        sidebarDivider_->setObjectName(QStringLiteral("corvane.browserShell.sidebarDivider"));
        // After the two discards only the content area is left, at index 0. With a sidebar the
        // order becomes sidebar 0, divider 1, content 2; without one, divider 0, content 1.
        mainLayout_->insertWidget(sidebar_ ? 1 : 0, sidebarDivider_);
        sidebarDivider_->show();
    }
    // The inset too depends on the flag, not on whether a sidebar was built.
    contentArea_->layout()->setContentsMargins(fields_.showSidebar ? 8 : 0, 0, 0, 0);
}

void BrowserShellView::rebuildContent() {
    discard(content_);
    content_ = build(fields_.content);
    if (!content_)
        return;
    content_->setParent(contentArea_);
    // Replaces the policy the view came with, so that it takes up the whole slot.
    content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    contentArea_->layout()->addWidget(content_);
    content_->show();
}

void BrowserShellView::rebuildBatchRow() {
    discard(batchBar_);
    // A count of 0 or less just leaves the bar removed.
    if (fields_.selectedCount < 1)
        return;
    batchBar_ = new BatchActionsBar(fields_.selectedCount, fields_.onClearSelection, fields_.actions,
                                    tooltips_, this);
    column_->addWidget(batchBar_);
    batchBar_->show();
    // Made anew, the bar would come to the keyboard last, after whatever the
    // content made since its rows: it follows the rows it acts on instead.
    QWidget* rows = QApplication::focusWidget();
    // With the focus outside the content, or nowhere, there is no row to follow and the bar keeps
    // its default place in the tab order.
    if (!rows || !content_ || !content_->isAncestorOf(rows))
        return;
    QWidget* previous = rows;
    // Children come in the order they were added, each followed by its own descendants, so the
    // caller's actions precede the clear button. Labels and click-only controls are skipped.
    for (QWidget* control : batchBar_->findChildren<QWidget*>())
        if (control->focusPolicy() & Qt::TabFocus) {
            QWidget::setTabOrder(previous, control);
            // Moving on builds a chain: rows, first action, second action, clear. If each control
            // were set after the rows themselves, the last would come first.
            previous = control;
        }
}

} // namespace corvane
