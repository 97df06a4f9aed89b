/*
 * Shows the browser sidebar: a flat QTreeView painted by one delegate, with plus buttons set into
 * the section headers, context menus and game drops. Inputs go to the model, whose signals make
 * the view place the buttons again and, after a rebuild, restore the selection from place_. A row
 * picked in the list comes back through selectionChanged and leaves as placeChanged, while
 * syncingSelection_ silences the sidebar's own selecting. Drag events pass from the list to the
 * sidebar, which keeps the current target in hovered_ and the highlight state in dropTargets_,
 * read again while painting.
 */
#include "app/browser/frame/BrowserSidebarView.h"

#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "app/tables/ClosureMenuItem.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace corvane {

namespace {

using Kind = BrowserSidebarModel::Kind;
using DropRole = BrowserSidebarModel::DropRole;

constexpr int rowHeight = 26;
// Taller than a row, so the header's text and button can sit lower, away from the rows above.
constexpr int headerHeight = 30;
constexpr int sideMargin = 8;
constexpr int symbolSize = 16;
constexpr int tagDot = 10;

// Paints every row: the list holds no widgets but the headers' buttons.
class SidebarDelegate : public QStyledItemDelegate {
  public:
    // The delegate reads the model and the highlights through the sidebar while painting, so a
    // change in either needs only a repaint.
    explicit SidebarDelegate(const BrowserSidebarView& sidebar)
        : QStyledItemDelegate(nullptr), sidebar_(sidebar) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const auto kind = Kind(index.data(BrowserSidebarModel::KindRole).toInt());
        return {BrowserSidebarView::sidebarWidth, kind == Kind::header ? headerHeight : rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QWidget* widget = option.widget;
        // Takes the row struct itself, so its optional fields can be tested. Only the tag colour
        // goes through a role, where the model turns TagColor into a QColor.
        const auto& row = sidebar_.model()->rowAt(index.row());
        const QRect rect = option.rect;
        const QColor accent = Palette::accent.resolve(widget);
        const QColor secondary = Palette::textSecondary.resolve(widget);
        painter->save();
        if (row.kind == Kind::header) {
            DropHighlight::paint(*painter, rect, sidebar_.isRowHighlighted(index.row()), accent,
                                 DropHighlight::headerFillOpacity);
            painter->setFont(Typography::semibold11());
            painter->setPen(secondary);
            // The 6 at the top matches the top margin of the button's holder in
            // placeHeaderButtons: in a header 30 high, text and button both centre on 18.
            painter->drawText(rect.adjusted(sideMargin + 2, 6, -sideMargin, 0),
                              Qt::AlignLeft | Qt::AlignVCenter, row.title);
            // This early exit has to balance save() as well, or the header's font and pen would
            // carry over into later painting.
            painter->restore();
            return;
        }
        // Selection and drop highlight stay inside the row: in one 26 high starting at 0 they span
        // 1 to 25, so the shapes of two neighbours stand 2 apart.
        const QRect inner = rect.adjusted(4, 1, -4, -1);
        if (option.state & QStyle::State_Selected) {
            painter->setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(inner), 5, 5);
            painter->fillPath(path, Palette::selection.resolve(widget));
        }
        // Painted over the selection, so a selected row can still show that it is the drop target.
        DropHighlight::paint(*painter, inner, sidebar_.isRowHighlighted(index.row()), accent);

        // inner already starts 4 in, so adding 8 and taking back 4 puts the content sideMargin
        // from the row's edge. The right end below mirrors this.
        int x = inner.left() + sideMargin - 4;
        const int midY = rect.center().y();
        if (row.color) {
            painter->setRenderHint(QPainter::Antialiasing);
            // Centres the 10-wide dot in the 16-wide symbol box, 3 in from x. In a row starting at
            // 0, center() gives 12, and the extra half pixel puts the dot's centre at 12.5.
            const QRectF dot(x + (symbolSize - tagDot) / 2.0, midY - tagDot / 2.0 + 0.5, tagDot, tagDot);
            painter->setPen(Qt::NoPen);
            painter->setBrush(index.data(BrowserSidebarModel::TagColorRole).value<QColor>());
            painter->drawEllipse(dot);
            // A thin white line just inside the edge keeps dark dots apart from dark rows.
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(QColor(255, 255, 255, 38), 0.5));
            painter->drawEllipse(dot.adjusted(0.25, 0.25, -0.25, -0.25));
            // The dot ends 13 from x (3 + 10) and 6 of gap follow, so a tag's title starts at 19,
            // against 24 after a symbol.
            x += (symbolSize + tagDot) / 2 + 6;
        } else if (!row.symbol.isEmpty()) {
            const qreal dpr = painter->device()->devicePixelRatioF();
            painter->drawPixmap(x, midY - symbolSize / 2, symbolPixmap(row.symbol, secondary, dpr));
            x += symbolSize + 8;
        }
        int right = inner.right() - sideMargin + 4;
        // The count takes its width from the right first and the title gets the rest: a text 20
        // wide moves right in by 28. A count of 0 is drawn; only a missing one is skipped.
        if (row.count) {
            const QString text = BrowserSidebarModel::countText(*row.count);
            painter->setFont(Typography::regular11());
            painter->setPen(secondary);
            const int w = painter->fontMetrics().horizontalAdvance(text);
            painter->drawText(QRect(right - w, rect.top(), w, rect.height()),
                              Qt::AlignRight | Qt::AlignVCenter, text);
            right -= w + 8;
        }
        painter->setFont(Typography::regular13());
        painter->setPen(Palette::textPrimary.resolve(widget));
        // The max keeps the width from going negative when the count leaves no room for a title.
        const QRect titleRect(x, rect.top(), std::max(0, right - x), rect.height());
        painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(row.title, Qt::ElideRight, titleRect.width()));
        painter->restore();
    }

  private:
    // Renders once for each name, tint and pixel ratio. A new palette colour or a screen with
    // another ratio changes the key, so a pixmap made for the old one is not reused. pixmaps_ is
    // mutable because paint is const.
    QPixmap symbolPixmap(const QString& name, const QColor& tint, qreal dpr) const {
        const QString key = name + QLatin1Char('/') + tint.name() + QLatin1Char('/') + QString::number(dpr);
        auto it = pixmaps_.constFind(key);
        if (it == pixmaps_.constEnd())
            it = pixmaps_.insert(key, SymbolIcons::pixmap(name, symbolSize, tint, dpr));
        return *it;
    }

    const BrowserSidebarView& sidebar_;
    mutable QHash<QString, QPixmap> pixmaps_;
};

} // namespace

// The list itself: its drag and drop, context menu and painting go to the sidebar.
class BrowserSidebarList : public QTreeView {
  public:
    explicit BrowserSidebarList(BrowserSidebarView& sidebar) : QTreeView(&sidebar), sidebar_(sidebar) {}

  protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner block ends this painter before QTreeView::paintEvent opens its own, since
            // a widget takes one active painter at a time. The fill is needed because the
            // constructor switches off the viewport's own background.
            QPainter painter(viewport());
            painter.fillRect(viewport()->rect(), Palette::backgroundAlt.resolve(this));
        }
        QTreeView::paintEvent(event);
    }
    // Replaces QTreeView's row drawing, so no branches or style backgrounds appear and the
    // delegate paints the whole row. The selected state is therefore worked out here from the
    // selection model.
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        // The delegate resolves its palette colours against this widget.
        opt.widget = this;
        if (selectionModel()->isSelected(index))
            opt.state |= QStyle::State_Selected;
        else
            opt.state &= ~QStyle::State_Selected;
        itemDelegateForIndex(index)->paint(painter, opt, index);
    }
    void contextMenuEvent(QContextMenuEvent* event) override { sidebar_.showContextMenu(event->pos()); }
    // None of the four drag handlers calls the QTreeView version, so Qt's own dropping into the
    // model stays out of play.
    void dragEnterEvent(QDragEnterEvent* event) override { sidebar_.dragEntered(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { sidebar_.dragMoved(event); }
    void dragLeaveEvent(QDragLeaveEvent*) override { sidebar_.dragLeft(); }
    void dropEvent(QDropEvent* event) override { sidebar_.dropped(event); }

  private:
    BrowserSidebarView& sidebar_;
};

// The order of the steps matters. setModel creates the selection model, so it comes before the
// connection to it, and both model signals are connected before the first setInputs, whose rebuild
// places the buttons and selects place_.
BrowserSidebarView::BrowserSidebarView(AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.browser.sidebar"));
    setFixedWidth(sidebarWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    model_ = new BrowserSidebarModel(this);
    model_->setTooltips(tooltips);
    auto* list = new BrowserSidebarList(*this);
    list_ = list;
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setIndentation(0);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows take drops; the header buttons' holders let drags through to them.
    list_->viewport()->setAcceptDrops(true);
    list_->setDropIndicatorShown(false);
    list_->setMouseTracking(true);
    list_->setItemDelegate(new SidebarDelegate(*this));
    // setItemDelegate takes no ownership; the parent makes the list delete the delegate.
    list_->itemDelegate()->setParent(list_);
    list_->viewport()->setAutoFillBackground(false);
    list_->setModel(model_);
    layout->addWidget(list_);

    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BrowserSidebarView::selectionChanged);
    // A model reset strips the view of its index widgets and its selection, so both are put back
    // here.
    connect(model_, &BrowserSidebarModel::rowsRebuilt, this, [this] {
        placeHeaderButtons();
        applySelection();
    });
    // When a create callback becomes set or unset, only a header's buttonText changes. That
    // arrives as dataChanged, without a rebuild.
    connect(model_, &QAbstractItemModel::dataChanged, this, &BrowserSidebarView::placeHeaderButtons);
    // Even empty inputs yield the fixed places and the three headers.
    model_->setInputs(inputs_);
}

BrowserSidebarView::~BrowserSidebarView() = default;

// The inputs are kept whole because clicks, menus and drops look up their callbacks in inputs_
// when they happen. Replacing one callback by another thus changes no row and still takes effect.
void BrowserSidebarView::setInputs(BrowserSidebarInputs inputs) {
    inputs_ = std::move(inputs);
    model_->setInputs(inputs_);
}

// Does not emit placeChanged. A place without a row is kept too, and is selected once a rebuild
// brings its row.
void BrowserSidebarView::setPlace(const BrowserPlace& place) {
    place_ = place;
    applySelection();
}

// The flag makes selectionChanged return at once for the signals raised in here; without it,
// clearing the selection would call back into this method.
void BrowserSidebarView::applySelection() {
    syncingSelection_ = true;
    const int row = model_->rowOf(place_);
    if (row < 0) {
        list_->selectionModel()->clearSelection();
    } else {
        const QModelIndex index = model_->index(row);
        list_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        // NoUpdate leaves the selection as it is and only moves the current index, so the arrow
        // keys go on from the selected row.
        list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    syncingSelection_ = false;
    list_->viewport()->update();
}

// Handles selections made in the list, and records and announces the new place only if it differs
// from the old one.
void BrowserSidebarView::selectionChanged() {
    if (syncingSelection_)
        return;
    const QModelIndexList selected = list_->selectionModel()->selectedIndexes();
    // An empty selection is never written: the current place stays selected.
    if (selected.isEmpty()) {
        applySelection();
        return;
    }
    const auto& row = model_->rowAt(selected.first().row());
    // A pick can lead to the current place, for instance through the second row of a folder listed
    // twice; nothing is emitted then.
    if (!row.place || *row.place == place_)
        return;
    place_ = *row.place;
    emit placeChanged(place_);
}

// Tells the delegate whether to light a row, by matching its drop role with dropTargets_.
// firstWithID lets an id listed twice light a single row.
bool BrowserSidebarView::isRowHighlighted(int row) const {
    const auto& r = model_->rowAt(row);
    switch (r.drop) {
    case DropRole::folder:
        return r.firstWithID && dropTargets_.folderID == r.id;
    case DropRole::tag:
        return r.firstWithID && dropTargets_.tagID == r.id;
    case DropRole::library:
        return dropTargets_.isLibrary;
    case DropRole::unfiled:
        return dropTargets_.isUnfiled;
    case DropRole::header:
        return dropTargets_.isHeader;
    case DropRole::none:
        break;
    }
    return false;
}

QToolButton* BrowserSidebarView::headerButton(Section section) const {
    return headerButtons_.value(section);
}

// Brings the buttons in line with each header's buttonText. headerRow's result is used unchecked,
// so the model must already have its rows; that holds because this runs from the model's signals,
// sent after the rows are stored.
void BrowserSidebarView::placeHeaderButtons() {
    for (Section section : {Section::library, Section::tags, Section::smartFolders}) {
        const int row = model_->headerRow(section);
        const QString text = model_->rowAt(row).buttonText;
        const QModelIndex index = model_->index(row);
        QToolButton* button = headerButtons_.value(section);
        if (text.isEmpty()) {
            // Setting a null widget removes the holder from the row, and the button with it.
            if (button)
                list_->setIndexWidget(index, nullptr);
            headerButtons_.remove(section);
            continue;
        }
        // A holder still attached to this header is kept with its button. After a reset
        // indexWidget returns null, so the test fails and a new pair is built.
        if (button && list_->indexWidget(index) == button->parentWidget())
            continue;
        // The row behind stays visible: the holder paints nothing and lets drags through.
        auto* holder = new QWidget;
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 6, sideMargin - 2, 0);
        layout->addStretch();
        button = new QToolButton(holder);
        button->setAutoRaise(true);
        button->setIcon(QIcon(SymbolIcons::pixmap(
            QStringLiteral("plus"), 11, Palette::textSecondary.resolve(this), devicePixelRatioF())));
        button->setIconSize(QSize(11, 11));
        button->setFixedSize(20, 20);
        button->setCursor(Qt::PointingHandCursor);
        // The button shows only an icon, so without AppTooltips its tooltip and accessible name
        // are set here.
        if (tooltips_) {
            tooltips_->give(button, text);
        } else {
            button->setToolTip(text);
            button->setAccessibleName(text);
        }
        // Captures the section and not the callback, so a click uses whatever inputs_ holds by
        // then.
        connect(button, &QToolButton::clicked, this, [this, section] {
            // A copy: the callback may hand the sidebar new inputs.
            const auto create = section == Section::library ? inputs_.onCreateFolder
                                : section == Section::tags  ? inputs_.onCreateTag
                                                            : inputs_.onCreateSmartFolder;
            if (create)
                create();
        });
        layout->addWidget(button);
        // The holder had no parent until now; the view takes ownership of it.
        list_->setIndexWidget(index, holder);
        headerButtons_.insert(section, button);
    }
}

// Returns a menu without a parent, which the caller must own. The result is null for a row out of
// range, for headers and places, and for rows whose callbacks are all unset.
QMenu* BrowserSidebarView::contextMenuForRow(int row) const {
    if (row < 0 || row >= model_->rowCount())
        return nullptr;
    const auto& r = model_->rowAt(row);
    auto* menu = new QMenu;
    const QUuid id = r.id;
    // Adds nothing and returns null when the callback is unset. The callback and id are copied
    // into the entry, so an open menu does not depend on inputs_ staying the same.
    const auto add = [menu, id](const QString& title, const BrowserSidebarInputs::IDAction& action) {
        if (!action)
            return static_cast<QAction*>(nullptr);
        auto* item = new ClosureMenuItem(
            title, [action, id] { action(id); }, menu);
        menu->addAction(item);
        return static_cast<QAction*>(item);
    };
    const auto addDestructive = [&](const QString& title, const BrowserSidebarInputs::IDAction& action) {
        if (QAction* item = add(title, action))
            item->setProperty("destructive", true);
    };
    // Without the training callback the extra entry and the separator are left out as well. The
    // title is asked for while the menu is built, and an empty answer skips that entry.
    const auto addTraining = [&](const BrowserSidebarInputs::IDAction& train, const BrowserPlace& place) {
        if (!train)
            return;
        add(QStringLiteral("S'entraîner sur ces parties"), train);
        if (inputs_.trainDisplayedTitle) {
            if (const auto title = inputs_.trainDisplayedTitle(place)) {
                auto* item = new ClosureMenuItem(
                    *title,
                    [act = inputs_.onTrainDisplayed, place] {
                        if (act)
                            act(place);
                    },
                    menu);
                menu->addAction(item);
            }
        }
        menu->addSeparator();
    };
    switch (r.kind) {
    case Kind::folder:
        addTraining(inputs_.onTrainFolder, BrowserPlace::folder(id));
        add(QStringLiteral("Renommer…"), inputs_.onRenameFolder);
        addDestructive(QStringLiteral("Supprimer"), inputs_.onDeleteFolder);
        break;
    case Kind::smartFolder:
        addTraining(inputs_.onTrainSmartFolder, BrowserPlace::smartFolder(id));
        add(QStringLiteral("Modifier les critères…"), inputs_.onEditSmartFolder);
        add(QStringLiteral("Renommer…"), inputs_.onRenameSmartFolder);
        addDestructive(QStringLiteral("Supprimer"), inputs_.onDeleteSmartFolder);
        break;
    case Kind::tag:
        add(QStringLiteral("Renommer…"), inputs_.onRenameTag);
        addDestructive(QStringLiteral("Supprimer"), inputs_.onDeleteTag);
        break;
    default:
        break;
    }
    if (menu->actions().isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

void BrowserSidebarView::showContextMenu(const QPoint& viewportPos) {
    const QModelIndex index = list_->indexAt(viewportPos);
    QMenu* menu = index.isValid() ? contextMenuForRow(index.row()) : nullptr;
    if (!menu)
        return;
    // The Popup flag has to be given again: setParent with the parent alone would turn the menu
    // into an ordinary child widget inside the list.
    menu->setParent(list_, Qt::Popup);
    openMenu_ = menu;
    // Chosen actions run before the deferred delete.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // popup returns at once, so the menu's lifetime hangs on aboutToHide and not on this call.
    menu->popup(list_->viewport()->mapToGlobal(viewportPos));
}

// Empty space below the rows gives an empty target. Library, unfiled and header rows carry a null
// id, so for them two targets differ by role alone.
BrowserSidebarView::Target BrowserSidebarView::targetAt(const QPoint& viewportPos) const {
    const QModelIndex index = list_->indexAt(viewportPos);
    if (!index.isValid())
        return {};
    const auto& row = model_->rowAt(index.row());
    return {row.drop, row.id};
}

// Each modifier lives for this one call. The lasting state is the dropTargets_ field it points to,
// which isRowHighlighted reads. Nothing is repainted here; callers update the viewport themselves.
void BrowserSidebarView::setTargeted(const Target& target, bool targeted) {
    switch (target.role) {
    case DropRole::folder:
        FolderDropModifier(target.id, &dropTargets_.folderID, inputs_.onDropGames).setTargeted(targeted);
        break;
    case DropRole::tag:
        TagDropModifier(target.id, &dropTargets_.tagID, inputs_.onDropGamesToTag).setTargeted(targeted);
        break;
    case DropRole::library:
        RootDropModifier(&dropTargets_.isLibrary, inputs_.onDropGames).setTargeted(targeted);
        break;
    case DropRole::unfiled:
        RootDropModifier(&dropTargets_.isUnfiled, inputs_.onDropGames).setTargeted(targeted);
        break;
    case DropRole::header:
        RootDropModifier(&dropTargets_.isHeader, inputs_.onDropGames).setTargeted(targeted);
        break;
    case DropRole::none:
        break;
    }
}

// The payload is checked on entry and not again on each move, so dragMoved looks only at the
// position.
void BrowserSidebarView::dragEntered(QDragEnterEvent* event) {
    // Data that does not read as dragged games targets nothing.
    if (!LibraryGameDragPayload::itemsFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Entering counts as the first move, so the row under the pointer lights at once and decides
    // whether the event is accepted.
    dragMoved(event);
}

void BrowserSidebarView::dragMoved(QDragMoveEvent* event) {
    const QPoint pos = event->position().toPoint();
    const Target target = targetAt(pos);
    // Highlights change only when the target does. Going from folder A to folder B, A is released
    // first, because both use the one folderID field.
    if (!(target == hovered_)) {
        setTargeted(hovered_, false);
        setTargeted(target, true);
        hovered_ = target;
        list_->viewport()->update();
    }
    // The rectangle tells Qt that the answer holds for the whole row, so it may skip further move
    // events inside it.
    const QRect rowRect = list_->visualRect(list_->indexAt(pos));
    if (target.role == DropRole::none) {
        event->ignore(rowRect);
        return;
    }
    // Reported as a copy whatever the source proposed, so the source does not take the drag for a
    // move.
    event->setDropAction(Qt::CopyAction);
    event->accept(rowRect);
}

void BrowserSidebarView::dragLeft() {
    setTargeted(hovered_, false);
    hovered_ = {};
    list_->viewport()->update();
}

// The target is worked out again from the drop position, and the payload is read again because
// entry kept nothing of it. If that position has left the last hovered row, the old target is
// released here, before the drop.
void BrowserSidebarView::dropped(QDropEvent* event) {
    const Target target = targetAt(event->position().toPoint());
    if (!(target == hovered_))
        setTargeted(hovered_, false);
    hovered_ = {};
    const auto items = LibraryGameDragPayload::itemsFromMimeData(event->mimeData());
    // Stays false for unreadable data, for a row without a drop role and when the modifier's drop
    // returns false; the event is then ignored.
    bool accepted = false;
    if (items) {
        switch (target.role) {
        case DropRole::folder:
            accepted =
                FolderDropModifier(target.id, &dropTargets_.folderID, inputs_.onDropGames).drop(*items);
            break;
        case DropRole::tag:
            accepted = TagDropModifier(target.id, &dropTargets_.tagID, inputs_.onDropGamesToTag).drop(*items);
            break;
        case DropRole::library:
            accepted = RootDropModifier(&dropTargets_.isLibrary, inputs_.onDropGames).drop(*items);
            break;
        case DropRole::unfiled:
            accepted = RootDropModifier(&dropTargets_.isUnfiled, inputs_.onDropGames).drop(*items);
            break;
        case DropRole::header:
            accepted = RootDropModifier(&dropTargets_.isHeader, inputs_.onDropGames).drop(*items);
            break;
        case DropRole::none:
            break;
        }
    }
    // A refused drop leaves no highlight either.
    setTargeted(target, false);
    list_->viewport()->update();
    if (accepted) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace corvane
