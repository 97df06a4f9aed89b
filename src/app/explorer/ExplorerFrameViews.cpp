/*
 * Draws the parts around the explorer's move list: a results bar, the button naming the current
 * source, the popup that offers other sources, and the list of games and studies under an unfolded
 * move. These widgets show what they are handed and report input through signals, leaving storing,
 * opening and importing to whoever connects to them. Colours used in painting are resolved at
 * paint time, while label colours and tinted icons stay as set until they are applied again. The
 * popup lives for a single opening, and the items view owns its model.
 */
#include "app/explorer/ExplorerFrameViews.h"

#include "app/explorer/ExplorerRowsView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

QFont trackedBold(double points) {
    QFont font = Typography::sized(points, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return font;
}

// One choice of the popover: a check mark, then its title.
class ChoiceRow : public QWidget {
  public:
    // The class has no Q_OBJECT and so no signal of its own; the popover passes a callback that
    // already knows the row's index.
    ChoiceRow(const ExplorerChoices::PickerLine& line, std::function<void()> choose, QWidget* parent)
        : QWidget(parent), selected_(line.selected), choose_(std::move(choose)) {
        setObjectName(QStringLiteral("corvane.explorer.choice"));
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 5, 12, 5);
        layout->setSpacing(6);
        check_ = new QLabel(this);
        check_->setFixedWidth(12);
        layout->addWidget(check_, 0, Qt::AlignVCenter);
        title_ = new QLabel(line.title, this);
        title_->setTextFormat(Qt::PlainText);
        title_->setFont(Typography::sized(12, selected_ ? QFont::DemiBold : QFont::Normal));
        layout->addWidget(title_, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        setAccessibleName(line.title);
        applyColors();
    }
    bool isSelected() const { return selected_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!selected_)
            return;
        QPainter painter(this);
        QColor tint = Palette::accent.resolve(this);
        tint.setAlphaF(0.12);
        painter.fillRect(rect(), tint);
    }
    // The press makes this widget the mouse grabber, so the release arrives here even when the
    // pointer has left the row. The rectangle test turns that case into a cancelled click.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            choose_();
    }
    void changeEvent(QEvent* event) override {
        // Blocked signals double as a re-entry flag: a palette change that reaches this row while
        // applyColors is running doesn't start it again.
        if (event->type() == QEvent::PaletteChange && !signalsBlocked()) {
            const QSignalBlocker block(this);
            applyColors();
        }
        QWidget::changeEvent(event);
    }

  private:
    void applyColors() {
        if (selected_)
            check_->setPixmap(SymbolIcons::pixmap(QStringLiteral("checkmark"), 9,
                                                  Palette::accent.resolve(this), devicePixelRatioF()));
        setTextColor(title_, (selected_ ? Palette::textTitle : Palette::textPrimary).resolve(this));
    }

    bool selected_;
    std::function<void()> choose_;
    QLabel* check_ = nullptr;
    QLabel* title_ = nullptr;
};

// Paints an item under an unfolded move: icon, title, then year and result or folder path.
class ItemDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {100, ExplorerItemsView::itemHeight};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QWidget* widget = option.widget;
        painter->save();
        painter->fillRect(option.rect, Palette::surface.resolve(widget));
        const QRect inner = option.rect.adjusted(32, 3, -12, -3);
        // The model has no role for an item's kind, so the icon's name stands in for it, here and
        // for studies below. Both strings must match the names the items are built with.
        const bool lichess = index.data(ExplorerItemsModel::iconRole).toString() == QLatin1String("person.2");
        const QColor secondary = Palette::textTertiary.resolve(widget);
        const QColor iconTint = lichess ? secondary : Palette::accent.resolve(widget);
        const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
        const QPixmap icon =
            SymbolIcons::pixmap(index.data(ExplorerItemsModel::iconRole).toString(), 10, iconTint, ratio);
        const int iconSize = 10;
        painter->drawPixmap(QRect(inner.left(), inner.center().y() - iconSize / 2, iconSize, iconSize), icon);

        // Right side first: the title gives way to it.
        int right = inner.right();
        const QFont mono = Typography::sized(9, QFont::Normal, true);
        const QFont small = Typography::sized(9, QFont::Normal);
        // Draws a text against the moving right edge, then shifts that edge past it. In a 300-wide
        // item at x 0 the inner area is 32 to 287: a text 40 wide covers 248 to 287 and right
        // becomes 241, leaving a 6-pixel gap. The + 1 is there because QRect::right() is the last
        // pixel inside. Half the inner width, here 128, is the most one text may take.
        const auto drawRight = [&](const QString& text, const QFont& font) {
            if (text.isEmpty())
                return;
            const QFontMetrics metrics(font);
            const int w = std::min(metrics.horizontalAdvance(text), std::max(0, inner.width() / 2));
            painter->setFont(font);
            painter->setPen(secondary);
            painter->drawText(QRect(right - w + 1, inner.top(), w, inner.height()),
                              Qt::AlignRight | Qt::AlignVCenter,
                              ExplorerItemsView::fittedText(text, font, w));
            right -= w + 6;
        };
        const bool study = index.data(ExplorerItemsModel::iconRole).toString() == QLatin1String("book");
        // The detail goes first and so ends up outermost, with the year to its left; an empty
        // detail leaves its place to the year.
        drawRight(index.data(ExplorerItemsModel::detailRole).toString(), study ? small : mono);
        drawRight(index.data(ExplorerItemsModel::yearRole).toString(), mono);

        const QFont titleFont = Typography::sized(10, QFont::Normal);
        const QFontMetrics metrics(titleFont);
        const int left = inner.left() + iconSize + 6;
        // The title gets what is left: 241 - 48 = 193 pixels after the 40-wide text above. The
        // floor of zero covers two long texts that have used up the row.
        const QRect title(left, inner.top(), std::max(0, right - left), inner.height());
        painter->setFont(titleFont);
        painter->setPen(index.data(ExplorerItemsModel::dimmedRole).toBool()
                            ? secondary
                            : Palette::textPrimary.resolve(widget));
        painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                          ExplorerItemsView::fittedText(index.data().toString(), titleFont, title.width()));
        painter->restore();
    }
};

} // namespace

OpeningStatsBar::OpeningStatsBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Keeps the raw counts and leaves the split to paintEvent, so a resize needs no new call.
void OpeningStatsBar::setResults(qint64 whiteWins, qint64 draws, qint64 blackWins) {
    white_ = whiteWins;
    draws_ = draws;
    black_ = blackWins;
    update();
}

void OpeningStatsBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    painter.setClipPath(clip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Counts of 46, 30 and 24 over 200 pixels give 92, 60 and 48; with no games all three are 0
    // and nothing is painted.
    const auto s = ExplorerResultBar::segments(white_, draws_, black_, width());
    double x = 0;
    const auto fill = [&](double w, const AdaptiveColor& color) {
        if (w > 0)
            painter.fillRect(QRectF(x, 0, w, height()), color.resolve(this));
        x += w;
    };
    fill(s.white, Palette::outcomeWin);
    fill(s.draws, Palette::outcomeDraw);
    fill(s.black, Palette::outcomeLoss);
}

ExplorerSourceButton::ExplorerSourceButton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("corvane.explorer.source"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(24);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    icon_ = new QLabel(this);
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText);
    text_->setFont(Typography::sized(10, QFont::Medium));
    // The button's hints come from the whole name; the label shows what fits.
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(text_, 1, Qt::AlignVCenter);
    chevronLabel_ = new QLabel(this);
    layout->addWidget(chevronLabel_, 0, Qt::AlignVCenter);
    applyColors();
}

// Only a new badge changes the size hints, so the parent layout is told just then. The accessible
// name carries the whole badge even when the label shows it cut.
void ExplorerSourceButton::setState(const QString& badge, bool open) {
    if (badge != badge_) {
        badge_ = badge;
        updateGeometry();
    }
    setAccessibleName(badge);
    chevron_ = open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
    applyColors();
    elide();
}

QString ExplorerSourceButton::badge() const {
    return badge_;
}

// With icon 11, gaps of 3, text 80 and chevron 7 this gives 104. The layout's margins are zero and
// therefore left out; margins added there would have to be added here.
int ExplorerSourceButton::widthFor(int textWidth) const {
    const int spacing = layout()->spacing();
    return icon_->sizeHint().width() + spacing + textWidth + spacing + chevronLabel_->sizeHint().width();
}

// Measures badge_ instead of asking the label for its width, because the label may hold the cut
// text and the button would not grow back. The extra pixel makes up for metrics that round down.
QSize ExplorerSourceButton::sizeHint() const {
    return {widthFor(text_->fontMetrics().horizontalAdvance(badge_) + 1),
            std::max(24, text_->sizeHint().height())};
}

// Takes the narrower of the badge and the reference word: if the word measures 70, a badge of 60
// keeps its 60 and one of 200 may shrink to 70.
QSize ExplorerSourceButton::minimumSizeHint() const {
    const QFontMetrics metrics = text_->fontMetrics();
    const int least = metrics.horizontalAdvance(QStringLiteral("Bibliothèque"));
    return {widthFor(std::min(metrics.horizontalAdvance(badge_), least) + 1), 24};
}

// Qt passes a resize to the layout before this handler runs, so the label already has its new
// width when elide measures it.
void ExplorerSourceButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

// Starts from badge_ each time, not from the text on show, so a button that widens again gets its
// letters back.
void ExplorerSourceButton::elide() {
    text_->setText(text_->fontMetrics().elidedText(badge_, Qt::ElideRight, text_->contentsRect().width()));
}

void ExplorerSourceButton::applyColors() {
    const QColor tint = Palette::textTertiary.resolve(this);
    const qreal ratio = devicePixelRatioF();
    icon_->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("line.3.horizontal.decrease.circle"), 11, tint, ratio));
    setTextColor(text_, tint);
    chevronLabel_->setPixmap(SymbolIcons::pixmap(chevron_, 7, tint, ratio));
}

void ExplorerSourceButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void ExplorerSourceButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange && !signalsBlocked()) {
        const QSignalBlocker block(this);
        applyColors();
    }
    QWidget::changeEvent(event);
}

// Because of WA_DeleteOnClose the popover has to be created with new, and a caller must drop its
// pointer once it closes. choices_ and choiceRows_ grow together and share one index, counted over
// choices alone: in header, choice, separator, choice the last line has choice index 1 although
// its index in lines_ is 3.
ExplorerSourcePopover::ExplorerSourcePopover(const QList<ExplorerChoices::PickerLine>& lines, QWidget* parent)
    : QFrame(parent, Qt::Popup), lines_(lines) {
    using Kind = ExplorerChoices::PickerLine::Kind;
    setObjectName(QStringLiteral("corvane.explorer.popover"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    QPalette p = palette();
    p.setColor(QPalette::Window, Palette::background.resolve(this));
    setPalette(p);
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 6, 0, 6);
    stack->setSpacing(0);
    for (const ExplorerChoices::PickerLine& line : lines_) {
        switch (line.kind) {
        case Kind::header: {
            auto* header = new QLabel(line.title, content);
            header->setFont(trackedBold(9));
            header->setContentsMargins(12, 4, 12, 4);
            setTextColor(header, Palette::textTertiary.resolve(this));
            stack->addWidget(header);
            break;
        }
        case Kind::separator: {
            auto* holder = new QWidget(content);
            auto* hl = new QVBoxLayout(holder);
            hl->setContentsMargins(0, 6, 0, 6);
            auto* rule = new QFrame(holder);
            rule->setFixedHeight(1);
            rule->setAutoFillBackground(true);
            QPalette rp = rule->palette();
            rp.setColor(QPalette::Window, Palette::borderStrong.resolve(this));
            rule->setPalette(rp);
            hl->addWidget(rule);
            stack->addWidget(holder);
            break;
        }
        case Kind::choice: {
            const int index = int(choices_.size());
            choices_.append(line);
            auto* row = new ChoiceRow(
                line, [this, index] { choose(index); }, content);
            choiceRows_.append(row);
            stack->addWidget(row);
            break;
        }
        }
    }
    stack->addStretch(1);
    scroll->setWidget(content);
    // These calls come after setWidget, which switches the widget's own background fill on. With
    // both fills off the popover's background shows behind the rows.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    outer->addWidget(scroll);
    content->adjustSize();
    const QSize natural = content->sizeHint();
    // Room for the scroll bar, so that a long title is never cut when it shows.
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    // Content 180 wide with a 14-wide scroll bar asks for 196 and gets 220; content 240 wide gets
    // 256. A height of 500 is held to 360 and scrolls, and one of 10 is raised to 40.
    resize(std::max(minimumWidth, natural.width() + bar + 2),
           std::min(maximumHeight, std::max(natural.height() + 2, 40)));
    setMinimumWidth(minimumWidth);
    setMaximumHeight(maximumHeight);
}

// Copies the line, closes, then reports it. Closing hides the window, so closed is emitted before
// chosen; the deletion is deferred to the event loop, which is why this object can still emit
// afterwards. An index outside the choices leaves the popover open.
void ExplorerSourcePopover::choose(int choiceIndex) {
    if (choiceIndex < 0 || choiceIndex >= choices_.size())
        return;
    const ExplorerChoices::PickerLine line = choices_.at(choiceIndex);
    close();
    emit chosen(line);
}

// Aligns the right edges: under a 120-wide button a 220-wide popover starts 100 further left. If
// the button is 24 high with its top at 900, a popover 300 high would end at 1226; on a screen
// whose last row is 1079 it goes up to 598 instead.
void ExplorerSourcePopover::showUnder(QWidget* anchor) {
    QPoint at = anchor->mapToGlobal(QPoint(anchor->width() - width(), anchor->height() + 2));
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // doesn't allow, on a screen narrower than the popover.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        // Above the button when the screen ends below it.
        if (at.y() + height() > area.bottom())
            at.setY(std::max(area.top(), anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 2));
    }
    move(at);
    show();
}

// A choice, a click outside and Escape all end in hiding the popup, so one report here covers
// them.
void ExplorerSourcePopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    emit closed();
}

// The view becomes the model's parent and deletes it with itself, so the caller hands over a model
// that is not null and has no other owner.
ExplorerItemsView::ExplorerItemsView(ExplorerItemsModel* model, AppTooltips* tooltips, QWidget* parent)
    : QListView(parent), model_(model), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.explorer.items"));
    model_->setParent(this);
    setModel(model_);
    setItemDelegate(new ItemDelegate(this));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves reach viewportEvent only while a button is held, and the cursor
    // would not follow the hovered item.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height is read once, here. If the model ever gains a way to change its items, this has
    // to be set again.
    setFixedHeight(sizeHint().height());
}

// Five items give 110 pixels and none give 0. The delegate's sizeHint uses the same constant, and
// the two must agree or items would be cut or leave a gap.
QSize ExplorerItemsView::sizeHint() const {
    return {200, itemHeight * model_->rowCount()};
}

QString ExplorerItemsView::fittedText(const QString& text, const QFont& font, int room) {
    // The metrics round a width down and elidedText measures it exactly: at its own
    // width, "1/2-1/2" would lose its end.
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, room);
}

// A row of -1, which an invalid index yields, gives an empty list; contextMenuEvent relies on
// that. It also relies on the order: the first title opens, the second adds.
QStringList ExplorerItemsView::menuTitles(int row) const {
    if (row < 0 || row >= model_->rowCount() || !model_->items().at(row).hasMenu)
        return {};
    return {QStringLiteral("Ouvrir cette partie"), QStringLiteral("Ajouter à Mes parties")};
}

bool ExplorerItemsView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        // Off the items the index is invalid and its data empty, so a tooltip still showing is
        // hidden. Without an AppTooltips object the texts are shown.
        const QString text = index.data(Qt::ToolTipRole).toString();
        // The help texts follow the application's switch, as every other tooltip does.
        if (text.isEmpty() || (tooltips_ && !tooltips_->enabled()))
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        const QModelIndex index = indexAt(move->position().toPoint());
        viewport()->setCursor(index.data(ExplorerItemsModel::clickableRole).toBool() ? Qt::PointingHandCursor
                                                                                     : Qt::ArrowCursor);
    }
    return QListView::viewportEvent(event);
}

// This activated carries a row number and hides the signal of the same name that QAbstractItemView
// has with a model index.
void ExplorerItemsView::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() &&
        index.data(ExplorerItemsModel::clickableRole).toBool())
        emit activated(index.row());
    QListView::mouseReleaseEvent(event);
}

void ExplorerItemsView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    const QStringList titles = menuTitles(index.row());
    if (titles.isEmpty())
        return;
    QMenu menu(this);
    const int row = index.row();
    connect(menu.addAction(titles[0]), &QAction::triggered, this, [this, row] { emit activated(row); });
    connect(menu.addAction(titles[1]), &QAction::triggered, this, [this, row] { emit addRequested(row); });
    menu.exec(event->globalPos());
}

} // namespace corvane
