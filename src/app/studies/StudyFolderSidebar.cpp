/*
 * Draws the folder column beside the study table and turns clicks, context menus and drops on it
 * into changes of the shared browser model. The sidebar makes one row per place the model lists,
 * and each row keeps its own copy of that place. Rows hold no selection or highlight state: they
 * ask the model whenever they paint. A gesture therefore goes row, model, signal, sidebar, which
 * either builds all rows anew or just repaints them. Because a row's action can bring about its
 * own replacement, old rows are hidden at once and deleted later.
 */
#include "app/studies/StudyFolderSidebar.h"

#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/state/AppState.h"
#include "app/studies/StudyTable.h"
#include "app/tables/ClosureMenuItem.h"
#include "app/widgets/BrowserDivider.h"
#include "core/studies/StudiesStore.h"
#include "core/util/CountText.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

using studyfolders::Place;

// Painting, measuring and hit testing all work from these pixel values, so a change here moves
// them together. padX also indents the header and the separator, which lines them up with the
// rows. The inset is smaller than padX, so the selection background reaches 6 px beyond the row's
// contents on either side.
constexpr int padX = 12;
constexpr int padY = 5;
constexpr int inset = 6;
constexpr int gap = 8;
constexpr int symbolWidth = 16;

// The weight changes the text's width, so code that measures a title has to pass the same flag as
// the code that draws it, or true to reserve room for the wider case.
QFont titleFont(bool selected) {
    return Typography::sized(12, selected ? QFont::DemiBold : QFont::Normal);
}
QFont countFont() {
    return Typography::sized(10, QFont::Normal, true);
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

StudyPlaceRow::StudyPlaceRow(studyfolders::PlaceRow place, AppState& appState, MyStudiesBrowserModel& model,
                             QWidget* parent)
    : QWidget(parent), place_(std::move(place)), appState_(appState), model_(model) {
    // The parameter has been moved from by now, so the body reads place_ instead.
    setObjectName(QStringLiteral("corvane.myStudies.place"));
    setAccessibleName(place_.title);
    // Set once, since the row's target stays the same for its lifetime. The drag handlers test the
    // target again.
    setAcceptDrops(studyfolders::acceptsDrop(place_.target));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool StudyPlaceRow::isSelected() const {
    return model_.selectedFolder() == place_.target;
}

bool StudyPlaceRow::isHighlighted() const {
    return model_.hoveredDropTarget() == place_.target;
}

// Spans the full row height, so a click above or below the drawn arrow still counts. Each depth
// level shifts it by 14 px: depth 0 starts at 12, depth 2 at 40. Places that are not folders get
// an empty rectangle, which contains no point.
QRect StudyPlaceRow::chevronRect() const {
    if (!place_.isFolder)
        return {};
    return QRect(padX + place_.depth * indentStep, 0, chevronWidth, height());
}

QSize StudyPlaceRow::sizeHint() const {
    // Measured in the selected weight whatever the current state, so that selecting a row cannot
    // change its height. With a font line of 16 px or less the row is 5 + 16 + 5 = 26 px high.
    const int line = std::max(QFontMetrics(titleFont(true)).height(), 16);
    return {200, padY + line + padY};
}

void StudyPlaceRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Palette::accent.resolve(this);
    const bool selected = isSelected();
    const bool highlighted = isHighlighted();
    const QRectF back = QRectF(rect()).adjusted(inset, 0, -inset, 0);
    if (highlighted || selected) {
        QPainterPath path;
        // Pulled in by half of the 1.5 px pen, so the outline drawn along this path is not cut off
        // at the top and bottom edges of the row.
        path.addRoundedRect(back.adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
        // The drop highlight wins over the selection when a row is both: stronger fill, plus the
        // outline.
        painter.fillPath(path, withAlpha(accent, highlighted ? 0.25 : 0.15));
        if (highlighted)
            painter.strokePath(path, QPen(accent, 1.5));
    }

    const QColor secondary = Palette::textTertiary.resolve(this);
    int x = padX;
    if (place_.isFolder) {
        const QRect chevron = chevronRect();
        if (place_.hasChildren) {
            const int size = 8;
            painter.drawPixmap(
                QRect(chevron.left() + (chevronWidth - size) / 2, height() / 2 - size / 2, size, size),
                SymbolIcons::pixmap(place_.collapsed ? QStringLiteral("chevron.right")
                                                     : QStringLiteral("chevron.down"),
                                    size, secondary, devicePixelRatioF()));
        }
        // Applied even when the folder has no children and no arrow was drawn, so sibling folders
        // keep their symbols in one column. QRect::right() is the last pixel inside the rectangle,
        // hence the + 1.
        x = chevron.right() + 1 + gap;
    }
    const int symbol = 13;
    // The filled variant falls back to the plain symbol where it is not shipped.
    const QString name =
        SymbolIcons::contains(place_.symbol) ? place_.symbol : place_.symbol.section(u'.', 0, 0);
    painter.drawPixmap(QRect(x + (symbolWidth - symbol) / 2, height() / 2 - symbol / 2, symbol, symbol),
                       SymbolIcons::pixmap(name, symbol,
                                           selected ? accent : Palette::textPrimary.resolve(this),
                                           devicePixelRatioF()));

    const QString count = groupedNumber(place_.count);
    const int countAt = countLeft();
    painter.setFont(countFont());
    painter.setPen(secondary);
    painter.drawText(QRect(countAt, 0, width() - padX - countAt, height()), Qt::AlignVCenter | Qt::AlignRight,
                     count);

    // The title gets what is left between the symbol and the count. These limits match the ones
    // shownTitle() elides to, so the shortened text fits the rectangle.
    const int titleAt = titleLeft();
    painter.setFont(titleFont(selected));
    painter.setPen(selected ? accent : Palette::textTitle.resolve(this));
    painter.drawText(QRect(titleAt, 0, std::max(0, countAt - gap - titleAt), height()),
                     Qt::AlignVCenter | Qt::AlignLeft, shownTitle());
}

// Has to agree with the x that paintEvent() reaches for the symbol. A folder at depth 2 has its
// chevron at 40 to 49, its symbol at 58 and its title at 82; a place that is not a folder has its
// title at 12 + 16 + 8 = 36.
int StudyPlaceRow::titleLeft() const {
    const int symbolLeft = place_.isFolder ? chevronRect().right() + 1 + gap : padX;
    return symbolLeft + symbolWidth + gap;
}

// The count is flush right, so a longer number moves this edge left and takes room from the title.
int StudyPlaceRow::countLeft() const {
    return width() - padX - QFontMetrics(countFont()).horizontalAdvance(groupedNumber(place_.count));
}

// Reverses the arithmetic of shownTitle(). With the title at 36, a title 100 px wide and a count
// of 20 px, this gives 36 + 100 + 8 + 20 + 12 = 176; at that width countLeft() is 144 and the
// title's room is again 100.
int StudyPlaceRow::wholeWidth() const {
    return titleLeft() + QFontMetrics(titleFont(true)).horizontalAdvance(place_.title) + gap +
           QFontMetrics(countFont()).horizontalAdvance(groupedNumber(place_.count)) + padX;
}

QString StudyPlaceRow::shownTitle() const {
    // Clamped at zero because a deep folder in a narrow column can have its title start to the
    // right of the count.
    const int room = std::max(0, countLeft() - gap - titleLeft());
    return QFontMetrics(titleFont(isSelected())).elidedText(place_.title, Qt::ElideRight, room);
}

void StudyPlaceRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // A press in the chevron area of a folder without children falls through and selects it, like
    // the rest of the row. Folding leaves the selection alone.
    if (place_.isFolder && place_.hasChildren && chevronRect().contains(event->position().toPoint())) {
        QSet<QUuid> collapsed = model_.collapsedFolders();
        // remove() returns false when the id was not in the set, so this toggles: a folded folder
        // is unfolded, any other is folded. The edit is made on a copy and handed back whole.
        if (!collapsed.remove(place_.target.id))
            collapsed.insert(place_.target.id);
        model_.setCollapsedFolders(collapsed);
        return;
    }
    model_.setSelectedFolder(place_.target);
}

void StudyPlaceRow::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (!place_.isFolder)
        return;
    StudiesStore& store = appState_.studiesStore();
    // The menu is built from the store's own folder record, while the row has just the id in its
    // copy. If the store no longer holds that folder, no menu opens.
    const auto folder = std::find_if(store.studyFolders().cbegin(), store.studyFolders().cend(),
                                     [&](const StudyFolder& f) { return f.id == place_.target.id; });
    if (folder == store.studyFolders().cend())
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("corvane.myStudies.folderMenu"));
    // popup() returns while the menu is still open, so the menu lives on the heap and deletes
    // itself on closing. As a child of the row, it also goes when the row is deleted.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    studytable::fillMenu(menu, studyfolders::folderMenu(*folder, appState_, model_));
    menu->popup(event->globalPos());
}

void StudyPlaceRow::dragEnterEvent(QDragEnterEvent* event) {
    // Checks just that some text is carried; whether it can be used is settled by dropPayload() at
    // the drop. Qt sends the later move and drop events only to a widget that accepted the enter.
    if (!studyfolders::acceptsDrop(place_.target) || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    studyfolders::setTargeted(model_, place_.target, true);
    event->acceptProposedAction();
}

void StudyPlaceRow::dragMoveEvent(QDragMoveEvent* event) {
    if (studyfolders::acceptsDrop(place_.target) && event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void StudyPlaceRow::dragLeaveEvent(QDragLeaveEvent* event) {
    studyfolders::setTargeted(model_, place_.target, false);
    event->accept();
}

void StudyPlaceRow::dropEvent(QDropEvent* event) {
    // The store's change rebuilds the rows: this one is only deleted later.
    if (event->mimeData()->hasText() &&
        studyfolders::dropPayload(model_, place_.target, event->mimeData()->text())) {
        event->acceptProposedAction();
        return;
    }
    // A drop ends the drag without a leave event, so a refused drop has to clear the highlight
    // itself.
    studyfolders::setTargeted(model_, place_.target, false);
    event->ignore();
}

StudyFolderSidebar::StudyFolderSidebar(AppState& appState, MyStudiesBrowserModel& model, QWidget* parent)
    : QWidget(parent), appState_(appState), model_(model) {
    setObjectName(QStringLiteral("corvane.myStudies.folders"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(padX, 0, padX, 0);
    auto* title = new QLabel(QStringLiteral("DOSSIERS"), this);
    title->setObjectName(QStringLiteral("corvane.myStudies.folders.title"));
    QFont font = Typography::sized(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    title->setFont(font);
    setTextColor(title, Palette::textTertiary.resolve(this));
    header->addWidget(title);
    header->addStretch(1);
    plus_ = new QToolButton(this);
    plus_->setObjectName(QStringLiteral("corvane.myStudies.folders.new"));
    plus_->setAutoRaise(true);
    plus_->setFixedWidth(18);
    plus_->setIcon(
        SymbolIcons::pixmap(QStringLiteral("plus"), 11, Palette::accent.resolve(this), devicePixelRatioF()));
    plus_->setPopupMode(QToolButton::InstantPopup);
    plus_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    giveTooltip(appState_.services().tooltips, plus_, QStringLiteral("Nouveau dossier"));
    auto* plusMenu = new QMenu(plus_);
    // The zero timer lets the menu's own handling finish before the prompt starts from the event
    // loop. With the sidebar as its context, the call is dropped if the sidebar is destroyed
    // first.
    plusMenu->addAction(new ClosureMenuItem(
        QStringLiteral("Nouveau dossier…"),
        [this] { QTimer::singleShot(0, this, [this] { model_.promptNewFolder(std::nullopt); }); }, plusMenu));
    plus_->setMenu(plusMenu);
    header->addWidget(plus_);
    column->addLayout(header);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(scroll_);
    content->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new QVBoxLayout(content);
    list_->setContentsMargins(0, 0, 0, 12);
    list_->setSpacing(2);
    // This stretch stays the last item, because rebuild() inserts by index in front of it. It
    // takes the spare height and keeps the rows packed at the top.
    list_->addStretch(1);
    // QScrollArea needs the layout to be installed on the widget before it is handed over, or the
    // contents may not show.
    scroll_->setWidget(content);
    column->addWidget(scroll_, 1);

    // Changes to the set of rows or their contents need new rows; the selection and the drop
    // highlight alter just how existing rows look, so those two repaint.
    connect(&model_, &MyStudiesBrowserModel::storeChanged, this, &StudyFolderSidebar::rebuild);
    connect(&model_, &MyStudiesBrowserModel::collapsedFoldersChanged, this, &StudyFolderSidebar::rebuild);
    connect(&model_, &MyStudiesBrowserModel::selectedFolderChanged, this, &StudyFolderSidebar::repaintRows);
    connect(&model_, &MyStudiesBrowserModel::hoveredDropTargetChanged, this,
            &StudyFolderSidebar::repaintRows);
    // The signals report later changes, so the first rows are made here.
    rebuild();
}

// Folder titles are left out, since they may be elided. The scroll bar's width is added whether or
// not it is visible, so its appearance does not shorten the fixed titles.
int StudyFolderSidebar::fixedPlacesWidth() const {
    int widest = 0;
    for (StudyPlaceRow* row : rows_)
        if (!row->place().isFolder)
            widest = std::max(widest, row->wholeWidth());
    return widest + scroll_->verticalScrollBar()->sizeHint().width();
}

// The pointer is good until the next rebuild(), which replaces every row.
StudyPlaceRow* StudyFolderSidebar::rowFor(const Place& place) const {
    for (StudyPlaceRow* row : rows_)
        if (row->place().target == place)
            return row;
    return nullptr;
}

void StudyFolderSidebar::rebuild() {
    // Rows may be inside their own event handler (a drop, a click): they go later.
    for (StudyPlaceRow* row : rows_) {
        list_->removeWidget(row);
        // Deletion waits for the event loop, so without hiding them the old rows would stay
        // visible among the new ones.
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    if (separator_) {
        list_->removeWidget(separator_);
        separator_->hide();
        separator_->deleteLater();
        // Cleared so that separator() does not hand out a widget due for deletion, and so that it
        // stays null if no separator is made below.
        separator_ = nullptr;
    }
    QWidget* content = scroll_->widget();
    // Counts layout positions, separator included: the fixed places take 0 and 1, the separator 2,
    // the first folder 3. Adding the separator moves the count past 2, so there is at most one.
    // From there on a row's index in rows_ is one less than its layout position.
    int at = 0;
    for (const studyfolders::PlaceRow& place : studyfolders::placeRows(model_)) {
        auto* row = new StudyPlaceRow(place, appState_, model_, content);
        list_->insertWidget(at++, row);
        rows_.push_back(row);
        // After the two fixed places, once the store has folders.
        if (at == 2 && studyfolders::showsSeparator(model_.store())) {
            separator_ = new QWidget(content);
            separator_->setObjectName(QStringLiteral("corvane.myStudies.folders.separator"));
            auto* line = new QHBoxLayout(separator_);
            line->setContentsMargins(padX, 4, padX, 4);
            line->addWidget(new BrowserDivider(Qt::Horizontal, Palette::border, separator_));
            list_->insertWidget(at++, separator_);
        }
    }
}

void StudyFolderSidebar::repaintRows() {
    for (StudyPlaceRow* row : rows_)
        row->update();
}

} // namespace corvane
