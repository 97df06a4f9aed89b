/*
 * Builds the two-line header above the study list and keeps it in step with the shared browser
 * model. Input goes out two ways: search text, sort key, moves and deselection are written
 * straight to the model, while creating, importing, opening, exporting and deleting go through the
 * actions object. Nothing is updated at the point of input. The model's change signals come back
 * to refreshPlace and refreshSelection, which reread the model and set texts, visibility and
 * shortcut states. Colours follow a separate path, from changeEvent through the palette follower
 * to applyColors.
 */
#include "app/studies/MyStudiesListHeader.h"

#include "app/look/MenuToolButton.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFill.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/studies/MyStudiesBrowserActions.h"
#include "app/studies/MyStudiesBrowserModel.h"
#include "app/widgets/BrowserDivider.h"
#include "core/studies/StudiesStore.h"
#include "core/util/CountText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

namespace corvane {

namespace {

using Model = MyStudiesBrowserModel;

// The fixed height keeps the line from stretching to the full height of the row it stands in.
QWidget* shortDivider(QWidget* parent) {
    auto* divider = new BrowserDivider(Qt::Vertical, parent);
    divider->setFixedHeight(16);
    return divider;
}

// The button starts with an empty menu that it owns. The caller connects the menu's aboutToShow to
// a fill method, so the entries are made at each opening and cannot go stale in between.
QToolButton* menuButton(const QString& objectName, const QString& text, const QString& symbol,
                        QWidget* parent) {
    auto* button = new MenuToolButton(parent);
    button->setObjectName(objectName);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setText(text);
    button->setIcon(SymbolIcons::icon(symbol));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMenu(new QMenu(button));
    return button;
}

QPushButton* smallButton(const QString& objectName, const QString& text, const QString& symbol,
                         QWidget* parent) {
    auto* button = new QPushButton(SymbolIcons::icon(symbol), text, parent);
    button->setObjectName(objectName);
    // Inside a dialog, an autoDefault button takes Return when it has focus. Turning it off leaves
    // Return to the header's own shortcut and to the one button made default explicitly.
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

MyStudiesListHeader::MyStudiesListHeader(MyStudiesBrowserModel& model, MyStudiesBrowserActions& actions,
                                         QWidget* shortcutScope, QWidget* parent)
    : QWidget(parent), model_(model), actions_(actions) {
    setObjectName(QStringLiteral("corvane.myStudies.listHeader"));
    // The selection's commands take a second line: with the sidebar and the
    // detail pane beside it, one line cannot hold them all unclipped.
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(16, 10, 16, 10);
    lines->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    lines->addLayout(row);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("corvane.myStudies.title"));
    title_->setFont(Typography::semibold15());
    // A QLabel guesses by default whether its text is rich. As plain text, a title containing
    // something like <b> is shown literally.
    title_->setTextFormat(Qt::PlainText);
    row->addWidget(title_);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("corvane.myStudies.count"));
    count_->setFont(Typography::monoRegular12());
    row->addWidget(count_);
    row->addWidget(makeSearchField());
    // The stretch takes the spare width, so title, count and search stay on the left and the sort,
    // creation and import buttons on the right.
    row->addStretch(1);

    sort_ = menuButton(QStringLiteral("corvane.myStudies.sort"), QStringLiteral("Trier"),
                       QStringLiteral("arrow.up.arrow.down"), this);
    connect(sort_->menu(), &QMenu::aboutToShow, this, [this] { fillSortMenu(*sort_->menu()); });
    row->addWidget(sort_);
    newStudy_ = smallButton(QStringLiteral("corvane.myStudies.newStudy"), QStringLiteral("Nouvelle étude"),
                            QStringLiteral("plus"), this);
    connect(newStudy_, &QPushButton::clicked, this, [this] { actions_.requestNewStudy(); });
    row->addWidget(newStudy_);
    import_ = menuButton(QStringLiteral("corvane.myStudies.import"), QStringLiteral("Importer"),
                         QStringLiteral("square.and.arrow.down"), this);
    connect(import_->menu(), &QMenu::aboutToShow, this, [this] { fillImportMenu(*import_->menu()); });
    row->addWidget(import_);

    // A widget rather than a bare layout, so that one setVisible call hides the whole second line.
    // Adding a button to its layout also makes the button its child, whatever parent it was
    // created with.
    selectionRow_ = new QWidget(this);
    selectionRow_->setObjectName(QStringLiteral("corvane.myStudies.selectionRow"));
    auto* second = new QHBoxLayout(selectionRow_);
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(10);
    lines->addWidget(selectionRow_);
    open_ = smallButton(QStringLiteral("corvane.myStudies.open"), QStringLiteral("Ouvrir"),
                        QStringLiteral("arrow.right.circle.fill"), this);
    open_->setDefault(true);
    connect(open_, &QPushButton::clicked, this, [this] { actions_.openSelectedStudy(); });
    second->addWidget(open_);

    // The divider separates "Ouvrir" from the bar for the whole selection and therefore shows and
    // hides together with that button.
    barDivider_ = shortDivider(this);
    second->addWidget(barDivider_);
    selectionBar_ = new QWidget(this);
    selectionBar_->setObjectName(QStringLiteral("corvane.myStudies.selectionBar"));
    auto* bar = new QHBoxLayout(selectionBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(8);
    selectionCount_ = new QLabel(selectionBar_);
    selectionCount_->setObjectName(QStringLiteral("corvane.myStudies.selectionCount"));
    selectionCount_->setFont(Typography::medium11());
    bar->addWidget(selectionCount_);
    move_ = menuButton(QStringLiteral("corvane.myStudies.move"), QStringLiteral("Déplacer"),
                       QStringLiteral("folder"), selectionBar_);
    connect(move_->menu(), &QMenu::aboutToShow, this, [this] { fillMoveMenu(*move_->menu()); });
    bar->addWidget(move_);
    export_ = smallButton(QStringLiteral("corvane.myStudies.export"), QStringLiteral("Exporter"),
                          QStringLiteral("square.and.arrow.up"), selectionBar_);
    connect(export_, &QPushButton::clicked, this, [this] { actions_.exportSelectedStudies(); });
    bar->addWidget(export_);
    delete_ = smallButton(QStringLiteral("corvane.myStudies.delete"), QStringLiteral("Supprimer"),
                          QStringLiteral("trash"), selectionBar_);
    connect(delete_, &QPushButton::clicked, this, [this] { actions_.confirmDeleteSelectedStudies(); });
    bar->addWidget(delete_);
    deselect_ = new QPushButton(QStringLiteral("Désélectionner"), selectionBar_);
    deselect_->setObjectName(QStringLiteral("corvane.myStudies.deselect"));
    deselect_->setFlat(true);
    deselect_->setAutoDefault(false);
    connect(deselect_, &QPushButton::clicked, this, [this] { model_.clearSelection(); });
    bar->addWidget(deselect_);
    second->addWidget(selectionBar_);
    second->addStretch(1);

    // Scoped to the screen and enabled only while their buttons show, so
    // Return typed with nothing to open stays with the focused field.
    openShortcut_ = new QShortcut(QKeySequence(Qt::Key_Return), shortcutScope);
    openShortcut_->setContext(Qt::WidgetWithChildrenShortcut);
    connect(openShortcut_, &QShortcut::activated, this, [this] {
        // Return ends typing in the search; it opens nothing there.
        if (!search_->hasFocus())
            actions_.openSelectedStudy();
    });
    deselectShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), shortcutScope);
    deselectShortcut_->setContext(Qt::WidgetWithChildrenShortcut);
    connect(deselectShortcut_, &QShortcut::activated, this, [this] { model_.clearSelection(); });

    // Each of these signals can change the title, the filtered count or the clear button. The
    // store's signal is connected to refreshSelection below as well, since a change in the store
    // may also affect what is selected.
    for (auto changed : {&Model::selectedFolderChanged, &Model::searchTextChanged, &Model::sortKeyChanged,
                         &Model::storeChanged})
        connect(&model_, changed, this, &MyStudiesListHeader::refreshPlace);
    connect(&model_, &Model::selectionChanged, this, &MyStudiesListHeader::refreshSelection);
    connect(&model_, &Model::storeChanged, this, &MyStudiesListHeader::refreshSelection);
    // These calls give the header its first state before any signal has arrived. They must stay
    // last: between them they use the labels, buttons and both shortcuts through pointers that are
    // null until created above.
    applyColors();
    refreshPlace();
    refreshSelection();
}

// Creates the search field and ties it to the model in both directions. The fixed width means that
// showing or hiding the clear button resizes only the line edit inside, not the rest of the row.
QWidget* MyStudiesListHeader::makeSearchField() {
    auto* field = new PaletteFill(Palette::surfaceRaised, this, 5);
    field->setObjectName(QStringLiteral("corvane.myStudies.searchRow"));
    field->setFixedWidth(220);
    auto* layout = new QHBoxLayout(field);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    glass_ = new QLabel(field);
    layout->addWidget(glass_);
    search_ = new QLineEdit(field);
    search_->setObjectName(QStringLiteral("corvane.myStudies.search"));
    search_->setPlaceholderText(QStringLiteral("Rechercher…"));
    search_->setFrame(false);
    search_->setFont(Typography::sized(12, QFont::Normal));
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Set before textChanged is connected, so restoring the model's text is not sent back to it as
    // if the user had typed it.
    search_->setText(model_.searchText());
    layout->addWidget(search_, 1);
    clearSearch_ = new QToolButton(field);
    clearSearch_->setObjectName(QStringLiteral("corvane.myStudies.clearSearch"));
    clearSearch_->setAccessibleName(QStringLiteral("Effacer la recherche"));
    clearSearch_->setToolTip(QStringLiteral("Effacer la recherche"));
    clearSearch_->setAutoRaise(true);
    clearSearch_->setFixedSize(24, 24);
    layout->addWidget(clearSearch_);
    // Typing reaches the model on every change of the text, and the filtered count follows through
    // searchTextChanged.
    connect(search_, &QLineEdit::textChanged, &model_, &Model::setSearchText);
    connect(&model_, &Model::searchTextChanged, this, [this] {
        // After typing, both texts already agree and nothing happens. Without this test, setText
        // would move the cursor to the end while the user edits in the middle. It does run when
        // the model changes by itself, for example when the clear button empties the search.
        if (search_->text() != model_.searchText())
            search_->setText(model_.searchText());
    });
    // Clears the model rather than the field. The field then follows through searchTextChanged.
    connect(clearSearch_, &QToolButton::clicked, this, [this] { model_.setSearchText(QString()); });
    return field;
}

void MyStudiesListHeader::refreshPlace() {
    title_->setText(model_.folderTitle());
    // Counts the studies left after filtering, so a search matching 7 of 40 shows "(7)".
    count_->setText(QStringLiteral("(%1)").arg(groupedNumber(model_.filteredStudies().size())));
    clearSearch_->setVisible(!model_.searchText().isEmpty());
}

// Derives both lines' selection state from one number. With 0 selected the second line is hidden
// and both shortcuts are off. With 1, "Ouvrir", the divider and the bar show and both shortcuts
// work. With 3, only the bar shows and only Escape works, because opening needs exactly one study.
void MyStudiesListHeader::refreshSelection() {
    const qsizetype selected = model_.selectedStudyIDs().size();
    selectionRow_->setVisible(selected >= 1);
    open_->setVisible(selected == 1);
    barDivider_->setVisible(selected == 1);
    openShortcut_->setEnabled(selected == 1);
    selectionBar_->setVisible(selected >= 1);
    deselectShortcut_->setEnabled(selected >= 1);
    // The plural s starts at two: "1 sélectionnée", then "2 sélectionnées".
    selectionCount_->setText(groupedNumber(selected) + QStringLiteral(" sélectionnée") +
                             (selected > 1 ? QStringLiteral("s") : QString()));
}

// Clearing first deletes the entries the menu owns from its previous opening, along with their
// connections. Without it, entries would pile up each time the menu opens.
void MyStudiesListHeader::fillSortMenu(QMenu& menu) {
    menu.clear();
    // A stored key that matches no known sort order falls back to the most recent first, so one
    // entry always carries the checkmark.
    const Model::SortKey current = Model::sortKeyFromRaw(model_.sortKey()).value_or(Model::SortKey::recent);
    const std::pair<Model::SortKey, QString> items[] = {
        {Model::SortKey::recent, QStringLiteral("Récemment ajoutées")},
        {Model::SortKey::title, QStringLiteral("Titre")},
        {Model::SortKey::color, QStringLiteral("Couleur")}};
    for (const auto& [key, text] : items) {
        QAction* action = menu.addAction(text);
        connect(action, &QAction::triggered, this, [this, key] { model_.setSortKey(Model::rawValue(key)); });
        if (key == current)
            action->setIcon(SymbolIcons::icon(QStringLiteral("checkmark")));
    }
}

void MyStudiesListHeader::fillImportMenu(QMenu& menu) {
    menu.clear();
    connect(menu.addAction(SymbolIcons::icon(QStringLiteral("globe")), QStringLiteral("Depuis Lichess…")),
            &QAction::triggered, this, [this] { actions_.importFromLichess(); });
    connect(menu.addAction(SymbolIcons::icon(QStringLiteral("doc.badge.plus")),
                           QStringLiteral("Depuis un fichier PGN…")),
            &QAction::triggered, this, [this] { actions_.importFromPGNFile(); });
}

// Offers "Aucun dossier" first, which passes nullopt as the target, then each folder under its
// path. With no folders the menu ends there, without a dangling separator.
void MyStudiesListHeader::fillMoveMenu(QMenu& menu) {
    menu.clear();
    connect(menu.addAction(QStringLiteral("Aucun dossier")), &QAction::triggered, this,
            [this] { model_.moveSelectedStudies(std::nullopt); });
    if (model_.store().studyFolders().isEmpty())
        return;
    menu.addSeparator();
    // The lambda keeps its own copy of the id, since the list of choices is gone by the time an
    // entry is clicked.
    for (const auto& [id, path] : model_.folderChoices())
        connect(menu.addAction(path), &QAction::triggered, this,
                [this, id] { model_.moveSelectedStudies(id); });
}

// The base class handles the event first. The follower then receives it together with the repaint
// it may need to run.
void MyStudiesListHeader::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    follower_.follow(event, [this] { applyColors(); });
}

// Resolves each palette colour against this widget and applies it again. The icons are pixmaps
// drawn in one fixed colour and for one pixel ratio, so they cannot adapt by themselves and have
// to be redrawn here.
void MyStudiesListHeader::applyColors() {
    setTextColor(title_, Palette::textTitle.resolve(this));
    setTextColor(count_, Palette::textTertiary.resolve(this));
    setTextColor(selectionCount_, Palette::accent.resolve(this));
    setTextColor(delete_, Palette::danger.resolve(this));
    setTextColor(search_, Palette::textTitle.resolve(this));
    // The rounded field behind it is the field's ground.
    QPalette clear = search_->palette();
    // The palette is copied after the text colour was set, so only the background role changes and
    // the rest is kept.
    clear.setColor(QPalette::Base, Qt::transparent);
    search_->setPalette(clear);
    const QColor secondary = Palette::textTertiary.resolve(this);
    // Symbols drawn in the text's colour, so they read on either ground.
    const QColor body = Palette::textPrimary.resolve(this);
    const std::pair<QAbstractButton*, const char*> symbols[] = {
        {sort_, "arrow.up.arrow.down"},     {newStudy_, "plus"}, {import_, "square.and.arrow.down"},
        {open_, "arrow.right.circle.fill"}, {move_, "folder"},   {export_, "square.and.arrow.up"}};
    for (const auto& [button, symbol] : symbols)
        button->setIcon(
            QIcon(SymbolIcons::pixmap(QString::fromLatin1(symbol), 14, body, devicePixelRatioF())));
    // The trash icon stays out of the table above because it takes the danger colour, matching its
    // button's text.
    delete_->setIcon(QIcon(SymbolIcons::pixmap(QStringLiteral("trash"), 14, Palette::danger.resolve(this),
                                               devicePixelRatioF())));
    glass_->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("magnifyingglass"), 11, secondary, devicePixelRatioF()));
    clearSearch_->setIcon(
        QIcon(SymbolIcons::pixmap(QStringLiteral("xmark.circle.fill"), 14, secondary, devicePixelRatioF())));
}

} // namespace corvane
