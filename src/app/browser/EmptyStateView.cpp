/*
 * Fills the place of an empty games table with a centred column of symbol, title, message and
 * buttons. The constructor builds the fixed widgets once, and setState then swaps their content
 * and replaces the buttons. A click is passed on as actionTriggered with the action's kind and the
 * button itself, so this view carries out no action. The message's size is worked out by hand
 * after each change of text or width.
 */
#include "app/browser/EmptyStateView.h"

#include "app/look/BusyIndicator.h"
#include "app/look/Palette.h"
#include "app/look/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

EmptyStateView::EmptyStateView(QWidget* parent) : BrowserBar(parent) {
    setObjectName(QStringLiteral("corvane.browser.emptyState"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(14);
    // This stretch and the one at the end share the spare height, which keeps the content in the
    // middle.
    column->addStretch();
    symbol_ = addSymbol(emptyStateSymbol(state_), 42, Palette::textTertiary);
    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    title_ = addText(Typography::semibold16(), Palette::textPrimary);
    title_->setObjectName(QStringLiteral("corvane.browser.emptyState.title"));
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    message_ = addText(Typography::sized(12, QFont::Normal), Palette::textTertiary);
    message_->setObjectName(QStringLiteral("corvane.browser.emptyState.message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    column->addWidget(message_, 0, Qt::AlignHCenter);
    buttonRow_ = new QWidget(this);
    buttonLayout_ = new QHBoxLayout(buttonRow_);
    buttonLayout_->setContentsMargins(0, 4, 0, 0);
    buttonLayout_->setSpacing(10);
    spinner_ = new BusyIndicator(16, buttonRow_);
    buttonLayout_->addWidget(spinner_);
    column->addWidget(buttonRow_, 0, Qt::AlignHCenter);
    column->addStretch();
    // Must come last: it touches the symbol, labels, button row and spinner, which all have to
    // exist by then.
    setState(state_, {});
}

void EmptyStateView::setState(BrowserEmptyState state, const QList<EmptyStateAction>& actions,
                              const QString& message) {
    state_ = state;
    changeSymbol(symbol_, emptyStateSymbol(state));
    title_->setText(emptyStateTitle(state));
    message_->setText(message.isEmpty() ? emptyStateMessage(state) : message);
    // A button may be the one whose click brought this change: it goes later.
    for (QPushButton* old : buttons()) {
        old->hide();
        // Detaching takes the button out of buttons() at once, while deleteLater lets a click
        // still being handled finish on a live object.
        old->setParent(nullptr);
        old->deleteLater();
    }
    for (const EmptyStateAction& action : actions) {
        auto* button = new QPushButton(action.title, buttonRow_);
        // Only the prominent one answers Return.
        button->setAutoDefault(false);
        button->setDefault(action.prominent);
        button->setEnabled(action.enabled);
        // The kind is copied into the lambda, so `actions` need not outlive this call.
        connect(button, &QPushButton::clicked, this,
                [this, button, kind = action.kind] { emit actionTriggered(kind, button); });
        buttonLayout_->addWidget(button);
        // At once: the layout would show it only after the event loop turns.
        button->show();
    }
    spinner_->setVisible(state == BrowserEmptyState::indexBuilding);
    // The new message may wrap to another number of lines, so its height is measured again.
    fitMessage();
}

void EmptyStateView::resizeEvent(QResizeEvent* event) {
    BrowserBar::resizeEvent(event);
    fitMessage();
}

void EmptyStateView::fitMessage() {
    // A wrapped label gets no height for its width from a centring layout:
    // it is given both.
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    // With 40 on each side from the layout alone, a view 400 wide gives 320, one 1000 wide stops
    // at 460, and one 50 wide gives 1 and not a negative width.
    const int width = std::clamp(this->width() - margins.left() - margins.right(), 1, messageWidth);
    message_->setFixedSize(width, message_->heightForWidth(width));
}

QList<QPushButton*> EmptyStateView::buttons() const {
    // The buttons are looked up among the row's direct children, so no separate list has to be
    // kept in step with setState.
    return buttonRow_->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
}

} // namespace corvane
