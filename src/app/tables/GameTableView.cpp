/*
 * Draws the rows of a native table from an input the caller computes for each game, and answers
 * tooltip requests over those rows. showGameRows supplies the input function and the options;
 * until it has run, nothing is painted here, tooltip events take their default route and
 * showsColumn says no. Painting and tooltips each build a fresh presentation from that function,
 * so neither can show what an earlier call left behind. drawnTexts sends one row down the same
 * paint path into an image and shares paintCache_ with the painting on screen.
 */
#include "app/tables/GameTableView.h"

#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/tables/RowMenuTableView.h"

#include <QFrame>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

GameTableView::GameTableView(const QString& accessibilityIdentifier, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    table_ = new NativeGameTable(accessibilityIdentifier, this);
    // Deep enough for the white texts of a selected row in either scheme.
    table_->delegate()->setSelectionFill([](const QStyleOptionViewItem& option) {
        return QBrush(Palette::selectionFill.resolve(option.widget));
    });
    layout->addWidget(table_, 1);
    divider_ = new QFrame(this);
    divider_->setObjectName(QStringLiteral("corvane.gameTable.divider"));
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFrameShadow(QFrame::Plain);
    divider_->setFixedHeight(1);
    divider_->hide();
    layout->addWidget(divider_);
}

void GameTableView::setFooter(QWidget* footer) {
    // The footer already held has to stop here, or the delete below would destroy the widget about
    // to be added.
    if (footer_ == footer)
        return;
    // Deleting the old footer also takes it out of the layout, and deleting null does nothing.
    delete footer_.data();
    footer_ = footer;
    divider_->setVisible(footer != nullptr);
    if (footer) {
        footer->setParent(this);
        footer->setAutoFillBackground(true);
        static_cast<QVBoxLayout*>(layout())->addWidget(footer);
        footer->show();
    }
}

void GameTableView::showGameRows(RowInput rowInput, GameTableOptions& options, AppTooltips* tooltips) {
    rowInput_ = std::move(rowInput);
    options_ = &options;
    tooltips_ = tooltips;
    const auto applyOptions = [this] {
        if (!options_)
            return;
        table_->setRowHeight(GameTableRow::height(options_->compactDensity()));
        // Switching a column leaves the row height as it was, so this update is what gets the rows
        // drawn again.
        table_->view()->viewport()->update();
    };
    applyOptions();
    connect(&options, &GameTableOptions::changed, this, applyOptions);
    table_->setRowPainter([this](QPainter& painter, const QStyleOptionViewItem& option,
                                 const DisplayableGame& game) { paintRow(painter, option, game); });
    // Tooltip events for the rows go to the viewport, not to this widget, so they have to be
    // caught there.
    table_->view()->viewport()->installEventFilter(this);
}

void GameTableView::paintRow(QPainter& painter, const QStyleOptionViewItem& option,
                             const DisplayableGame& game) {
    if (!rowInput_ || !options_)
        return;
    GameTableRowInput input = rowInput_(game);
    input.game = &game;
    std::optional<QColor> selectedText;
    // An unselected row passes no colour and keeps its own. A selected one takes the highlighted
    // text colour of the palette group that matches its state, Inactive when State_Active is not
    // set.
    if (option.state & QStyle::State_Selected)
        selectedText =
            option.palette.color(option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive,
                                 QPalette::HighlightedText);
    GameTableRow::paint(painter, paintCache_, option.rect, GameTableRow::present(input), colorSchemeOf(this),
                        options_->showTimeControl(), options_->showMoveCount(), options_->compactDensity(),
                        selectedText);
}

QStringList GameTableView::shownTexts(int row, GameTableColumns::Column column) {
    QStringList texts;
    for (const DrawnText& drawn : drawnTexts(row))
        if (drawn.column == column)
            texts << drawn.text;
    return texts;
}

std::vector<GameTableView::DrawnText> GameTableView::drawnTexts(int row) {
    const QModelIndex index = table_->model()->index(row, 0);
    const DisplayableGame* game = index.isValid() ? table_->model()->itemAt(row) : nullptr;
    if (!game)
        return {};
    QStyleOptionViewItem option;
    option.initFrom(table_->view()->viewport());
    option.widget = table_->view();
    // A table section is the row height plus rowSpacing, so the gap is cut off to leave the row
    // itself.
    option.rect = table_->view()->visualRect(index).adjusted(0, 0, 0, -GameRowDelegate::rowSpacing);
    if (table_->view()->selectionModel()->isSelected(index))
        option.state |= QStyle::State_Selected;
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    std::vector<DrawnText> texts;
    paintCache_.drawn = [&](GameTableColumns::Column column, const QString& text, const QRect& box) {
        texts.push_back({column, text, box});
    };
    {
        QPainter painter(&image);
        // The image is only as large as the row, so the painter is shifted while option.rect stays
        // in viewport coordinates. A row at y 120 lands at y 0 of the image, yet its boxes are
        // still recorded from 120.
        painter.translate(-option.rect.topLeft());
        paintRow(painter, option, *game);
    }
    // The recorder holds references to locals of this call, so it must be gone before the next
    // paint uses the cache.
    paintCache_.drawn = nullptr;
    return texts;
}

bool GameTableView::showsColumn(GameTableColumns::Column column) const {
    if (!options_)
        return false;
    // Worked out from the present width and options, so the answer does not wait for a repaint.
    const auto cells = GameTableColumns::layout(table_->view()->viewport()->width(),
                                                options_->showTimeControl(), options_->showMoveCount());
    return std::any_of(cells.begin(), cells.end(),
                       [column](const auto& cell) { return cell.column == column; });
}

bool GameTableView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || watched != table_->view()->viewport() || !rowInput_ || !options_)
        return QWidget::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = table_->view()->indexAt(help->pos());
    const DisplayableGame* game = index.isValid() ? table_->model()->itemAt(index.row()) : nullptr;
    QString text;
    // Without a tooltips object, or once it has been destroyed, help is shown; otherwise its
    // enabled() decides.
    if (game && (!tooltips_ || tooltips_->enabled())) {
        GameTableRowInput input = rowInput_(*game);
        input.game = game;
        text = GameTableRow::tooltipAt(GameTableRow::present(input), help->pos(),
                                       table_->view()->visualRect(index), options_->showTimeControl(),
                                       options_->showMoveCount());
    }
    // Hiding keeps the help of an earlier cell from lingering over a spot that has none. The event
    // counts as handled either way.
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), displayedTooltip(text), table_->view()->viewport());
    return true;
}

} // namespace corvane
