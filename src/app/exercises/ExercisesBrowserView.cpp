/*
 * Builds the exercises screen out of Qt widgets around ExercisesBrowserModel: a folder column, an
 * exercise list with a preview pane, and a bar for the selection. Gestures become calls on the
 * model, and the model's signals lead back to refresh functions that read it again, so the chosen
 * folder and the selection live in the model and the lists follow it. syncingSelection_ breaks the
 * loop between the two: it is raised while a refresh writes to a list, so that list's handler does
 * not send the change back. The shell gets its parts through closures passed to setFields, and the
 * refresh functions return early while their widgets do not exist. Actions chosen in a menu wait
 * for a later turn of the event loop, when the menu has closed.
 */
#include "app/exercises/ExercisesBrowserView.h"

#include "app/browser/BrowserToolbarControls.h"
#include "app/exercises/ExerciseDelegates.h"
#include "app/exercises/ExerciseFolderListModel.h"
#include "app/exercises/ExerciseListModel.h"
#include "app/exercises/ExercisePreviewPane.h"
#include "app/exercises/ExercisesToolbar.h"
#include "app/exercises/LastSessionCard.h"
#include "app/hub/HubButton.h"
#include "app/look/Alert.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFill.h"
#include "app/look/TextColor.h"
#include "app/look/ToneLabel.h"
#include "app/packs/PackSheets.h"
#include "app/state/AppState.h"
#include "app/widgets/BrowserDivider.h"

#include <QDragMoveEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Changes a copy of the label's own font, so its family and other traits stay. The size is in
// pixels, not points, and the colour goes to ToneLabel as an AdaptiveColor instead of being
// resolved here.
QLabel* makeLabel(const QString& text, int pixelSize, QFont::Weight weight, AdaptiveColor color,
                  QWidget* parent) {
    auto* label = new ToneLabel(text, color, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

// The folder column's list: tells its model which row a drag is over.
class FolderListView : public QListView {
  public:
    using QListView::QListView;

  protected:
    // The base class runs first because it decides whether the drag is accepted. A refused drag
    // and one over empty space both end as -1, since indexAt returns an invalid index there and
    // its row is -1.
    void dragMoveEvent(QDragMoveEvent* event) override {
        QListView::dragMoveEvent(event);
        setTarget(event->isAccepted() ? indexAt(event->position().toPoint()).row() : -1);
    }
    void dragLeaveEvent(QDragLeaveEvent* event) override {
        QListView::dragLeaveEvent(event);
        setTarget(-1);
    }
    // A drop ends the drag without a leave event, so the target row has to be cleared here too.
    // The base class goes first: the folder model receives the drop while the target is still set.
    void dropEvent(QDropEvent* event) override {
        QListView::dropEvent(event);
        setTarget(-1);
    }

  private:
    // The cast gives null when the view has no model or one of another type, and the call then
    // does nothing.
    void setTarget(int row) {
        if (auto* folders = qobject_cast<ExerciseFolderListModel*>(model()))
            folders->setDropTargetRow(row);
    }
};

// Each item runs once the menu has closed, as a modal alert may follow.
void fillMenu(QMenu* menu, const QList<ExerciseMenus::Item>& items, ExercisesBrowserModel& model) {
    for (const ExerciseMenus::Item& item : items) {
        switch (item.kind) {
        case ExerciseMenus::Item::Kind::divider:
            menu->addSeparator();
            break;
        case ExerciseMenus::Item::Kind::submenu:
            // A submenu is filled by the same function, so items may nest to any depth. The new
            // menu belongs to its parent menu.
            fillMenu(menu->addMenu(item.title), item.children, model);
            break;
        case ExerciseMenus::Item::Kind::action: {
            QAction* action = menu->addAction(item.title);
            action->setEnabled(item.enabled);
            if (item.destructive)
                action->setProperty("corvane.destructive", true);
            // The item is copied into both lambdas because the list it comes from may be a
            // temporary, gone long before the click. The model is the context of the connection
            // and of the timer, so an action still waiting when the model is destroyed is dropped.
            QObject::connect(action, &QAction::triggered, &model, [&model, item] {
                QTimer::singleShot(0, &model, [&model, item] { model.perform(item); });
            });
            break;
        }
        }
    }
}

void styleList(QListView* list) {
    list->setFrameShape(QFrame::NoFrame);
    // Neither the list nor its viewport paints a background, so the fill of the PaletteFill behind
    // them shows between and under the rows.
    list->setAutoFillBackground(false);
    list->viewport()->setAutoFillBackground(false);
    // The view measures one row and uses that size for the others, which speeds up long lists. A
    // delegate set on these lists must therefore give every row the same size.
    list->setUniformItemSizes(true);
}

} // namespace

// The shell is first built with empty fields, as the real ones use model_ and other members that
// are initialised after the base class. onReturnToHub is copied into the hub button's closure, so
// moving it into onBack later leaves that copy intact.
ExercisesBrowserView::ExercisesBrowserView(AppState& appState, std::function<void()> onReturnToHub,
                                           QWidget* parent)
    : BrowserShellView(
          Fields{}, [&appState, onReturnToHub] { return hubReturnButton(nullptr, appState, onReturnToHub); },
          appState.services().tooltips, parent),
      appState_(appState), model_(appState, appState.services().exerciseLog) {
    setObjectName(QStringLiteral("corvane.browser.exercises"));
    // The model has no widget of its own and asks its questions through these two callbacks. They
    // capture this, which holds because model_ is a member and does not outlive the view.
    model_.setTitlePrompt([this] { return askExerciseTitle(); });
    model_.setAlertRunner([this](const AlertRequest& request) { return runAlert(this, request); });
    setFields({.title = QStringLiteral("Exercices"),
               .showBackButton = false,
               .onBack = std::move(onReturnToHub),
               .toolbarLeading = {},
               .toolbarTrailing =
                   [this] {
                       toolbar_ = new ExercisesToolbar(model_, appState_.services().tooltips);
                       // window() is read at the click, not when the toolbar is built, so the
                       // sheet gets the top-level window the screen is in at that time.
                       connect(toolbar_, &ExercisesToolbar::newExerciseRequested, this,
                               [this] { model_.newExercise(window()); });
                       return static_cast<QWidget*>(toolbar_);
                   },
               .sidebar = [this] { return buildSidebar(); },
               .content = [this] { return buildContent(); },
               .selectedCount = model_.selection().size(),
               .onClearSelection = [this] { model_.setSelection({}); },
               .actions = [this] { return selectionActions(); },
               .showSidebar = true});
    // A pack export asked from this screen shows its sheet over it.
    new PackExportSheetModifier(appState_, this);

    // The selection drives three things: the count in the shell's bar, the highlighted rows, and
    // the preview pane, which refreshContent shows for a single exercise.
    connect(&model_, &ExercisesBrowserModel::selectionChanged, this, [this] {
        setSelectedCount(model_.selection().size());
        refreshListSelection();
        refreshContent();
    });
    connect(&model_, &ExercisesBrowserModel::selectedLotChanged, this,
            &ExercisesBrowserView::refreshFolderSelection);
    // The same exercises can now be on other rows, or have none, so the highlight is worked out
    // again from the ids.
    connect(&model_, &ExercisesBrowserModel::shownExercisesChanged, this, [this] {
        refreshContent();
        refreshListSelection();
    });
    connect(&model_, &ExercisesBrowserModel::previewVisibleChanged, this,
            &ExercisesBrowserView::refreshContent);
    connect(&model_, &ExercisesBrowserModel::lastSessionChanged, this, &ExercisesBrowserView::refreshContent);
    connect(&model_, &ExercisesBrowserModel::renameRequested, this, &ExercisesBrowserView::beginRename);
    // Model signals sent before the connections above went unheard, so both halves are brought
    // into line once here.
    refreshContent();
    refreshFolderSelection();
}

// This body is the last point where the list and model_ both exist: members are destroyed right
// after it, and child widgets only later, in the QWidget destructor.
ExercisesBrowserView::~ExercisesBrowserView() {
    // Closing the window moves focus off an open rename field, which would then
    // write through model_, gone before the list that shows it.
    if (exerciseList_)
        exerciseList_->discardEdit();
}

// Null as long as buildContent has not run.
QListView* ExercisesBrowserView::exerciseList() const {
    return exerciseList_;
}

// The column is created without a parent and handed to the caller. The widgets and the folder
// model made here are its descendants and are deleted with it.
QWidget* ExercisesBrowserView::buildSidebar() {
    auto* column = new PaletteFill(Palette::backgroundAlt, nullptr);
    column->setObjectName(QStringLiteral("corvane.exercises.sidebar"));
    column->setFixedWidth(sidebarWidth);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QWidget(column);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 12, 8);
    QLabel* title = makeLabel(QStringLiteral("LOTS"), 12, QFont::Bold, Palette::textPrimary, header);
    QFont tracked = title->font();
    // With AbsoluteSpacing, 1.2 means 1.2 extra pixels between letters. Read as a percentage,
    // where 100 is normal, it would squeeze them together.
    tracked.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    title->setFont(tracked);
    headerRow->addWidget(title);
    headerRow->addStretch();
    newFolder_ = new QToolButton(header);
    newFolder_->setObjectName(QStringLiteral("corvane.exercises.newFolder"));
    newFolder_->setAutoRaise(true);
    newFolder_->setIcon(tintedSymbol(QStringLiteral("plus"), this));
    giveTooltip(appState_.services().tooltips, newFolder_,
                QStringLiteral("Nouveau lot vide — puis glisse-y des exercices"));
    connect(newFolder_, &QToolButton::clicked, this, [this] { model_.promptNewFolder(); });
    headerRow->addWidget(newFolder_);
    stack->addWidget(header);

    folderModel_ = new ExerciseFolderListModel(model_, column);
    folderList_ = new FolderListView(column);
    folderList_->setObjectName(QStringLiteral("corvane.exercises.folders"));
    styleList(folderList_);
    // A view does not own its delegate, so the list is made its parent.
    folderList_->setItemDelegate(new FolderRowDelegate(folderList_));
    // setModel gives the view a new selection model, so anything connected to selectionModel() has
    // to be connected after this line. buildContent keeps the same order.
    folderList_->setModel(folderModel_);
    folderList_->setSelectionMode(QAbstractItemView::SingleSelection);
    folderList_->setDragDropMode(QAbstractItemView::DragDrop);
    // Without a default action, Qt proposes a copy for a drag with no key held whenever the model
    // allows copying.
    folderList_->setDefaultDropAction(Qt::MoveAction);
    folderList_->setDropIndicatorShown(true);
    folderList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(folderList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex index = folderList_->indexAt(point);
        // An invalid index yields an invalid QVariant, so neither empty space nor a row without a
        // lot id opens a menu.
        const QVariant lot = index.data(ExerciseFolderListModel::lotRole);
        if (lot.isValid())
            showFolderMenu(lot.toUuid(), folderList_->viewport()->mapToGlobal(point));
    });
    connect(folderList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Clicking empty space keeps the choice.
                if (syncingSelection_ || !current.isValid())
                    return;
                // A valid row without a lot id stands for the exercises in no folder. It becomes
                // nullopt, not a null QUuid, which the model would take for a folder.
                const QVariant lot = current.data(ExerciseFolderListModel::lotRole);
                model_.setSelectedLot(lot.isValid() ? std::optional(lot.toUuid()) : std::nullopt);
            });
    // A reset drops the list's current row and highlight. Slots run in the order they were
    // connected, so this one comes after the view's own handling of the reset and its highlight
    // stays.
    connect(folderModel_, &QAbstractItemModel::modelReset, this,
            &ExercisesBrowserView::refreshFolderSelection);
    stack->addWidget(folderList_, 1);
    refreshFolderSelection();
    return column;
}

// Makes two pages, the empty notice and the list area, and leaves the choice between them to
// refreshContent. That function tests stack_ alone but uses the dividers and the pane as well, so
// it must not run between the first line here and the call at the end.
QWidget* ExercisesBrowserView::buildContent() {
    stack_ = new QStackedWidget;
    stack_->setObjectName(QStringLiteral("corvane.exercises.content"));

    emptyNotice_ = new PaletteFill(Palette::background, stack_);
    emptyNotice_->setObjectName(QStringLiteral("corvane.exercises.empty"));
    auto* notice = new QVBoxLayout(emptyNotice_);
    notice->setSpacing(8);
    notice->addStretch();
    QLabel* noticeTitle =
        makeLabel(QStringLiteral("Aucun exercice"), 15, QFont::DemiBold, Palette::textTitle, emptyNotice_);
    noticeTitle->setObjectName(QStringLiteral("corvane.exercises.empty.title"));
    notice->addWidget(noticeTitle, 0, Qt::AlignHCenter);
    QLabel* explanation =
        makeLabel(QStringLiteral(
                      "« Importer un lot… » attend un dossier de fichiers PGN, un exercice par fichier. Rien "
                      "n'est livré avec Corvane : ce sont vos exercices."),
                  13, QFont::Normal, Palette::textTertiary, emptyNotice_);
    explanation->setObjectName(QStringLiteral("corvane.exercises.empty.message"));
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignHCenter);
    // Its full width and the height of its lines there, so none is cut.
    explanation->setFixedWidth(380);
    explanation->setMinimumHeight(explanation->heightForWidth(380));
    notice->addWidget(explanation, 0, Qt::AlignHCenter);
    notice->addStretch();
    stack_->addWidget(emptyNotice_);

    listArea_ = new PaletteFill(Palette::background, stack_);
    listArea_->setObjectName(QStringLiteral("corvane.exercises.listArea"));
    auto* column = new QVBoxLayout(listArea_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    card_ = new LastSessionCard(model_, appState_.services().tooltips, listArea_);
    column->addWidget(card_);
    cardDivider_ = new BrowserDivider(Qt::Horizontal, listArea_);
    column->addWidget(cardDivider_);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    listModel_ = new ExerciseListModel(model_, listArea_);
    exerciseList_ = new ExerciseListView(listArea_);
    exerciseList_->setObjectName(QStringLiteral("corvane.exercises.list"));
    styleList(exerciseList_);
    auto* rows = new ExerciseRowDelegate(exerciseList_);
    rows->setTooltips(appState_.services().tooltips);
    exerciseList_->setItemDelegate(rows);
    exerciseList_->setModel(listModel_);
    exerciseList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    exerciseList_->setDragDropMode(QAbstractItemView::DragDrop);
    exerciseList_->setDefaultDropAction(Qt::MoveAction);
    exerciseList_->setDropIndicatorShown(true);
    // Renaming starts from the keyboard or the row's menu; a double-click opens.
    exerciseList_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    connect(exerciseList_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ExercisesBrowserView::listSelectionChanged);
    exerciseList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(exerciseList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        // The model's selection is still the one from before the right press, because eventFilter
        // swallows that press. So the clicked row and the selection are passed separately, and
        // empty space gives nullopt.
        const QVariant id = exerciseList_->indexAt(point).data(ExerciseListModel::idRole);
        showRowMenu(ExerciseMenus::menuIDs(id.isValid() ? std::optional(id.toUuid()) : std::nullopt,
                                           model_.selection()),
                    exerciseList_->viewport()->mapToGlobal(point));
    });
    // Two filters are needed: key events reach the list itself, mouse events its viewport.
    exerciseList_->installEventFilter(this);
    exerciseList_->viewport()->installEventFilter(this);
    // The stretch of 1 gives the list all the width the fixed pane leaves, and the whole row when
    // refreshContent hides the pane and its divider.
    row->addWidget(exerciseList_, 1);
    previewDivider_ = new BrowserDivider(Qt::Vertical, listArea_);
    row->addWidget(previewDivider_);
    previewPane_ = new PaletteFill(Palette::surface, listArea_);
    previewPane_->setObjectName(QStringLiteral("corvane.exercises.preview.pane"));
    previewPane_->setFixedWidth(previewWidth);
    auto* pane = new QVBoxLayout(previewPane_);
    pane->setContentsMargins(12, 12, 12, 12);
    pane->setSpacing(12);
    preview_ = new ExercisePreviewPane(model_, appState_.services().tooltips, previewPane_);
    pane->addWidget(preview_);
    row->addWidget(previewPane_);
    column->addLayout(row, 1);
    stack_->addWidget(listArea_);
    refreshContent();
    return stack_;
}

// The pane needs both the setting and exactly one selected exercise that is shown. With two rows
// selected, previewedExercise() is empty, so the pane and its divider disappear even though the
// setting is on.
void ExercisesBrowserView::refreshContent() {
    if (!stack_)
        return;
    const bool empty = model_.shownExercises().isEmpty();
    stack_->setCurrentWidget(empty ? emptyNotice_ : listArea_);
    cardDivider_->setVisible(model_.lastSession().has_value());
    const bool preview = model_.previewVisible() && model_.previewedExercise().has_value();
    previewDivider_->setVisible(preview);
    previewPane_->setVisible(preview);
}

void ExercisesBrowserView::refreshFolderSelection() {
    if (!folderList_)
        return;
    const int row = folderModel_->rowOf(model_.selectedLot());
    // Changing the current index emits currentChanged before the call returns. Without the flag, a
    // mere refresh would go back into setSelectedLot, which empties the exercise selection.
    syncingSelection_ = true;
    // A sub-folder chosen from a chip has no row: none is highlighted.
    if (row < 0)
        folderList_->selectionModel()->clear();
    else
        folderList_->selectionModel()->setCurrentIndex(folderModel_->index(row),
                                                       QItemSelectionModel::ClearAndSelect);
    syncingSelection_ = false;
}

void ExercisesBrowserView::refreshListSelection() {
    if (!exerciseList_)
        return;
    // The rows are gathered first and applied in one call, so the list changes once. Ids without a
    // row are skipped here but stay in the model's selection.
    QItemSelection wanted;
    for (const QUuid& id : model_.selection()) {
        const int row = listModel_->rowOf(id);
        if (row >= 0)
            wanted.select(listModel_->index(row), listModel_->index(row));
    }
    // Without the flag the list would report back only what it can show. With A and B selected and
    // no row for B, it would highlight A and then cut the model's selection down to A.
    syncingSelection_ = true;
    exerciseList_->selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
    syncingSelection_ = false;
}

// Reads the whole selection again, since the signal carries only the rows that changed. The
// model's selectionChanged then leads to refreshListSelection, which selects the same rows under
// the flag, and the round ends there.
void ExercisesBrowserView::listSelectionChanged() {
    if (syncingSelection_)
        return;
    QSet<QUuid> ids;
    for (const QModelIndex& index : exerciseList_->selectionModel()->selectedIndexes())
        ids.insert(index.data(ExerciseListModel::idRole).toUuid());
    model_.setSelection(ids);
}

void ExercisesBrowserView::showFolderMenu(const QUuid& folderID, const QPoint& globalPos) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("corvane.exercises.folderMenu"));
    // popup() returns at once, so no code here is left to delete the menu; it does so itself on
    // closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Each action runs once the menu has closed, as a modal alert may follow.
    const auto later = [this](std::function<void()> action) {
        // The timer's context is the view, not the menu. The menu may already be deleted when the
        // timer fires, and a context that is gone would cancel the action.
        return [this, action = std::move(action)] { QTimer::singleShot(0, this, action); };
    };
    connect(menu->addAction(QStringLiteral("Renommer…")), &QAction::triggered, this,
            later([this, folderID] { model_.promptRenameFolder(folderID); }));
    connect(menu->addAction(QStringLiteral("Exporter le lot…")), &QAction::triggered, this,
            later([this, folderID] { model_.exportFolder(folderID); }));
    connect(menu->addAction(QStringLiteral("Créer un paquet du lot…")), &QAction::triggered, this,
            later([this, folderID] { model_.packFolder(folderID); }));
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Supprimer le lot")), &QAction::triggered, this,
            later([this, folderID] { model_.promptDeleteFolder(folderID); }));
    menu->popup(globalPos);
}

// Returns null, and opens nothing, when the model has no items for these ids. Otherwise the menu
// is already open and deletes itself on closing, so the pointer must not be kept beyond that.
QMenu* ExercisesBrowserView::showRowMenu(const QSet<QUuid>& ids, const QPoint& globalPos) {
    const QList<ExerciseMenus::Item> items = model_.rowMenu(ids);
    if (items.isEmpty())
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("corvane.exercises.rowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillMenu(menu, items, model_);
    menu->popup(globalPos);
    return menu;
}

QWidget* ExercisesBrowserView::selectionActions() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("corvane.exercises.selectionActions"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* file = new QToolButton(bar);
    file->setObjectName(QStringLiteral("corvane.exercises.selectionActions.file"));
    file->setText(QStringLiteral("Classer dans"));
    file->setPopupMode(QToolButton::InstantPopup);
    file->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(file);
    // Filled as it opens, from the folders of that moment.
    connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
        // Without this, each opening would add the items again below those of the last one.
        menu->clear();
        fillMenu(menu, model_.selectionFolderMenu(), model_);
    });
    file->setMenu(menu);
    row->addWidget(file);
    auto* remove = new QPushButton(QStringLiteral("Supprimer"), bar);
    remove->setObjectName(QStringLiteral("corvane.exercises.selectionActions.delete"));
    setTextColor(remove, Palette::danger.resolve(this));
    // Called directly, unlike the menu actions, as no popup has to close before the question
    // appears.
    connect(remove, &QPushButton::clicked, this, [this] { model_.confirmDeleteSelection(); });
    row->addWidget(remove);
    return bar;
}

// Does nothing when the content is not built or the exercise has no row in the list. Otherwise the
// row is scrolled into view and the list focused before the field opens. edit() works whatever the
// edit triggers are, so a rename can start from the menu although the edit key is the only trigger
// set.
void ExercisesBrowserView::beginRename(const QUuid& id) {
    const int row = listModel_ ? listModel_->rowOf(id) : -1;
    if (row < 0)
        return;
    const QModelIndex index = listModel_->index(row);
    exerciseList_->scrollTo(index);
    exerciseList_->setFocus();
    exerciseList_->edit(index);
}

// Handles the mouse on the list's viewport and keys on the list itself. Returning true keeps the
// event from the list; the rest goes on to the shell's own filter.
bool ExercisesBrowserView::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    if (exerciseList_ && watched == exerciseList_->viewport() && (press || doubleClick)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (press && mouse->button() == Qt::RightButton)
            return true; // a row's menu leaves the selection as it is
        // Read here rather than from the list's signal, which a first click that shows the
        // preview (and so moves the rows) can leave unsent.
        if (doubleClick && mouse->button() == Qt::LeftButton) {
            // Empty space has no id, so nothing opens, but the left double-click is swallowed all
            // the same.
            const QVariant id =
                exerciseList_->indexAt(mouse->position().toPoint()).data(ExerciseListModel::idRole);
            if (id.isValid())
                model_.rowPrimaryAction({id.toUuid()});
            return true;
        }
    }
    // A key the rename field let through is not the list's.
    if (exerciseList_ && watched == exerciseList_ && event->type() == QEvent::KeyPress &&
        exerciseList_->focusWidget() == exerciseList_) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the numeric pad carries KeypadModifier, so that flag is masked out and the key
        // still counts as plain. Shift+Delete leaves a modifier over and is passed on, so it never
        // reaches the deletion below.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return BrowserShellView::eventFilter(watched, event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The selection goes over as it is, even empty or with several ids; what to do with it
            // is left to the model.
            model_.rowPrimaryAction(model_.selection());
            return true;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            model_.confirmDeleteSelection();
            return true;
        default:
            break;
        }
    }
    return BrowserShellView::eventFilter(watched, event);
}

std::optional<QString> ExercisesBrowserView::askExerciseTitle() {
    const AlertAnswer answer =
        runAlert(this, {.objectName = QStringLiteral("corvane.exercises.titleAlert"),
                        .message = QStringLiteral("Titre de l'exercice"),
                        .informativeText = QStringLiteral("L'exercice s'ouvrira sur l'échiquier : jouez la "
                                                          "solution, puis enregistrez avec Ctrl+S."),
                        .field = AlertRequest::Field{{}, QStringLiteral("ex. Fourchette en f7"), {320, 22}},
                        .buttons = {QStringLiteral("Créer"), QStringLiteral("Annuler")}});
    // A cancelled question gives nullopt, while an accepted one gives the text even if it is
    // empty, so the model can tell the two apart.
    if (!answer.accepted())
        return std::nullopt;
    return answer.text;
}

void ExercisesBrowserView::showEvent(QShowEvent* event) {
    BrowserShellView::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. They are skipped so that only a show made by the program reloads the store and the
    // log.
    if (!event->spontaneous())
        model_.browserDidAppear();
}

} // namespace corvane
