/*
 * Lays out the row of controls above the board and folds it to the width at hand, moving what no
 * longer fits into an overflow menu. Each row member is an item with a mask of densities; shown()
 * adds conditions of state, idealWidth() sums what would show, densityFor() picks the roomiest
 * density that fits and applyDensity() carries it out. The constructor builds what the session
 * alone allows, and setServices() later fills the slots that need more, and may be called again.
 * Panel and flip buttons only write to the session, whose signals redraw the panel toggles. The
 * toolbar may outlast its session, so handlers test the guarded pointer first.
 */
#include "app/gamewindow/GameDetailToolbar.h"

#include "app/board/PositionBuilderSheet.h"
#include "app/gamewindow/BoardDisplayToggles.h"
#include "app/gamewindow/GameDetailToolbarAnalysis.h"
#include "app/gamewindow/OpeningIndicator.h"
#include "app/gamewindow/PreviewSourceMenu.h"
#include "app/look/AppTooltip.h"
#include "app/look/MenuToolButton.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/state/AppState.h"
#include "app/state/TrainingLaunchers.h"
#include "core/session/GameSession.h"
#include "core/shortcuts/ShortcutEntry.h"
#include "core/shortcuts/ShortcutsStore.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>

namespace corvane {

namespace {

// Masks with one bit per density, lowest bit for full, then reduced, then compact.
constexpr int allDensities = 0b111;
constexpr int inlineDensities = 0b001; // full only
constexpr int foldedDensities = 0b110; // reduced and compact
constexpr int roomyDensities = 0b011;  // full and reduced

int bit(ToolbarDensity density) {
    // Depends on the order of the enum. Reduced is 1, giving 0b010: that bit is in the folded mask
    // 0b110 and the roomy mask 0b011, but not in the inline mask 0b001. Reordering the densities
    // would change what every mask means.
    return 1 << int(density);
}

// The menu row's keys in the Linux form, for a tooltip.
QString menuKeys(const char* id) {
    // An id without a menu entry gives an empty string, which withKeys() takes as having no keys
    // to show.
    const ShortcutEntry* entry = ShortcutEntry::menuEntry(QString::fromLatin1(id));
    return entry ? entry->displayString() : QString();
}

// Puts the keys in parentheses after the text, or returns the text alone, so an action without
// keys gets no empty brackets.
QString withKeys(const QString& text, const char* menuID) {
    const QString keys = menuKeys(menuID);
    return keys.isEmpty() ? text : text + QStringLiteral(" (") + keys + QLatin1Char(')');
}

const QString hubTooltip = QStringLiteral("Fermer la partie et revenir à l'accueil");
const QString trainingTooltip = QStringLiteral("S'entraîner sur cette étude — révision sur l'échiquier");
const QString positionTooltip =
    QStringLiteral("Configurer la position — éditer la position courante et démarrer depuis là");

// The logo button when the application's own is not at hand (tests, tools).
class PlainHubButton : public QToolButton {
  public:
    explicit PlainHubButton(QWidget* parent) : QToolButton(parent) {
        setObjectName(QStringLiteral("corvane.hub"));
        setAutoRaise(true);
        // Like the row's other buttons it takes no keyboard focus, so a click does not pull the
        // keys away from the board.
        setFocusPolicy(Qt::NoFocus);
        setIcon(QIcon(QStringLiteral(":/symbols/CorvaneLogo.svg")));
        setIconSize(QSize(18, 18));
        setFixedSize(24, 24);
    }
};

} // namespace

// The order of construction matters. Filling a slot runs applyDensity(), which walks all the items
// and touches the training, snapshots and position buttons, so the buttons, the slots and the
// whole row have to exist before the first setSlotWidget().
GameDetailToolbar::GameDetailToolbar(GameSession& session, std::function<void()> onReturnToHub,
                                     QWidget* parent)
    : QWidget(parent), session_(session), alive_(&session), onReturnToHub_(std::move(onReturnToHub)) {
    setObjectName(QStringLiteral("corvane.game.toolbar"));
    // The width hint is ignored: the toolbar takes the width its column has and adapts its density
    // to it, instead of pushing the column wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row_->setSpacing(spacing);
    // The layout must not impose a minimum size taken from its visible widgets, or the toolbar
    // could not get narrow enough to fold.
    row_->setSizeConstraint(QLayout::SetNoConstraint);

    hubButton_ = new PlainHubButton(this);
    connect(hubButton_, &QAbstractButton::clicked, this, [this] {
        // The callback is optional, and calling an empty std::function throws.
        if (onReturnToHub_)
            onReturnToHub_();
    });

    trainingButton_ = new QToolButton(this);
    trainingButton_->setObjectName(QStringLiteral("corvane.toolbar.training"));
    trainingButton_->setText(QStringLiteral("S'entraîner"));
    trainingButton_->setIcon(SymbolIcons::icon(QStringLiteral("graduationcap.fill")));
    trainingButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    trainingButton_->setFocusPolicy(Qt::NoFocus);
    // The one prominent control of the row: the accent's fill, white text.
    trainingButton_->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; color: white; border: none; border-radius: 5px; "
                       "padding: 3px 8px; } QToolButton:disabled { color: rgba(255,255,255,150); }")
            .arg(Palette::accent.resolve(this).name()));
    connect(trainingButton_, &QToolButton::clicked, this, [this] {
        // Without the application state there is no training to launch; refreshStudyButtons() also
        // keeps the button disabled then.
        if (services_.appState)
            TrainingLaunchers::trainOnFocusedStudy(*services_.appState);
    });

    snapshotsButton_ = makeIconButton("corvane.toolbar.snapshots", "clock.arrow.circlepath",
                                      withKeys(QStringLiteral("Instantanés de l'étude"), "studySnapshots"));
    connect(snapshotsButton_, &QToolButton::clicked, this, [this] {
        if (services_.appState)
            services_.appState->showFocusedStudySnapshots();
    });
    positionButton_ =
        makeIconButton("corvane.toolbar.positionSetup", "square.grid.3x3.fill", positionTooltip);
    connect(positionButton_, &QToolButton::clicked, this, &GameDetailToolbar::presentPositionBuilder);
    flipButton_ = makeIconButton("corvane.toolbar.flip", "arrow.up.arrow.down",
                                 withKeys(QStringLiteral("Retourner l'échiquier"), "flipBoard"));
    connect(flipButton_, &QToolButton::clicked, this, &GameDetailToolbar::toggleFlip);
    // A button made beforehand is passed in, so it keeps its own class while getting the same
    // name, icon and tooltip treatment as the others.
    overflowButton_ =
        makeIconButton("corvane.toolbar.overflow", "ellipsis",
                       QStringLiteral("Les réglages d'affichage que la barre n'a plus la place de montrer"),
                       new MenuToolButton(this));
    auto* overflowMenu = new QMenu(overflowButton_);
    overflowMenu->setObjectName(QStringLiteral("corvane.toolbar.overflowMenu"));
    // Filled at each opening, because the entries depend on the density, the settings and the
    // document at that moment.
    connect(overflowMenu, &QMenu::aboutToShow, this, [this, overflowMenu] {
        overflowMenu->clear();
        fillOverflowMenu(*overflowMenu);
    });
    overflowButton_->setMenu(overflowMenu);

    // The slots hold places in the row for controls that arrive later or get replaced, so the
    // order of the row never depends on when that happens. An empty one stays hidden.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        auto* holder = new QWidget(this);
        holder->setObjectName(QStringLiteral("corvane.toolbar.slot%1").arg(i));
        auto* l = new QHBoxLayout(holder);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(spacing);
        holder->hide();
        slots_[i] = holder;
    }
    // Kept in a member, unlike the other dividers, because shown() ties it to the display toggles.
    displayDivider_ = makeDivider();
    // Registers a widget in the layout and in the list the density logic walks; one added to the
    // layout alone would never fold. A negative fixed width means that the widget is measured.
    auto add = [this](QWidget* widget, int densities, int fixedWidth = -1) {
        row_->addWidget(widget, 0, Qt::AlignVCenter);
        items_.push_back({widget, densities, fixedWidth});
    };
    // The hub button has to stay the first item: setServices() replaces the front entry when it
    // swaps the button.
    add(hubButton_, allDensities);
    add(trainingButton_, roomyDensities);
    add(snapshotsButton_, roomyDensities);
    add(positionButton_, roomyDensities);
    add(makeDivider(), allDensities);
    add(slots_[int(Slot::analysis)], allDensities);
    add(makeDivider(), allDensities);
    add(slots_[int(Slot::previewMenu)], allDensities);
    // The two equal stretches share the spare room on either side of the opening indicator. They
    // are not items, so they add nothing to the ideal width.
    row_->addStretch(1);
    // Counted at a constant width, so the row does not fold or unfold as the indicator's content
    // changes from move to move.
    add(slots_[int(Slot::openingIndicator)], allDensities, openingIndicatorWidth);
    row_->addStretch(1);
    add(slots_[int(Slot::displayToggles)], inlineDensities);
    add(displayDivider_, inlineDensities);
    add(slots_[int(Slot::soundSwitch)], inlineDensities);
    add(flipButton_, inlineDensities);
    add(slots_[int(Slot::explorerToggle)], inlineDensities);
    // The folded mask is the complement of the inline one, so this button appears exactly when the
    // inline controls leave the row.
    add(overflowButton_, foldedDensities);
    add(slots_[int(Slot::inspectorToggle)], allDensities);

    analysisButton_ = new AnalysisButton(session);
    setSlotWidget(Slot::analysis, analysisButton_);
    // The button gets a function rather than a ready context, because the services arrive after
    // construction and can be replaced. Each call reads them as they are then; without an
    // application state the context carries little more than the session.
    previewButton_ = new PreviewSourceButton([this] {
        PreviewSourceMenu::Context context{.session = alive_};
        if (AppState* state = services_.appState) {
            context.studies = &state->studiesStore();
            context.library = &state->gameLibrary();
            context.hasBook = state->services().openingBook != nullptr;
            context.settings = &state->settings();
        }
        return context;
    });
    setSlotWidget(Slot::previewMenu, previewButton_);
    connect(&session.gameVM(), &GameViewModel::ghostStateChanged, this,
            &GameDetailToolbar::refreshPreviewTitle);
    // Comes from applyDensity(), and only when the density really changed. The labels are there at
    // full and reduced and shorten at compact.
    connect(this, &GameDetailToolbar::densityChanged, this, [this] {
        const bool roomy = density_ != ToolbarDensity::compact;
        if (analysisButton_)
            analysisButton_->setLibelle(roomy);
        if (previewButton_)
            previewButton_->setShowTitle(roomy);
    });

    explorerToggle_ = new TintedToolButton("corvane.toolbar.explorer");
    connect(explorerToggle_, &QToolButton::clicked, this, &GameDetailToolbar::toggleExplorer);
    setSlotWidget(Slot::explorerToggle, explorerToggle_);
    inspectorToggle_ = new TintedToolButton("corvane.toolbar.inspector");
    // Only the session is changed here; its signal then recolours the button, as it does when the
    // panel is toggled from elsewhere.
    connect(inspectorToggle_, &QToolButton::clicked, this, [this] {
        if (alive_)
            alive_->setShowInspector(!alive_->showInspector());
    });
    setSlotWidget(Slot::inspectorToggle, inspectorToggle_);
    connect(&session, &GameSession::explorerCollapsedChanged, this, &GameDetailToolbar::refreshPanelToggles);
    connect(&session, &GameSession::showInspectorChanged, this, &GameDetailToolbar::refreshPanelToggles);
    refreshPanelToggles();

    GameDocument& doc = session.document();
    // Whether the document counts as a study is asked again after each of these changes, since the
    // training and snapshots buttons depend on it.
    for (auto signal :
         {&GameDocument::fileURLChanged, &GameDocument::tagsChanged, &GameDocument::rootChanged})
        connect(&doc, signal, this, &GameDetailToolbar::refreshStudyButtons);
    // Gives every item its first visibility. The real density is picked by the first resize.
    applyDensity(ToolbarDensity::full);
    // No shortcut store is known yet, so this starts from the default binding; setServices() runs
    // it again.
    rebuildPreviewShortcut();
}

QToolButton* GameDetailToolbar::makeIconButton(const char* objectName, const char* symbol,
                                               const QString& tooltip, QToolButton* button) {
    if (!button)
        button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setIcon(SymbolIcons::icon(QString::fromLatin1(symbol)));
    button->setIconSize(QSize(16, 16));
    button->setFocusPolicy(Qt::NoFocus);
    // The text is also kept on the button so that setServices() can hand it out again once the
    // tooltip service is known.
    button->setProperty("corvaneTooltip", tooltip);
    giveTooltip(button, tooltip);
    return button;
}

QWidget* GameDetailToolbar::makeDivider() {
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("corvane.toolbar.divider"));
    auto* l = new QHBoxLayout(holder);
    l->setContentsMargins(2, 0, 2, 0);
    auto* rule = new QFrame(holder);
    rule->setFrameShape(QFrame::VLine);
    rule->setFrameShadow(QFrame::Plain);
    // With the margins of 2 on each side a divider measures 2 + 1 + 2 = 5 pixels wide, which
    // idealWidth() counts like any other item.
    rule->setFixedSize(1, 16);
    // A plain line frame is drawn in the window text colour, so the border colour goes in through
    // that role.
    QPalette pal = rule->palette();
    pal.setColor(QPalette::WindowText, Palette::border.resolve(this));
    rule->setPalette(pal);
    l->addWidget(rule);
    return holder;
}

void GameDetailToolbar::giveTooltip(QWidget* widget, const QString& text) {
    // The qualified name is needed: inside the class the member hides the free function, and the
    // call would look no further.
    corvane::giveTooltip(services_.tooltips, widget, text);
}

// Can be called more than once. Connections, hub button, slot contents, watcher and shortcut of
// the previous services are dropped or replaced, and the density is applied last, when the slots
// have their new contents.
void GameDetailToolbar::setServices(Services services) {
    // Without this a second call would leave the old stores connected and run each refresh twice
    // for a store that stayed the same.
    for (const auto& c : serviceConnections_)
        disconnect(c);
    serviceConnections_.clear();
    services_ = std::move(services);
    if (services_.makeHubButton) {
        QAbstractButton* hub = services_.makeHubButton(
            [self = QPointer<GameDetailToolbar>(this)] {
                if (self && self->onReturnToHub_)
                    self->onReturnToHub_();
            },
            hubTooltip, this);
        // The factory may return nothing, and the button already in the row then stays.
        if (hub) {
            // replaceWidget() hands back the layout item of the old widget, which the caller has
            // to delete. That item does not own the button, hence the separate deleteLater()
            // below.
            delete row_->replaceWidget(hubButton_, hub);
            // The density logic must forget the old button too, or applyDensity() would go on to
            // use it after its deletion.
            items_.front().widget = hub;
            hubButton_->deleteLater();
            hubButton_ = hub;
        }
    }
    // The tooltips are given again from here on, because those set in the constructor were given
    // before any tooltip service was known.
    giveTooltip(hubButton_, hubTooltip);
    giveTooltip(trainingButton_, trainingTooltip);
    refreshPanelToggles();
    for (QToolButton* button : {snapshotsButton_, positionButton_, flipButton_, overflowButton_})
        giveTooltip(button, button->property("corvaneTooltip").toString());
    if (AppState* state = services_.appState) {
        // The snapshots button depends on which study has the focus and on its being in the store,
        // so both a change of focus and a change of entries count.
        serviceConnections_.push_back(connect(&state->sessionsStore(),
                                              &SessionsStore::focusedSessionIDChanged, this,
                                              &GameDetailToolbar::refreshStudyButtons));
        serviceConnections_.push_back(connect(&state->studiesStore(), &StudiesStore::entriesChanged, this,
                                              &GameDetailToolbar::refreshStudyButtons));
        // Entries are connected a second time here for another target: the first connection serves
        // the study buttons, this one the preview title.
        for (auto signal : {&StudiesStore::entriesChanged, &StudiesStore::studyFoldersChanged})
            serviceConnections_.push_back(
                connect(&state->studiesStore(), signal, this, &GameDetailToolbar::refreshPreviewTitle));
        serviceConnections_.push_back(connect(&state->gameLibrary(), &GameLibrary::foldersChanged, this,
                                              &GameDetailToolbar::refreshPreviewTitle));
    }
    makeServiceControls();
    refreshPreviewTitle();
    if (analysisButton_)
        analysisButton_->setServices(
            {.queue = services_.batchQueue,
             .studyAnalysis = services_.studyAnalysis,
             .studies = services_.appState ? &services_.appState->studiesStore() : nullptr,
             .tooltips = services_.tooltips});
    // The watcher is tied to the document and the services it was built with, so it is rebuilt
    // rather than updated. It needs the study analysis, the evaluation cache and a live session;
    // the studies store may be null.
    delete studyWatcher_;
    if (services_.studyAnalysis && services_.evaluationCache && alive_)
        studyWatcher_ =
            new StudyAnalysisWatcher(alive_->document(), *services_.studyAnalysis,
                                     services_.appState ? &services_.appState->studiesStore() : nullptr,
                                     *services_.evaluationCache, this);
    if (ShortcutsStore* store = services_.shortcuts)
        serviceConnections_.push_back(connect(store, &ShortcutsStore::bindingsChanged, this,
                                              &GameDetailToolbar::rebuildPreviewShortcut));
    rebuildPreviewShortcut();
    // The study buttons and slots may have changed while the density did not, so the visibility is
    // applied again.
    applyDensity(density_);
}

// Null without an application state; callers then leave out the controls that depend on settings.
Settings* GameDetailToolbar::settings() const {
    return services_.appState ? &services_.appState->settings() : nullptr;
}

// Builds new controls each time, as they keep the services they were given. The opening indicator
// needs only the session and takes a possibly null opening database.
void GameDetailToolbar::makeServiceControls() {
    if (!alive_)
        return;
    const ECODatabase* openings = services_.appState ? services_.appState->services().openings : nullptr;
    setSlotWidget(Slot::openingIndicator, new OpeningIndicator(*alive_, openings));
    Settings* store = settings();
    // A null widget empties the slot, and shown() then hides both the slot and the divider beside
    // it.
    setSlotWidget(Slot::displayToggles,
                  store ? new BoardDisplayToggles(*alive_, *store, services_.tooltips) : nullptr);
    setSlotWidget(Slot::soundSwitch, store ? new SoundSwitch(*store, services_.tooltips) : nullptr);
}

PreviewSourceButton* GameDetailToolbar::previewButton() const {
    return previewButton_;
}

TintedToolButton* GameDetailToolbar::explorerToggle() const {
    return explorerToggle_;
}

TintedToolButton* GameDetailToolbar::inspectorToggle() const {
    return inspectorToggle_;
}

void GameDetailToolbar::refreshPreviewTitle() {
    if (previewButton_)
        previewButton_->refresh();
}

// Draws both panel buttons from the session. The session stores whether the explorer is collapsed
// but whether the inspector is shown, hence the negation for the first only.
void GameDetailToolbar::refreshPanelToggles() {
    if (!alive_)
        return;
    const QColor accent = Palette::accent.resolve(this);
    const QColor secondary = Palette::textSecondary.resolve(this);
    if (explorerToggle_) {
        const bool shown = !alive_->explorerCollapsed();
        explorerToggle_->setSymbol(shown ? QStringLiteral("books.vertical.fill")
                                         : QStringLiteral("books.vertical"),
                                   shown ? accent : secondary);
        giveTooltip(explorerToggle_, withKeys(QStringLiteral("Afficher/Masquer l'explorateur d'ouvertures"),
                                              "toggleExplorer"));
    }
    if (inspectorToggle_) {
        inspectorToggle_->setSymbol(QStringLiteral("sidebar.trailing"),
                                    alive_->showInspector() ? accent : secondary);
        giveTooltip(inspectorToggle_,
                    withKeys(QStringLiteral("Afficher/Masquer le panneau d'analyse"), "toggleInspector"));
    }
}

// Serves both the button and the overflow entry. The redraw comes back through the session's
// signal.
void GameDetailToolbar::toggleExplorer() {
    if (alive_)
        alive_->setExplorerCollapsed(!alive_->explorerCollapsed());
}

void GameDetailToolbar::toggleFlip() {
    if (alive_)
        alive_->gameVM().setBoardFlipped(!alive_->gameVM().isBoardFlipped());
}

// Replaces the contents of a slot; null just empties it. The widget passed in becomes a child of
// the slot's holder, which then owns it.
void GameDetailToolbar::setSlotWidget(Slot slot, QWidget* widget) {
    QWidget* holder = slots_[std::size_t(slot)];
    QLayout* l = holder->layout();
    // takeAt() hands over the layout item, which is deleted at once. Its widget goes later, as it
    // may still be handling an event, but it has already left the layout, so slotWidget() and
    // shown() no longer count it.
    while (QLayoutItem* item = l->takeAt(0)) {
        if (QWidget* old = item->widget())
            old->deleteLater();
        delete item;
    }
    if (widget)
        l->addWidget(widget);
    applyDensity(density_);
    // New contents change the ideal widths, so the density is chosen again now instead of at the
    // next resize. A toolbar without a width keeps the density it has.
    if (width() > 0)
        applyDensity(
            densityFor(width(), {idealWidth(ToolbarDensity::full), idealWidth(ToolbarDensity::reduced),
                                 idealWidth(ToolbarDensity::compact)}));
}

AnalysisButton* GameDetailToolbar::analysisButton() const {
    return analysisButton_;
}

StudyAnalysisWatcher* GameDetailToolbar::studyAnalysisWatcher() const {
    return studyWatcher_;
}

// Asks the layout rather than the holder's children, which may still include a replaced widget
// awaiting deletion.
QWidget* GameDetailToolbar::slotWidget(Slot slot) const {
    QLayout* l = slots_[std::size_t(slot)]->layout();
    return l->count() > 0 ? l->itemAt(0)->widget() : nullptr;
}

// Follows the order of the row and includes hidden widgets, but not the stretches.
std::vector<QWidget*> GameDetailToolbar::rowWidgets() const {
    std::vector<QWidget*> out;
    for (const Item& item : items_)
        out.push_back(item.widget);
    return out;
}

// Decides visibility from the density mask first, then from the state. It does not look at whether
// the widget is visible now, so idealWidth() can ask about a density that is not in force.
bool GameDetailToolbar::shown(const Item& item, ToolbarDensity density) const {
    if (!(item.densities & bit(density)))
        return false;
    if (item.widget == trainingButton_ || item.widget == snapshotsButton_)
        return alive_ && alive_->document().isStudy();
    // With no display toggles the divider would separate nothing.
    if (item.widget == displayDivider_)
        return slotWidget(Slot::displayToggles) != nullptr;
    // An empty slot would still cost a spacing in the row, so it counts as absent.
    for (QWidget* holder : slots_)
        if (item.widget == holder)
            return holder->layout()->count() > 0;
    return true;
}

int GameDetailToolbar::widthAt(QWidget* widget, ToolbarDensity density) const {
    // The buttons whose labels shorten at compact count as they would be there.
    const bool roomy = density != ToolbarDensity::compact;
    // Measures the button as it would be at the density asked about. At compact its present hint
    // is the short one, and using that would make the wider densities look narrower than they are.
    // The slot is checked too, in case it holds another widget.
    if (widget == slots_[int(Slot::analysis)] && analysisButton_ &&
        slotWidget(Slot::analysis) == analysisButton_)
        return analysisButton_->sizeHintFor(roomy).width();
    if (widget == slots_[int(Slot::previewMenu)] && previewButton_ &&
        slotWidget(Slot::previewMenu) == previewButton_)
        return previewButton_->sizeHintFor(roomy).width();
    return widget->sizeHint().width();
}

// Adds the padding, the widths of the items that would show and one spacing between neighbours.
// Three items of 24, 5 and 100 give 129, plus two spacings and both side paddings.
int GameDetailToolbar::idealWidth(ToolbarDensity density) const {
    int width = 2 * horizontalPadding;
    int count = 0;
    for (const Item& item : items_) {
        if (!shown(item, density))
            continue;
        width += item.fixedWidth >= 0 ? item.fixedWidth : widthAt(item.widget, density);
        ++count;
    }
    // With no item shown the count of gaps would be -1; the limit at zero keeps it from shrinking
    // the padding.
    return width + spacing * std::max(0, count - 1);
}

// Takes the first density whose width fits, an exact fit included. With ideal widths of 900, 700
// and 400, a width of 750 gives reduced; 300 gives compact, the last resort even though 400 does
// not fit. The array is indexed by the enum's value.
ToolbarDensity GameDetailToolbar::densityFor(int available, const std::array<int, 3>& idealWidths) {
    for (ToolbarDensity d : {ToolbarDensity::full, ToolbarDensity::reduced})
        if (idealWidths[std::size_t(d)] <= available)
            return d;
    return ToolbarDensity::compact;
}

void GameDetailToolbar::applyDensity(ToolbarDensity density) {
    const bool changed = density != density_;
    // Stored before the calls below, since refreshStudyButtons() and the listeners of the signal
    // read it.
    density_ = density;
    // Runs even when the density is unchanged, because a slot may have been filled or the document
    // may have become a study.
    for (const Item& item : items_)
        item.widget->setVisible(shown(item, density));
    refreshStudyButtons();
    if (changed)
        emit densityChanged();
}

// Repeats the visibility rule of shown() for the two study buttons, so that a change of the
// document takes effect without a change of density. Snapshots also need the focused study to be
// in the store, and the position button needs a registered presenter.
void GameDetailToolbar::refreshStudyButtons() {
    const bool study = alive_ && alive_->document().isStudy();
    for (QWidget* button : {static_cast<QWidget*>(trainingButton_), static_cast<QWidget*>(snapshotsButton_)})
        button->setVisible(study && density_ != ToolbarDensity::compact);
    snapshotsButton_->setEnabled(services_.appState && services_.appState->focusedStudyIsInStore());
    trainingButton_->setEnabled(bool(services_.appState));
    positionButton_->setEnabled(PositionBuilderSheet::presenter().installed());
}

void GameDetailToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // All three widths are computed anew at each resize, because they depend on the slots'
    // contents and on the document.
    applyDensity(densityFor(width(), {idealWidth(ToolbarDensity::full), idealWidth(ToolbarDensity::reduced),
                                      idealWidth(ToolbarDensity::compact)}));
}

void GameDetailToolbar::paintEvent(QPaintEvent*) {
    // The colour is resolved at each paint, so the background follows the palette without a
    // refresh of its own.
    QPainter(this).fillRect(rect(), Palette::surface.resolve(this));
}

void GameDetailToolbar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The panel toggles carry colours resolved earlier and have to be drawn again.
    palette_.follow(event, [this] { refreshPanelToggles(); });
}

// Asks for the full row. The height takes the tallest of all items, hidden ones included, so the
// bar keeps its height while it folds: a tallest item of 24 gives 24 plus both vertical paddings.
QSize GameDetailToolbar::sizeHint() const {
    int height = 0;
    for (const Item& item : items_)
        height = std::max(height, item.widget->sizeHint().height());
    return QSize(idealWidth(ToolbarDensity::full), height + 2 * verticalPadding);
}

QSize GameDetailToolbar::minimumSizeHint() const {
    // Any width: the row folds what does not fit.
    return QSize(0, sizeHint().height());
}

// An empty or unknown key gives an empty sequence, which rebuildPreviewShortcut() takes as no
// shortcut at all.
QKeySequence GameDetailToolbar::keySequence(const ShortcutBinding& binding) {
    if (binding.key.isEmpty())
        return {};
    const Qt::Key key = ShortcutBinding::qtKey(binding.key);
    if (key == Qt::Key_unknown)
        return {};
    return QKeySequence(QKeyCombination(binding.modifiers(), key));
}

// The store's binding wins, then the default one, then an empty binding. The count is checked
// first because at() needs the action to be present.
ShortcutBinding GameDetailToolbar::toggleGhostBinding() const {
    return services_.shortcuts ? services_.shortcuts->effectiveBinding(ShortcutAction::toggleGhost)
           : ShortcutsStore::defaultBindings().count(ShortcutAction::toggleGhost)
               ? ShortcutsStore::defaultBindings().at(ShortcutAction::toggleGhost)
               : ShortcutBinding();
}

void GameDetailToolbar::rebuildPreviewShortcut() {
    // The old shortcut goes before the new one exists: Qt treats two active shortcuts on the same
    // keys as ambiguous and triggers neither normally. The pointer is cleared because the function
    // may return without making another.
    delete previewShortcut_;
    previewShortcut_ = nullptr;
    const ShortcutBinding binding = toggleGhostBinding();
    // Done before the early return, so the tooltip also follows a binding that has become empty.
    if (previewButton_)
        previewButton_->setTooltips(services_.tooltips, binding);
    const QKeySequence sequence = keySequence(binding);
    if (sequence.isEmpty())
        return;
    // With Qt's default context the shortcut works while the toolbar's window is active, wherever
    // the focus is within it.
    previewShortcut_ = new QShortcut(sequence, this);
    previewShortcut_->setObjectName(QStringLiteral("corvane.toolbar.previewShortcut"));
    connect(previewShortcut_, &QShortcut::activated, this, [this] {
        if (alive_)
            alive_->gameVM().toggleGhostStep({});
    });
}

void GameDetailToolbar::presentPositionBuilder() {
    const auto present = PositionBuilderSheet::presenter().get();
    // The presenter is registered elsewhere and may be absent, and the sheet needs a position to
    // start from.
    if (!present || !alive_)
        return;
    PositionBuilderRequest request;
    request.start = alive_->document().currentPosition();
    request.parent = window();
    // The callbacks copy what they need and do not capture the toolbar, so they still work if it
    // goes while the sheet is open.
    request.onApply = [state = services_.appState](const chess::Position& position) {
        if (state)
            state->openCustomPosition(position);
    };
    // Without a position search the callback stays unset. The position travels to the search as
    // FEN text.
    if (services_.openPositionSearch)
        request.onSearch = [open = services_.openPositionSearch](const chess::Position& position) {
            open(QString::fromStdString(position.fen()));
        };
    request.searchButtonTitle = QStringLiteral("Rechercher cette position");
    present(request);
}

ToolbarMenuItems GameDetailToolbar::overflowItems() {
    using Item = ToolbarMenuItem;
    ToolbarMenuItems items;
    // At full density everything is in the row and the overflow button is hidden, so there is
    // nothing to list.
    if (density_ == ToolbarDensity::full || !alive_)
        return items;
    GameViewModel& vm = alive_->gameVM();
    const QPointer<GameDetailToolbar> self(this);
    // Wraps a member function into a callback that does nothing once the toolbar is gone, since a
    // menu entry may outlive it.
    const auto run = [self](void (GameDetailToolbar::*action)()) {
        return [self, action] {
            if (self)
                (self.data()->*action)();
        };
    };
    // The same condition fills the display slots, so the menu lists these entries only when the
    // row has controls for them.
    if (Settings* store = settings()) {
        items.push_back(Item::submenu(QStringLiteral("Flèches"),
                                      BoardDisplay::arrowModeSymbol(vm.arrowMode()),
                                      BoardDisplay::arrowModeItems(vm, *store)));
        items.push_back(Item::item(QStringLiteral("Badges de classification"),
                                   vm.showClassificationBadges() ? QStringLiteral("checkmark")
                                                                 : QStringLiteral("tag.fill"),
                                   [vm = QPointer<GameViewModel>(&vm)] {
                                       if (vm)
                                           BoardDisplay::toggleBadges(*vm);
                                   }));
        items.push_back(BoardDisplay::arrowPlaysLineItem(*store));
        items.push_back(Item::divider());
        items.push_back(Item::item(QStringLiteral("Son"),
                                   BoardDisplay::soundEnabled(*store) ? QStringLiteral("checkmark")
                                                                      : QStringLiteral("speaker.wave.2.fill"),
                                   [store = QPointer<Settings>(store)] {
                                       if (store)
                                           BoardDisplay::toggleSound(*store);
                                   }));
    }
    items.push_back(Item::item(QStringLiteral("Retourner l'échiquier"), QStringLiteral("arrow.up.arrow.down"),
                               run(&GameDetailToolbar::toggleFlip)));
    // A shown explorer gets the checkmark, a collapsed one its own symbol; the label stays the
    // same.
    items.push_back(Item::item(QStringLiteral("Explorateur d'ouvertures"),
                               alive_->explorerCollapsed() ? QStringLiteral("books.vertical.fill")
                                                           : QStringLiteral("checkmark"),
                               run(&GameDetailToolbar::toggleExplorer)));
    // At reduced the position, training and snapshots buttons are still in the row, so listing
    // them would show them twice. The inspector toggle is in the row at every density and needs no
    // entry.
    if (density_ != ToolbarDensity::compact)
        return items;
    items.push_back(Item::divider());
    // The entry copies the enabled state of the hidden button, which refreshStudyButtons() keeps
    // up to date.
    items.push_back(
        Item::item(QStringLiteral("Configurer la position"), QStringLiteral("square.grid.3x3.fill"),
                   run(&GameDetailToolbar::presentPositionBuilder), positionButton_->isEnabled()));
    if (alive_->document().isStudy()) {
        items.push_back(Item::item(
            QStringLiteral("S'entraîner"), QStringLiteral("graduationcap.fill"),
            [button = QPointer<QToolButton>(trainingButton_)] {
                // click() works on a hidden button and does nothing on a disabled one, so the
                // entry shares the button's handler and its conditions.
                if (button)
                    button->click();
            },
            trainingButton_->isEnabled()));
        items.push_back(Item::item(
            QStringLiteral("Instantanés de l'étude"), QStringLiteral("clock.arrow.circlepath"),
            [button = QPointer<QToolButton>(snapshotsButton_)] {
                if (button)
                    button->click();
            },
            services_.appState && services_.appState->focusedStudyIsInStore()));
    }
    return items;
}

void GameDetailToolbar::fillOverflowMenu(QMenu& menu) {
    // The entries are worked out at this call, so a change made while the menu is open shows at
    // its next opening.
    renderToolbarMenu(menu, overflowItems());
}

} // namespace corvane
