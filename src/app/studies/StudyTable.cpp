/*
 * Shows the studies of the selected folder in a native table and, when there are none, a
 * placeholder with texts for that folder. The browser model is the single source: its signals lead
 * to refresh(), which wraps each filtered study in a row item and hands the lot to the table,
 * while selection, double clicks, delete keys and menus travel back to the model, the actions or
 * the app state. Metadata is loaded on demand, since painting a row whose metadata is stale starts
 * its task, and the model's report of a result schedules a redraw. Tasks are cancelled again once
 * their row is scrolled or filtered out of view. Measuring, painting and tooltip hit testing share
 * the same fonts, paddings and counts rectangle, so a change to one has to keep the others in
 * step.
 */
#include "app/studies/StudyTable.h"

#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/state/AppState.h"
#include "app/studies/MyStudiesBrowserActions.h"
#include "app/tables/ClosureMenuItem.h"
#include "app/tables/GameTableView.h"
#include "app/tables/NativeGameTable.h"
#include "app/tables/RowMenuTableView.h"
#include "core/studies/StudiesStore.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace corvane {

namespace {

using namespace studytable;

// Function-local statics put off building each font until its first use, after the application
// exists, and spare every paint from building it again.
const QFont& titleFont() {
    static const QFont font = Typography::sized(13, QFont::Medium);
    return font;
}
const QFont& smallFont() {
    static const QFont font = Typography::sized(10, QFont::Normal);
    return font;
}
const QFont& movesFont() {
    static const QFont font = Typography::sized(11, QFont::Medium, true);
    return font;
}
const QFont& variationsFont() {
    static const QFont font = Typography::sized(10, QFont::Normal, true);
    return font;
}
const QFont& captionFont() {
    static const QFont font = Typography::sized(10, QFont::Normal);
    return font;
}

// Shared by rowHeight(), countsRect() and paintRow(), so the space reserved and the space drawn in
// stay equal.
constexpr int padX = 10;
constexpr int padY = 6;
constexpr int symbolSize = 16;
constexpr int smallSymbol = 10;

// The pixmap is asked for at the painter's device ratio so it stays sharp on scaled screens; a
// painter without a device counts as 1.0. Only the width of the box sets the symbol's size, so a
// box that isn't square would stretch it.
void drawSymbol(QPainter& painter, const QString& name, const QRect& box, const QColor& tint) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(box, SymbolIcons::pixmap(name, box.width(), tint, ratio));
}

} // namespace

// Submenus are filled by recursion, so each menu level has its own exclusive group.
void studytable::fillMenu(QMenu* menu, const Menu& entries) {
    QActionGroup* group = nullptr;
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::Kind::separator:
            menu->addSeparator();
            break;
        case MenuEntry::Kind::submenu:
            fillMenu(menu->addMenu(entry.title), entry.children);
            break;
        case MenuEntry::Kind::item: {
            // The action is copied into the closure and run from the event loop with the
            // application as context. It therefore starts after the menu has finished handling the
            // click, and still runs if the menu has been deleted by then. An entry without an
            // action does nothing.
            auto* item = new ClosureMenuItem(
                entry.title,
                [action = entry.action] {
                    if (action)
                        QTimer::singleShot(0, QCoreApplication::instance(), action);
                },
                menu);
            item->setEnabled(entry.enabled);
            if (entry.checkable) {
                // Created at the first checkable entry and shared by the rest of this level. A
                // QActionGroup is exclusive by default, so checking one entry unchecks the others,
                // even across a separator.
                if (!group)
                    group = new QActionGroup(menu);
                item->setCheckable(true);
                item->setChecked(entry.checked);
                group->addAction(item);
            }
            if (entry.destructive)
                item->setProperty("corvane.destructive", true);
            menu->addAction(item);
            break;
        }
        }
    }
}

// The id text is computed once, as refresh() and the task clean-up ask for it repeatedly. It reads
// the member study_, not the moved-from parameter, so study_ must be declared before idString_.
StudyTableItem::StudyTableItem(StudyEntry study) : study_(std::move(study)), idString_(idText(study_.id)) {}

StudyTable::StudyTable(AppState& appState, MyStudiesBrowserModel& model, MyStudiesBrowserActions& actions,
                       QWidget* parent)
    : QWidget(parent), appState_(appState), model_(model), actions_(actions) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new GameTableView(QString::fromLatin1(accessibilityIdentifier), this);
    layout->addWidget(view_);

    NativeGameTable* table = view_->table();
    table->setRowHeight(rowHeight());
    // The static_cast here and in the callbacks below is valid because refresh() fills this table
    // with StudyTableItem rows only.
    table->setRowPainter(
        [this](QPainter& painter, const QStyleOptionViewItem& option, const DisplayableGame& row) {
            // On the selection's fill every text takes the fill's text colour.
            const std::optional<QColor> onSelection =
                option.state & QStyle::State_Selected
                    ? std::optional(option.palette.color(QPalette::HighlightedText))
                    : std::nullopt;
            paintRow(painter, option.rect, static_cast<const StudyTableItem&>(row).study(), onSelection);
        });
    // Built from the same rowLook() inputs as the painted row, so the spoken text follows what is
    // drawn, including the loading state.
    table->model()->setRowText([this](const DisplayableGame& row) {
        const StudyEntry& study = static_cast<const StudyTableItem&>(row).study();
        return rowLook(study, model_.cachedMetadata(study), model_.studyFolderPath(study)).accessibleText;
    });
    table->setPasteboardItem([](const std::vector<DisplayableGamePtr>& rows) {
        QList<StudyEntry> studies;
        for (const DisplayableGamePtr& row : rows)
            studies << static_cast<const StudyTableItem&>(*row).study();
        auto data = std::make_unique<QMimeData>();
        data->setText(payloadText(studies));
        return data;
    });
    table->setMenuProvider([this](const DisplayableGame& row) {
        return menuFor(static_cast<const StudyTableItem&>(row).study());
    });
    // The table knows rows by their id text; this turns it back into the UUIDs the model works
    // with. The reverse way is in refresh() and refreshSelection().
    connect(table, &NativeGameTable::selectedIDsChanged, this, [this](const QSet<QString>& ids) {
        QSet<QUuid> selected;
        for (const QString& id : ids)
            selected.insert(QUuid::fromString(id));
        model_.setSelectedStudyIDs(selected);
    });
    connect(table, &NativeGameTable::gameDoubleClicked, this, [this](const DisplayableGame& row) {
        appState_.openStudy(static_cast<const StudyTableItem&>(row).study());
    });
    // Two filters, because key presses go to the view that has the focus while tooltip events
    // arrive at its viewport.
    table->view()->installEventFilter(this);
    table->view()->viewport()->installEventFilter(this);
    // Scrolling moves rows out of sight without any model signal, so the tasks are checked here as
    // well as after a refresh.
    connect(table->view()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &StudyTable::dropHiddenTasks);

    // These change which rows there are or their order, so they rebuild at once instead of waiting
    // for the event loop.
    for (auto changed :
         {&MyStudiesBrowserModel::selectedFolderChanged, &MyStudiesBrowserModel::searchTextChanged,
          &MyStudiesBrowserModel::sortKeyChanged, &MyStudiesBrowserModel::storeChanged})
        connect(&model_, changed, this, &StudyTable::refresh);
    connect(&model_, &MyStudiesBrowserModel::selectionChanged, this, &StudyTable::refreshSelection);
    // Rows report one by one: one redraw for the lot.
    connect(&model_, &MyStudiesBrowserModel::metadataChanged, this, &StudyTable::scheduleRefresh);
    refresh();
}

NativeGameTable* StudyTable::table() const {
    return view_->table();
}

// Returns a copy of the entry, which stays valid when a later refresh replaces the row items.
std::optional<StudyEntry> StudyTable::studyAt(int row) const {
    const DisplayableGame* item = table()->model()->itemAt(row);
    if (!item)
        return std::nullopt;
    return static_cast<const StudyTableItem*>(item)->study();
}

// Title line, a gap of 2 and the small line, or the symbol if that is taller, between the
// paddings. With line heights of 17 and 13 that is 17 + 2 + 13 = 32, and 44 with the padding.
// paintRow() stacks its text with the same gap of 2.
int StudyTable::rowHeight() {
    const int lines = QFontMetrics(titleFont()).height() + 2 + QFontMetrics(smallFont()).height();
    return padY + std::max(lines, symbolSize) + padY;
}

// The box at the row's right edge that holds the loading caption or the counts. It is as wide as
// its widest line, each being symbol, gap of 4 and number. eventFilter() uses it too, so the
// tooltip appears just where the counts are drawn.
QRect StudyTable::countsRect(const QRect& row, const RowLook& look) {
    const QRect inner = row.adjusted(padX, padY, -padX, -padY);
    int width = 0;
    if (look.loading) {
        width = QFontMetrics(captionFont()).horizontalAdvance(QStringLiteral("Chargement…"));
    } else {
        width = smallSymbol + 4 + QFontMetrics(movesFont()).horizontalAdvance(look.moves);
        if (look.variations)
            width = std::max(width, smallSymbol + 4 +
                                        QFontMetrics(variationsFont()).horizontalAdvance(*look.variations));
    }
    // QRect::right() is the last pixel inside, hence the + 1. For a row from x = 0 with width 400,
    // inner.right() is 389; a width of 50 gives a left edge of 340 and a last pixel of 389.
    return QRect(inner.right() + 1 - width, inner.top(), width, inner.height());
}

void StudyTable::refresh() {
    // Clearing the flag first turns a redraw that is still queued into a no-op, since this call
    // already covers it.
    refreshPending_ = false;
    const QList<StudyEntry> studies = model_.filteredStudies();
    NativeGameTable::Contents contents;
    contents.items.reserve(size_t(studies.size()));
    auto ids = std::make_shared<std::vector<QString>>();
    ids->reserve(size_t(studies.size()));
    QHash<QUuid, std::shared_ptr<const StudyTableItem>> items;
    items.reserve(studies.size());
    for (const StudyEntry& study : studies) {
        // The same row object while the entry is unchanged, so the table reads no id again.
        std::shared_ptr<const StudyTableItem> item = items_.value(study.id);
        const StudyEntry* before = item ? &item->study() : nullptr;
        // Compares the fields that decide whether the stored entry is still current. Painting,
        // menu, drag text and opening all use the entry inside the item, so another field they
        // come to depend on must be compared here too, or the row keeps its old value.
        if (!before || before->modifiedAt != study.modifiedAt || before->title != study.title ||
            before->folderID != study.folderID || before->studyColor != study.studyColor)
            item = std::make_shared<const StudyTableItem>(study);
        items.insert(study.id, item);
        ids->push_back(item->idString());
        contents.items.push_back(item);
        // Metadata isn't part of the item, which stays the same object when only metadata arrives.
        // The revision is what tells the table that such a row looks different now.
        contents.rowRevisions.insert(item->idString(), rowRevision(model_.cachedMetadata(study)));
    }
    // Replacing the whole map lets go of the items of studies that are no longer listed.
    items_ = std::move(items);
    contents.ids = std::move(ids);
    for (const QUuid& id : model_.selectedStudyIDs())
        contents.selectedIDs.insert(idText(id));
    contents.revision = tableRevision(studies);
    // Kept for refreshSelection(), and copied before the move below empties contents.
    shown_ = contents;
    table()->setContents(std::move(contents));
    // Must follow setContents(), because it reads the visible rows from the table's model.
    dropHiddenTasks();
}

void StudyTable::refreshSelection() {
    // The same rows: only the selection is handed over again.
    NativeGameTable::Contents contents = shown_;
    contents.selectedIDs.clear();
    for (const QUuid& id : model_.selectedStudyIDs())
        contents.selectedIDs.insert(idText(id));
    // Ends the round trip in which a selection made in the table comes back through the model as
    // selectionChanged.
    if (contents.selectedIDs == shown_.selectedIDs)
        return;
    // Stored before the hand-over, so if setContents() causes another selection report, the nested
    // call finds equal sets and returns.
    shown_.selectedIDs = contents.selectedIDs;
    table()->setContents(std::move(contents));
}

// A zero timer gathers the reports of one pass of the event loop: if twenty rows report, the first
// queues the redraw and the other nineteen return. The flag is tested again when the timer fires,
// because a direct refresh() may have run in between. With this as context, the timer is dropped
// when the table is destroyed.
void StudyTable::scheduleRefresh() {
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (refreshPending_)
            refresh();
    });
}

// Keeps at most one task per study. Every repaint of a stale row comes through here, so an equal
// key means the load was already requested and nothing is started twice. A different key cancels
// the old task through its shared flag before the new one takes its place.
void StudyTable::startTask(const StudyEntry& study) {
    const QString key = metadataTaskKey(study);
    auto found = tasks_.find(study.id);
    if (found != tasks_.end() && found->key == key)
        return;
    if (found != tasks_.end())
        *found->cancel = true;
    tasks_.insert(study.id, {key, model_.ensureMetadata(study)});
}

// Cancels the tasks of rows outside the viewport. A row that comes back is painted again, and
// paintRow() then requests its metadata anew if it is still stale.
void StudyTable::dropHiddenTasks() {
    if (tasks_.isEmpty())
        return;
    RowMenuTableView* view = table()->view();
    const int first = view->rowAt(0);
    int last = view->rowAt(view->viewport()->height() - 1);
    // rowAt() gives -1 below the last row. With three rows in a tall view, first is 0 and last
    // becomes 2. If there is no row at the top either, first is -1, the loop doesn't run and every
    // task is cancelled.
    if (last < 0)
        last = table()->model()->rowCount() - 1;
    QSet<QString> shown;
    for (int row = std::max(first, 0); first >= 0 && row <= last; ++row)
        if (const DisplayableGame* item = table()->model()->itemAt(row))
            shown.insert(item->idString());
    for (auto task = tasks_.begin(); task != tasks_.end();) {
        if (!shown.contains(idText(task.key()))) {
            *task->cancel = true;
            // erase() returns the next entry, so the iterator moves on only in the other branch.
            task = tasks_.erase(task);
        } else {
            ++task;
        }
    }
}

// Draws the symbol at the left, the counts at the right and the two text lines between them.
// Because a stale row requests its metadata here, only rows that are really painted cause loading;
// this pass still draws what is cached.
void StudyTable::paintRow(QPainter& painter, const QRect& rect, const StudyEntry& study,
                          const std::optional<QColor>& onSelection) {
    const MyStudiesBrowserModel::StudyMetadata metadata = model_.cachedMetadata(study);
    if (!metadata.isFreshFor(study))
        startTask(study);
    const RowLook look = rowLook(study, metadata, model_.studyFolderPath(study));
    const QWidget* scheme = this;
    // On a selected row this overrides each themed colour, so text and symbols stay readable on
    // the fill.
    const auto tone = [&](AdaptiveColor color) { return onSelection ? *onSelection : color.resolve(scheme); };
    const QColor secondary = tone(Palette::textTertiary);
    const QRect inner = rect.adjusted(padX, padY, -padX, -padY);

    painter.setRenderHint(QPainter::Antialiasing);
    drawSymbol(painter, QStringLiteral("book.closed.fill"),
               QRect(inner.left(), inner.center().y() - symbolSize / 2, symbolSize, symbolSize),
               tone(Palette::accent));

    // Measured before the text, which gets what is left. With a row width of 400 and counts 50
    // wide, the text runs from 10 + 16 + 10 = 36 to 340 - 10 = 330.
    const QRect counts = countsRect(rect, look);
    const int textLeft = inner.left() + symbolSize + 10;
    const int textRight = counts.left() - 10;
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics smallMetrics(smallFont());
    const int blockHeight = titleMetrics.height() + 2 + smallMetrics.height();
    int y = inner.center().y() - blockHeight / 2;
    painter.setFont(titleFont());
    painter.setPen(tone(Palette::textTitle));
    painter.drawText(QRect(textLeft, y, textRight - textLeft, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(look.title, Qt::ElideRight, textRight - textLeft));
    y += titleMetrics.height() + 2;

    // The colour label as the detail pane shows it, then the folder path.
    int x = textLeft;
    const int lineMid = y + smallMetrics.height() / 2;
    if (look.color.swatch) {
        // The thin grey rim keeps a white disc visible on a light background and a black one on a
        // dark background.
        painter.setPen(QPen(QColor(Qt::gray), 0.5));
        painter.setBrush(*look.color.swatch == chess::Color::white ? Qt::white : Qt::black);
        painter.drawEllipse(QRectF(x + 0.5, lineMid - 3.5, 7, 7));
        painter.setBrush(Qt::NoBrush);
        x += 8 + 3;
    }
    painter.setFont(smallFont());
    painter.setPen(look.color.swatch ? tone(Palette::textPrimary) : secondary);
    const int colorWidth = smallMetrics.horizontalAdvance(look.color.text);
    painter.drawText(QRect(x, y, colorWidth + 1, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     look.color.text);
    x += colorWidth + 8;
    // The path gets only the space after the colour label and is left out if there is none.
    // Eliding in the middle keeps both the start of the path and its innermost folder.
    if (look.folderPath && textRight > x) {
        painter.setPen(secondary);
        painter.drawText(QRect(x, y, textRight - x, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         smallMetrics.elidedText(*look.folderPath, Qt::ElideMiddle, textRight - x));
    }

    // countsRect() has measured this same caption, so it fits its box. Returning here keeps counts
    // that aren't loaded yet from being drawn.
    if (look.loading) {
        painter.setFont(captionFont());
        painter.setPen(secondary);
        painter.drawText(counts, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Chargement…"));
        return;
    }
    const QFontMetrics movesMetrics(movesFont());
    const QFontMetrics variationsMetrics(variationsFont());
    // Height of one or two lines with 1 pixel between them, used to centre the block. Lines of 14
    // and 12 make 27, so the first starts 13 above the centre.
    const int countsHeight = movesMetrics.height() + (look.variations ? 1 + variationsMetrics.height() : 0);
    int lineTop = counts.center().y() - countsHeight / 2;
    // Draws one right-aligned count with its symbol and then moves lineTop down, so the order of
    // the calls is the order on screen. The gap of 4 and the symbol size must match countsRect().
    const auto countLine = [&](const QString& symbol, const QString& value, const QFont& font,
                               const QFontMetrics& metrics, AdaptiveColor color) {
        const int width = metrics.horizontalAdvance(value);
        const int right = counts.right() + 1;
        drawSymbol(painter, symbol,
                   QRect(right - width - 4 - smallSymbol, lineTop + (metrics.height() - smallSymbol) / 2,
                         smallSymbol, smallSymbol),
                   secondary);
        painter.setFont(font);
        painter.setPen(tone(color));
        painter.drawText(QRect(right - width, lineTop, width, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, value);
        lineTop += metrics.height() + 1;
    };
    countLine(QStringLiteral("list.bullet"), look.moves, movesFont(), movesMetrics, Palette::textPrimary);
    if (look.variations)
        countLine(QStringLiteral("arrow.triangle.branch"), *look.variations, variationsFont(),
                  variationsMetrics, Palette::textSecondary);
}

// The menu has no parent, so ownership passes to the caller. It is built anew for each request and
// so reflects the current state of the model.
QMenu* StudyTable::menuFor(const StudyEntry& study) {
    // Right-clicking an unselected row has just made it the selection.
    auto* menu = new QMenu;
    menu->setObjectName(QStringLiteral("corvane.myStudies.rowMenu"));
    fillMenu(menu, studyRowMenu(study, appState_, model_, actions_));
    return menu;
}

bool StudyTable::eventFilter(QObject* watched, QEvent* event) {
    RowMenuTableView* view = table()->view();
    if (watched == view && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool deleteKey = key->key() == Qt::Key_Backspace || key->matches(QKeySequence::Delete);
        // The keypad flag is masked out so that the keypad's Delete counts as a plain one. With
        // Shift, Ctrl or another modifier the key goes on to the view.
        if (deleteKey && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!model_.selectedStudyIDs().isEmpty())
                actions_.confirmDeleteSelectedStudies();
            // Handled even with an empty selection, so the view doesn't act on the key itself.
            return true;
        }
    }
    if (watched == view->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = view->indexAt(help->pos());
        const std::optional<StudyEntry> study = index.isValid() ? studyAt(index.row()) : std::nullopt;
        AppTooltips* tooltips = appState_.services().tooltips;
        QString text;
        // Without a tooltip service, tooltips count as enabled.
        if (study && (!tooltips || tooltips->enabled())) {
            const RowLook look =
                rowLook(*study, model_.cachedMetadata(*study), model_.studyFolderPath(*study));
            // The tip belongs to the counts alone, and not while they load; elsewhere in the row
            // text stays empty, which hides a tip still showing.
            if (!look.loading && countsRect(view->visualRect(index), look).contains(help->pos()))
                text = look.countsText;
        }
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), displayedTooltip(text), view->viewport());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The texts depend on the selected folder, so a folder change refreshes them; changeEvent() covers
// the colours.
StudyListEmptyState::StudyListEmptyState(MyStudiesBrowserModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("corvane.myStudies.emptyList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(12);
    column->addStretch(1);
    symbol_ = new QLabel(this);
    symbol_->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("corvane.myStudies.emptyList.title"));
    title_->setFont(Typography::sized(15, QFont::DemiBold));
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("corvane.myStudies.emptyList.message"));
    message_->setFont(Typography::sized(12, QFont::Normal));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setMaximumWidth(480);
    // Between stretches rather than aligned: an aligned wrapping label keeps its one-line height.
    auto* messageRow = new QHBoxLayout;
    messageRow->addStretch(1);
    // The 1:4:1 stretch gives the message about two thirds of the row, some 400 of 600 pixels,
    // until its maximum width of 480 stops it.
    messageRow->addWidget(message_, 4);
    messageRow->addStretch(1);
    column->addLayout(messageRow);
    column->addStretch(1);
    // QLabel would otherwise guess the format and could render text that looks like markup.
    for (QLabel* label : {title_, message_})
        label->setTextFormat(Qt::PlainText);
    connect(&model_, &MyStudiesBrowserModel::selectedFolderChanged, this, &StudyListEmptyState::refresh);
    refresh();
}

void StudyListEmptyState::refresh() {
    const EmptyTexts texts = emptyTexts(model_.selectedFolder());
    title_->setText(texts.title);
    message_->setText(texts.message);
    const QColor secondary = Palette::textTertiary.resolve(this);
    // The tint is baked into the pixmap, and the label colours are resolved values as well, so
    // none of them follows a theme change without a new call.
    symbol_->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("books.vertical"), 42, secondary, devicePixelRatioF()));
    setTextColor(title_, Palette::textPrimary.resolve(this));
    setTextColor(message_, secondary);
}

void StudyListEmptyState::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The check on symbol_ covers a palette change that arrives before the labels have been
    // created.
    if (event->type() == QEvent::PaletteChange && symbol_)
        refresh();
}

} // namespace corvane
