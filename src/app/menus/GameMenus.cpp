/*
 * Fills the menus of one window's bar and keeps their titles, check marks and enabled states in
 * step with the focused game, the settings and the navigator. The constructor builds each menu
 * once, connects the change signals, then calls followFocusedSession, which moves the document
 * connections to the focused session and ends in refresh. Items are found again by object name, so
 * a name given while building must match the one looked up later. Undo and redo act on the game of
 * this window, the other game items on the focused session. Handlers fetch their session when
 * triggered, so no item holds on to a game.
 */
#include "app/menus/GameMenus.h"
#include "app/menus/MenuBar.h"
#include "app/menus/SupportDiagnostics.h"

#include "app/about/AboutWindow.h"
#include "app/about/UpdaterManager.h"
#include "app/board/BoardTheme.h"
#include "app/browser/AllGamesBrowserView.h"
#include "app/gamewindow/GameDetailView.h"
#include "app/look/MovesTextScale.h"
#include "app/state/AppState.h"
#include "app/state/TrainingLaunchers.h"
#include "app/windows/AppNavigator.h"
#include "core/model/NAG.h"
#include "core/pgn/PGNExporter.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutEntry.h"
#include "core/shortcuts/ShortcutsStore.h"
#include "core/util/ToastSink.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QSysInfo>
#include <QUrlQuery>

#include <array>
#include <cmath>

namespace corvane {

namespace {

struct TextScaleOption {
    const char* label;
    double scale;
};
// Kept in rising order, because steppedTextScale moves by index and treats the next entry as the
// next larger size. The index also ends the item's object name, "textScale.0" to "textScale.2",
// which refresh builds again from the same array.
constexpr std::array<TextScaleOption, 3> textScaleOptions = {
    {{"Normal", 1.0}, {"Grand", 1.15}, {"Très grand", 1.3}}};

#ifndef CORVANE_SITE
// Used when the build defines no other site. A replacement has to be a plain string literal too,
// since contactURL puts it inside QStringLiteral.
#define CORVANE_SITE "https://corvane.fr"
#endif

QKeySequence sequence(Qt::KeyboardModifiers modifiers, Qt::Key key) {
    return QKeySequence(QKeyCombination(modifiers, key));
}

// Shortcuts of the catalogue entry with this id. An unknown id gives an empty list, which addItem
// takes as "no shortcut" rather than as an error, so a mistyped id leaves the item without its key
// and without any message.
QList<QKeySequence> catalogueKeys(const char* id) {
    const ShortcutEntry* entry = ShortcutEntry::menuEntry(QString::fromLatin1(id));
    if (!entry)
        return {};
    // The entry's own key goes first: Qt shows the first shortcut of the list beside the menu
    // item, and the ones added below work without being displayed.
    QList<QKeySequence> keys{sequence(entry->modifiers, entry->qtKey())};
    // "?" is typed with Shift, which the key event then carries.
    if (entry->key == QLatin1String("?"))
        keys << sequence(entry->modifiers | Qt::ShiftModifier, entry->qtKey());
    // The key that erases backwards, and on a PC keyboard the one that erases forwards too.
    if (entry->key == QLatin1String("delete"))
        keys << sequence(entry->modifiers, Qt::Key_Delete);
    return keys;
}

// Adds an item at the end of the menu and wires it up. The object name is what GameMenus::action
// searches for, so it has to be unique within the bar. The menu is the context of the connection,
// which therefore ends when the menu is destroyed. An empty effect leaves the item disabled.
QAction* addItem(QMenu* menu, const QString& title, const QString& name, std::function<void()> effect,
                 const QList<QKeySequence>& keys = {}) {
    QAction* item = menu->addAction(title);
    item->setObjectName(name);
    if (!keys.isEmpty()) {
        item->setShortcuts(keys);
        // Each window has its own bar: the shortcut belongs to that window only.
        item->setShortcutContext(Qt::WindowShortcut);
    }
    if (effect)
        QObject::connect(item, &QAction::triggered, menu, std::move(effect));
    else
        item->setEnabled(false); // its target is not built yet
    return item;
}

QString nagLabel(NAG nag) {
    switch (nag) {
    case NAG::good:
        return QStringLiteral("Bon coup (!)");
    case NAG::mistake:
        return QStringLiteral("Erreur (?)");
    case NAG::brilliant:
        return QStringLiteral("Brillant (!!)");
    case NAG::blunder:
        // The backslash splits the two question marks: followed by a closing parenthesis they form
        // a trigraph, which a compiler that still honours trigraphs turns into a closing bracket.
        return QStringLiteral("Gaffe (?\?)");
    case NAG::interesting:
        return QStringLiteral("Intéressant (!?)");
    case NAG::dubious:
        return QStringLiteral("Douteux (?!)");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // that checks enum switches can point out a newly added NAG without a label.
    return {};
}

// Full object name of an item from its short id. The top-level menus carry the same prefix, as in
// "corvane.menu.game", but they are QMenu objects, so a search for a QAction does not return them.
QString name(const char* id) {
    return QStringLiteral("corvane.menu.") + QLatin1String(id);
}

} // namespace

GameMenus::GameMenus(QMenuBar* bar, AppState& appState, AppNavigator& navigator)
    : QObject(bar), bar_(bar), appState_(appState), navigator_(navigator) {
    // Menus missing from the bar are appended in this order, so it sets their place from left to
    // right. A menu the bar already has keeps its position.
    buildEdit(menu("corvane.menu.edit"));
    buildGame(menu("corvane.menu.game"));
    buildPresentation(menu("corvane.menu.presentation"));
    buildAnalysis(menu("corvane.menu.analysis"));
    buildView(menu("corvane.menu.view"));
    buildWindow(menu("corvane.menu.window"));
    buildHelp(menu("corvane.menu.help"));

    SessionsStore& sessions = appState_.sessionsStore();
    connect(&sessions, &SessionsStore::focusedSessionIDChanged, this, &GameMenus::followFocusedSession);
    connect(&sessions, &SessionsStore::sessionsChanged, this, &GameMenus::followFocusedSession);
    // Reacts to the three settings that the menus display as check marks. Item handlers write a
    // setting and leave the check marks to refresh, so a new item that shows a setting needs its
    // key in this condition.
    connect(&appState_.settings(), &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(textScaleKey) || key == QLatin1String(arrowPlaysLineKey) ||
            key == QLatin1String(BoardThemeInfo::settingsKey))
            refresh();
    });
    if (ShortcutsStore* shortcuts = appState_.services().shortcuts)
        connect(shortcuts, &ShortcutsStore::bindingsChanged, this, &GameMenus::refreshMistakeShortcuts);
    connect(&navigator_, &AppNavigator::activePositionSearchChanged, this, &GameMenus::refresh);
    // A game window's bar is made before the navigator files the window under its game.
    connect(&navigator_, &AppNavigator::sessionWindowsChanged, this, &GameMenus::refresh);
    // Once the new screen is up: the browser's own "Analyser la partie" follows it.
    connect(&navigator_, &AppNavigator::modeChanged, this, &GameMenus::refresh, Qt::QueuedConnection);
    connect(&appState_.studiesStore(), &StudiesStore::entriesChanged, this, &GameMenus::refresh);
    // Runs after buildAnalysis, since it looks up the two mistake items by name and skips those it
    // cannot find. followFocusedSession then gives all states their first values, even when no
    // game is focused, because it ends in refresh in either case.
    refreshMistakeShortcuts();
    followFocusedSession();
}

// Returns the bar's top-level menu with this object name, or appends a new one titled by MenuBar.
// Reusing a menu keeps the items already in it, so each build method decides for itself whether to
// clear it or add to it.
QMenu* GameMenus::menu(const char* objectName) {
    const QString wanted = QString::fromLatin1(objectName);
    for (QAction* top : bar_->actions())
        if (QMenu* found = top->menu(); found && found->objectName() == wanted) {
            // The bar may hold the menu in a disabled state until it has items; from here on it is
            // about to be filled.
            found->setEnabled(true);
            return found;
        }
    QMenu* made = bar_->addMenu(MenuBar::title(wanted));
    made->setObjectName(wanted);
    return made;
}

// Finds an item by its full object name. findChild searches the whole tree below the bar, so items
// of the annotation and theme submenus are found as well. Gives null for an unknown name or once
// the bar is gone, which callers check.
QAction* GameMenus::action(const QString& objectName) const {
    return bar_ ? bar_->findChild<QAction*>(objectName) : nullptr;
}

GameSession* GameMenus::session() const {
    return appState_.sessionsStore().focusedSession();
}

// The games browser on screen in this bar's window, or null. isVisible is false for a widget
// inside a hidden parent, so a browser left on a page that is not showing does not count.
AllGamesBrowserView* GameMenus::shownBrowser() const {
    QWidget* window = bar_ ? bar_->window() : nullptr;
    if (!window)
        return nullptr;
    for (AllGamesBrowserView* browser : window->findChildren<AllGamesBrowserView*>())
        if (browser->isVisible())
            return browser;
    return nullptr;
}

void GameMenus::followFocusedSession() {
    GameSession* focused = session();
    // sessionsChanged can arrive while the focus stays put; the connections are then left alone
    // and only the refresh below runs.
    if (focused != followed_) {
        // The old connections have to go first. Otherwise edits in a game that lost the focus
        // would keep refreshing this bar, and coming back to that game would connect it a second
        // time.
        for (const auto& connection : sessionConnections_)
            disconnect(connection);
        sessionConnections_.clear();
        followed_ = focused;
        if (focused) {
            GameDocument* document = &focused->document();
            sessionConnections_
                << connect(document, &GameDocument::currentNodeChanged, this, &GameMenus::refresh)
                << connect(document, &GameDocument::treeVersionChanged, this, &GameMenus::refresh)
                << connect(document, &GameDocument::tagsChanged, this, &GameMenus::refresh)
                << connect(document, &GameDocument::fileURLChanged, this, &GameMenus::refresh)
                << connect(focused, &GameSession::showInspectorChanged, this, &GameMenus::refresh)
                << connect(focused, &GameSession::explorerCollapsedChanged, this, &GameMenus::refresh)
                << connect(focused, &GameSession::trainingChanged, this, &GameMenus::refresh);
        }
    }
    // Runs even when the followed session is the same or null, so that the items are brought up to
    // date when the last game closes.
    refresh();
}

// The game shown in this bar's own window, found by comparing that window with those the navigator
// has filed. It differs from session(), which may be a game in another window. Null for a window
// that shows no game, and also for a game window that has not been filed yet, hence the refresh on
// sessionWindowsChanged.
GameSession* GameMenus::windowSession() const {
    const QWidget* window = bar_ ? bar_->window() : nullptr;
    for (const auto& [id, shown] : navigator_.sessionWindows())
        if (shown == window)
            return appState_.sessionsStore().session(id);
    return nullptr;
}

// Édition: undo and redo of this window's game, ahead of the menu's other
// items. A window without a game has nothing of its own to undo, and never
// reaches into a game behind it.
void GameMenus::buildEdit(QMenu* edit) {
    // Taken before anything is inserted. On an empty menu it is null, and insertAction with a null
    // position appends, so undo and redo are then the only items and no separator follows.
    QAction* first = edit->actions().isEmpty() ? nullptr : edit->actions().front();
    auto* undo = new QAction(QStringLiteral("Annuler"), edit);
    undo->setObjectName(name("undo"));
    auto* redo = new QAction(QStringLiteral("Rétablir"), edit);
    redo->setObjectName(name("redo"));
    for (auto [item, id] : {std::pair{undo, "undo"}, std::pair{redo, "redo"}}) {
        item->setShortcuts(catalogueKeys(id));
        item->setShortcutContext(Qt::WindowShortcut);
    }
    connect(undo, &QAction::triggered, this, [this] {
        if (GameSession* s = windowSession())
            s->document().undoManager().undo();
        // The tree changes before the step reaches the other stack.
        refresh();
    });
    connect(redo, &QAction::triggered, this, [this] {
        if (GameSession* s = windowSession())
            s->document().undoManager().redo();
        refresh();
    });
    // Both go in front of the same item, so the order of the calls is the order in the menu: undo,
    // redo, the separator, then what was there before.
    edit->insertAction(first, undo);
    edit->insertAction(first, redo);
    if (first)
        edit->insertSeparator(first);
}

// Starts from an empty menu, unlike buildEdit and buildView, so whatever an earlier builder put
// there is dropped. The handlers look up the focused session on each trigger and do nothing
// without one; refresh disables the items that do not apply to the current move.
void GameMenus::buildGame(QMenu* game) {
    game->clear();
    addItem(game, QStringLiteral("S'entraîner sur cette étude"), name("trainStudy"),
            [this] { TrainingLaunchers::trainOnFocusedStudy(appState_); });
    game->addSeparator();
    addItem(
        game, QStringLiteral("Retourner l'échiquier"), name("flipBoard"),
        [this] {
            if (GameSession* s = session())
                s->gameVM().setBoardFlipped(!s->gameVM().isBoardFlipped());
        },
        catalogueKeys("flipBoard"));
    game->addSeparator();
    addItem(
        game, QStringLiteral("Supprimer le coup"), name("deleteMove"),
        [this] {
            // The starting position is a node without a parent: no move led to it, so there is
            // nothing to delete. refresh disables the item by the same test.
            if (GameSession* s = session())
                if (s->document().currentNode()->parent())
                    s->gameVM().requestDeleteMove();
        },
        catalogueKeys("deleteMove"));
    addItem(
        game, QStringLiteral("Supprimer la variante"), name("deleteVariation"),
        [this] {
            if (GameSession* s = session())
                s->gameVM().requestDeleteVariation();
        },
        catalogueKeys("deleteVariation"));
    game->addSeparator();
    addItem(
        game, QStringLiteral("Promouvoir en ligne principale"), name("promoteToMainLine"),
        [this] {
            if (GameSession* s = session())
                s->document().promoteToMainLine(s->document().currentNode());
        },
        catalogueKeys("promoteToMainLine"));
    addItem(
        game, QStringLiteral("Promouvoir la variante"), name("promoteVariation"),
        [this] {
            if (GameSession* s = session())
                s->document().promoteVariation(s->document().currentNode());
        },
        catalogueKeys("promoteVariation"));
    game->addSeparator();
    addItem(
        game, QStringLiteral("Modifier le commentaire…"), name("editComment"),
        [this] {
            if (GameSession* s = session())
                s->gameVM().setCommentPopoverNode(s->document().currentNode());
        },
        catalogueKeys("editComment"));
    addItem(
        game, QStringLiteral("Aller aux notes"), name("focusNotes"),
        [this] {
            // Goes through the navigator to the window of the focused game instead of taking this
            // bar's window, as the two can differ. A game without a window, or a window without a
            // detail view, leaves the action without effect.
            if (GameSession* s = session())
                if (const auto it = navigator_.sessionWindows().find(s->id());
                    it != navigator_.sessionWindows().end())
                    if (auto* detail = it->second->findChild<GameDetailView*>())
                        detail->focusNotes();
        },
        catalogueKeys("focusNotes"));
    QMenu* annotation = game->addMenu(QStringLiteral("Annotation"));
    annotation->setObjectName(name("annotation"));
    // The submenu is a QMenu, which action() cannot return. Naming its menu action separately lets
    // refresh enable or disable the whole submenu at once through "annotationMenu", without
    // visiting the items inside.
    annotation->menuAction()->setObjectName(name("annotationMenu"));
    for (NAG nag : NAGInfo::allCases)
        addItem(annotation, nagLabel(nag), name("nag.") + NAGInfo::rawValue(nag), [this, nag] {
            if (GameSession* s = session())
                s->document().setNAG(nag, s->document().currentNode());
        });
    annotation->addSeparator();
    // An empty optional takes the annotation off the current move; the items above pass a NAG to
    // the same setter.
    addItem(annotation, QStringLiteral("Retirer l'annotation"), name("removeNAG"), [this] {
        if (GameSession* s = session())
            s->document().setNAG(std::nullopt, s->document().currentNode());
    });
    game->addSeparator();
    // This item and the next settle the previewed line, one by keeping it and the other by
    // dropping it. refresh enables both only while the document has an ephemeral root node.
    addItem(game, QStringLiteral("Conserver la variante"), name("keepPreview"), [this] {
        if (GameSession* s = session())
            s->document().keepEphemeral();
    });
    addItem(game, QStringLiteral("Abandonner l'aperçu"), name("discardPreview"), [this] {
        if (GameSession* s = session())
            s->document().discardEphemeral();
    });
    game->addSeparator();
    addItem(
        game, QStringLiteral("Copier le PGN"), name("copyPGN"),
        [this] {
            if (GameSession* s = session()) {
                QApplication::clipboard()->setText(PGNExporter::exportGame(s->document()));
                showToast(QStringLiteral("PGN copié dans le presse-papier"), ToastLevel::success,
                          QStringLiteral("doc.on.clipboard"), 3);
            }
        },
        catalogueKeys("copyPGN"));
    addItem(
        game, QStringLiteral("Copier la FEN de la position"), name("copyFEN"),
        [this] {
            if (GameSession* s = session()) {
                QApplication::clipboard()->setText(
                    QString::fromStdString(s->document().currentNode()->position().fen()));
                showToast(QStringLiteral("FEN copiée dans le presse-papier"), ToastLevel::success,
                          QStringLiteral("doc.on.clipboard"), 3);
            }
        },
        catalogueKeys("copyFEN"));
    game->addSeparator();
    addItem(
        game, QStringLiteral("Instantanés de l'étude…"), name("studySnapshots"),
        [this] { appState_.showFocusedStudySnapshots(); }, catalogueKeys("studySnapshots"));
}

// The text size reached from the current one by a number of steps. The current value is first
// matched to the closest option, as the setting may hold a scale between two of them: 1.1 is
// nearest to 1.15, so one step up gives 1.3 and one step down gives 1.0. On a tie the strict
// comparison keeps the smaller option.
double GameMenus::steppedTextScale(double current, int step) {
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < textScaleOptions.size(); ++i)
        if (std::abs(textScaleOptions[i].scale - current) <
            std::abs(textScaleOptions[nearest].scale - current))
            nearest = i;
    // Computed as a signed int so that a step down from the first option gives -1, which the clamp
    // brings back to 0. With an unsigned index it would wrap round to a huge value and end up at
    // the largest size. A step up from 1.3 likewise stays at 1.3.
    const int target =
        std::clamp(static_cast<int>(nearest) + step, 0, static_cast<int>(textScaleOptions.size()) - 1);
    return textScaleOptions[static_cast<std::size_t>(target)].scale;
}

void GameMenus::buildPresentation(QMenu* presentation) {
    presentation->clear();
    // Makes the handler for one direction. The scale is read when the item is triggered, not when
    // the menu is built, so repeated presses go on from the last stored size.
    const auto step = [this](int by) {
        return [this, by] {
            const double current = appState_.settings().number(QLatin1String(textScaleKey), 1.0);
            appState_.settings().setValue(QLatin1String(textScaleKey), steppedTextScale(current, by));
        };
    };
    // On layouts where plus is Shift with the equals key, the second sequence spares the user the
    // Shift.
    addItem(
        presentation, QStringLiteral("Augmenter la taille du texte"), name("textBigger"), step(1),
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Equal)});
    addItem(presentation, QStringLiteral("Réduire la taille du texte"), name("textSmaller"), step(-1),
            {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Minus)});
    presentation->addSeparator();
    for (std::size_t i = 0; i < textScaleOptions.size(); ++i) {
        const double scale = textScaleOptions[i].scale;
        QAction* item = addItem(presentation, QString::fromUtf8(textScaleOptions[i].label),
                                name("textScale.") + QString::number(i), [this, scale] {
                                    appState_.settings().setValue(QLatin1String(textScaleKey), scale);
                                });
        // These items share no action group: refresh sets each check mark from the stored scale,
        // so a value that matches none of the options leaves them all unchecked.
        item->setCheckable(true);
    }
}

void GameMenus::buildAnalysis(QMenu* analysis) {
    analysis->clear();
    addItem(
        analysis, QStringLiteral("Analyser la partie"), name("analyzeGame"),
        [this] {
            // One key, one action: over the games browser it analyses the browser's selection.
            if (AllGamesBrowserView* browser = shownBrowser()) {
                browser->enqueueAnalysis(browser->selectedItems(), false);
                // Stops here even if nothing is selected, so the focused game behind the browser
                // is not queued as well.
                return;
            }
            GameSession* s = session();
            if (BatchAnalysisQueue* queue = appState_.services().batchQueue; s && queue)
                queue->requestAnalysis(s->sharedDocument());
        },
        catalogueKeys("analyzeGame"));
    addItem(analysis, QStringLiteral("Rechercher cette position"), name("searchPosition"), [this] {
        if (GameSession* s = session())
            navigator_.openPositionSearch(
                QString::fromStdString(s->document().currentNode()->position().fen()));
    });
    addItem(analysis, QStringLiteral("Revenir à la recherche de position"), name("returnToPositionSearch"),
            [this] { navigator_.returnToPositionSearch(); });
    analysis->addSeparator();
    // Makes the handler for one direction. The search starts from the current node along the main
    // line, and when it finds no mistake that way the board stays where it is.
    const auto jump = [this](bool forward) {
        return [this, forward] {
            GameSession* s = session();
            if (!s)
                return;
            GameDocument& document = s->document();
            if (const auto target =
                    s->analysisVM().nextMistakeNode(document.currentNode(), document.mainLine(), forward))
                s->gameVM().goToNode(target);
        };
    };
    // Built without keys because the user can rebind these two: refreshMistakeShortcuts sets them,
    // and sets them again whenever the bindings change.
    addItem(analysis, QStringLiteral("Faute suivante"), name("nextMistake"), jump(true));
    addItem(analysis, QStringLiteral("Faute précédente"), name("previousMistake"), jump(false));
    analysis->addSeparator();
    QAction* playsLine =
        addItem(analysis, QStringLiteral("→ construit la ligne suivie"), name("arrowPlaysLine"), [this] {
            // The new value is the opposite of the stored setting, not of the item's own check
            // mark. The setting is the single source, and refresh copies it back to the mark.
            const bool on = appState_.settings().boolean(QLatin1String(arrowPlaysLineKey), false);
            appState_.settings().setValue(QLatin1String(arrowPlaysLineKey), !on);
        });
    playsLine->setCheckable(true);
    analysis->addSeparator();
    addItem(
        analysis, QStringLiteral("File d'analyse…"), name("analysisQueue"),
        [this] { navigator_.showBatchQueue(bar_ ? bar_->window() : nullptr); },
        catalogueKeys("analysisQueue"));
}

// Adds to the menu without clearing it, so items already there stay above a separator. The titles
// given here are starting values: refresh switches them between "Masquer" and "Afficher" with the
// state of the session.
void GameMenus::buildView(QMenu* view) {
    if (!view->actions().isEmpty())
        view->addSeparator();
    addItem(
        view, QStringLiteral("Masquer le panneau d'analyse"), name("toggleInspector"),
        [this] {
            if (GameSession* s = session())
                s->setShowInspector(!s->showInspector());
        },
        catalogueKeys("toggleInspector"));
    addItem(
        view, QStringLiteral("Masquer l'explorateur"), name("toggleExplorer"),
        [this] {
            if (GameSession* s = session())
                s->setExplorerCollapsed(!s->explorerCollapsed());
        },
        catalogueKeys("toggleExplorer"));
    QMenu* themes = view->addMenu(QStringLiteral("Thème de l'échiquier"));
    themes->setObjectName(name("boardTheme"));
    auto* group = new QActionGroup(themes);
    // Allows at most one checked theme but also none, which is the state when the stored value
    // names no theme of the list.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // The bounds are inclusive positions in BoardThemeInfo::allCases: 0 to 4 make five plain
    // themes, 5 to 8 four textured ones. Reordering that array would put themes under the wrong
    // heading, and a theme added after position 8 would get no item until the bounds are changed.
    for (const auto& [section, first, last] :
         {std::tuple{"Couleurs unies", 0, 4}, std::tuple{"Texturés", 5, 8}}) {
        themes->addSection(QString::fromUtf8(section));
        for (int i = first; i <= last; ++i) {
            const BoardTheme theme = BoardThemeInfo::allCases[static_cast<std::size_t>(i)];
            const QString raw = BoardThemeInfo::rawValue(theme);
            QAction* item =
                addItem(themes, BoardThemeInfo::displayName(theme), name("theme.") + raw, [this, raw] {
                    appState_.settings().setValue(QLatin1String(BoardThemeInfo::settingsKey), raw);
                });
            item->setCheckable(true);
            group->addAction(item);
        }
    }
}

void GameMenus::buildWindow(QMenu* window) {
    // The search covers the whole bar, so an item made earlier under this name is kept. A second
    // one would share its object name and action() could return either.
    if (action(name("showHub")))
        return;
    addItem(window, QStringLiteral("Afficher l'accueil"), name("showHub"), [this] { navigator_.showHub(); });
}

// The result reads from the top: diagnostic, contact, a separator, the items already present, then
// those that were missing and the update check. Existing items are matched by object name, so
// renaming one elsewhere would make it appear twice.
void GameMenus::buildHelp(QMenu* help) {
    // The bar may already carry the tour, the reference sheet and About; they
    // stay where they are (a menu that lets an action go also drops its
    // connections), and the other items go around them.
    const auto existing = [help](const char* id) -> QAction* {
        for (QAction* item : help->actions())
            if (item->objectName() == name(id))
                return item;
        return nullptr;
    };
    QAction* first = help->actions().isEmpty() ? nullptr : help->actions().front();
    QAction* diagnostic = new QAction(QStringLiteral("Exporter un diagnostic…"), help);
    diagnostic->setObjectName(name("exportDiagnostic"));
    connect(diagnostic, &QAction::triggered, this, [this, help] {
        // Both services are optional, and without either of them the item does nothing. They are
        // read at the time of the click, so a service supplied after the menu was built still
        // counts.
        DiagnosticJournal* journal = appState_.services().journal;
        SerialExecutor* background = appState_.services().background;
        if (!journal || !background)
            return;
        QWidget* bar = help->parentWidget();
        SupportDiagnostics::exportDiagnosticReport(*journal, *background, bar ? bar->window() : nullptr);
    });
    QAction* contact = new QAction(QStringLiteral("Contacter le support…"), help);
    contact->setObjectName(name("contactSupport"));
    connect(contact, &QAction::triggered, this, [help] {
        QWidget* bar = help->parentWidget();
        openInWorkspaceOrSay(bar ? bar->window() : nullptr, contactURL());
    });
    help->insertAction(first, diagnostic);
    help->insertAction(first, contact);
    // On an empty menu the two items were appended, so the separator goes after them; otherwise it
    // goes between them and the older items.
    if (first)
        help->insertSeparator(first);
    else
        help->addSeparator();

    if (!existing("tour"))
        addItem(help, QStringLiteral("Visite guidée…"), name("tour"), [this] {
            navigator_.setShowOnboardingTour(true);
            navigator_.showHub();
        });
    QAction* shortcuts = existing("shortcuts");
    if (!shortcuts)
        shortcuts = addItem(help, QStringLiteral("Raccourcis clavier…"), name("shortcuts"),
                            [this] { navigator_.showKeyboardShortcuts(); });
    // Applied to a reused item as well as to a new one, so both end up with the catalogue's keys.
    // The catalogue id, "showShortcuts", is not the same as the item's name, "shortcuts".
    shortcuts->setShortcuts(catalogueKeys("showShortcuts"));
    shortcuts->setShortcutContext(Qt::WindowShortcut);
    if (!existing("about")) {
        help->addSeparator();
        addItem(help, QStringLiteral("À propos de Corvane"), name("about"),
                [about = appState_.services().about] {
                    if (about)
                        about->show();
                });
    }
    // A guarded pointer, copied into the handler: if the updater is destroyed before the menu, the
    // pointer becomes null and a click does nothing.
    QPointer<UpdaterManager> updater = appState_.services().updater;
    QAction* updates =
        addItem(help, QStringLiteral("Rechercher des mises à jour…"), name("checkForUpdates"), [updater] {
            if (updater)
                updater->checkForUpdates();
        });
    // Follows the updater from the item's creation, its current state first.
    updates->setEnabled(updater && updater->canCheckForUpdates());
    // The signal's flag goes straight to the item's enabled state. With the item as receiver, the
    // connection ends when the item is deleted. Without an updater there is no connection and the
    // item stays disabled.
    if (updater)
        connect(updater, &UpdaterManager::canCheckForUpdatesChanged, updates, &QAction::setEnabled);
}

// Address of the contact form with its query filled in: the kind of request, the application
// version and the system. An English locale gets the English page and every other language the
// default one.
QUrl GameMenus::contactURL() {
    const bool english = QLocale().language() == QLocale::English;
    QUrl url(QStringLiteral(CORVANE_SITE) +
             (english ? QStringLiteral("/en/contact") : QStringLiteral("/contact")));
    // Only the first two parts of the kernel version are sent: "1.2.3-4" splits into "1", "2" and
    // "3-4", which gives "Linux 1.2". A version with fewer parts is passed on as it is, since mid
    // stops at the end of the list.
    const QStringList kernel = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("type"), QStringLiteral("bug"));
    query.addQueryItem(QStringLiteral("version"), QApplication::applicationVersion());
    query.addQueryItem(QStringLiteral("systeme"),
                       QStringLiteral("Linux ") + kernel.mid(0, 2).join(QLatin1Char('.')));
    url.setQuery(query);
    return url;
}

// Gives the two mistake items the keys of the user's bindings. Called once the menus are built and
// again on each bindingsChanged. setShortcut replaces the earlier key, so the old one stops
// working at once.
void GameMenus::refreshMistakeShortcuts() {
    const std::pair<const char*, ShortcutAction> items[] = {
        {"nextMistake", ShortcutAction::jumpNextMistake},
        {"previousMistake", ShortcutAction::jumpPrevMistake}};
    for (const auto& [id, shortcutAction] : items) {
        QAction* item = action(name(id));
        if (!item)
            continue;
        const ShortcutsStore* store = appState_.services().shortcuts;
        // Without the user's store, the catalogue's own keys.
        const auto fallback = ShortcutsStore::defaultBindings().find(shortcutAction);
        // In order: the user's effective binding when there is a store, the default binding when
        // there is none, and an empty binding if the defaults lack the action.
        const ShortcutBinding binding =
            store ? store->effectiveBinding(shortcutAction)
                  : (fallback != ShortcutsStore::defaultBindings().end() ? fallback->second
                                                                         : ShortcutBinding{});
        // An empty key (only from a hand-edited value) gives the item no shortcut.
        if (binding.key.isEmpty())
            item->setShortcut({});
        else
            item->setShortcut(sequence(binding.modifiers(), ShortcutBinding::qtKey(binding.key)));
        item->setShortcutContext(Qt::WindowShortcut);
    }
}

// Recomputes every state from scratch instead of tracking what changed, so any signal can call it,
// in any order and as often as needed. It runs on each move of the focused game, which is why the
// costly part, repainting the window, is guarded below.
void GameMenus::refresh() {
    if (!bar_)
        return;
    GameSession* s = session();
    const MoveNode::Ptr current = s ? s->document().currentNode() : nullptr;
    // False without a game and also on the starting position, which no move led to. The items that
    // edit or annotate a move depend on it.
    const bool hasMove = current && current->parent();
    const bool inVariation = current && !current->isOnMainLine();
    // An item that is not in the bar is skipped, so a state can be set here whether or not its
    // item was built.
    const auto enable = [this](const char* id, bool on) {
        if (QAction* item = action(name(id)))
            item->setEnabled(on);
    };

    // Édition.
    GameSession* own = windowSession();
    // From the game of this window and not from s, to match what the undo and redo handlers act
    // on. In a window without a game it is null, and both items fall back to their bare titles and
    // are disabled.
    const UndoManager* undo = own ? &own->document().undoManager() : nullptr;
    if (QAction* item = action(name("undo"))) {
        const QString actionName = undo ? undo->undoActionName() : QString();
        item->setText(actionName.isEmpty() ? QStringLiteral("Annuler")
                                           : QStringLiteral("Annuler ") + actionName);
        item->setEnabled(undo && undo->canUndo());
    }
    if (QAction* item = action(name("redo"))) {
        const QString actionName = undo ? undo->redoActionName() : QString();
        item->setText(actionName.isEmpty() ? QStringLiteral("Rétablir")
                                           : QStringLiteral("Rétablir ") + actionName);
        item->setEnabled(undo && undo->canRedo());
    }

    // Partie.
    enable("flipBoard", s);
    enable("trainStudy", s && s->document().isStudy());
    enable("deleteMove", hasMove);
    enable("deleteVariation", inVariation);
    enable("promoteToMainLine", inVariation);
    enable("promoteVariation", inVariation);
    enable("editComment", hasMove);
    // Unavailable while the session is in training, hence the connection to trainingChanged.
    enable("focusNotes", s && !s->training());
    enable("annotationMenu", hasMove);
    const bool preview = s && s->document().ephemeralRootNode();
    enable("keepPreview", preview);
    enable("discardPreview", preview);
    enable("copyPGN", s);
    enable("copyFEN", s);
    enable("studySnapshots", appState_.focusedStudyIsInStore());

    // Présentation.
    const double scale = appState_.settings().number(QLatin1String(textScaleKey), 1.0);
    for (std::size_t i = 0; i < textScaleOptions.size(); ++i)
        if (QAction* item = action(name("textScale.") + QString::number(i)))
            item->setChecked(std::abs(scale - textScaleOptions[i].scale) < 0.01);
    // The window's move lists read the scale from their nearest ancestor.
    if (QWidget* window = bar_->window(); window && std::abs(movesTextScale(window) - scale) > 1e-9) {
        // Done only when the scale really differs, because every widget of the window is then
        // repainted. Storing the scale on the window first lets the repainted lists read the new
        // value.
        setMovesTextScale(window, scale);
        for (QWidget* child : window->findChildren<QWidget*>())
            child->update();
    }

    // Analyse.
    enable("analyzeGame", s || shownBrowser());
    enable("searchPosition", s);
    enable("returnToPositionSearch", navigator_.activePositionSearch().has_value());
    if (QAction* item = action(name("arrowPlaysLine")))
        item->setChecked(appState_.settings().boolean(QLatin1String(arrowPlaysLineKey), false));

    // Affichage.
    if (QAction* item = action(name("toggleInspector")))
        item->setText(!s || s->showInspector() ? QStringLiteral("Masquer le panneau d'analyse")
                                               : QStringLiteral("Afficher le panneau d'analyse"));
    if (QAction* item = action(name("toggleExplorer")))
        item->setText(!s || !s->explorerCollapsed() ? QStringLiteral("Masquer l'explorateur")
                                                    : QStringLiteral("Afficher l'explorateur"));
    // "brown" stands in when no theme has been stored, so a fresh profile shows that one checked.
    // The comparison uses raw values, the same strings the theme items write to the setting.
    const QString theme =
        appState_.settings().string(QLatin1String(BoardThemeInfo::settingsKey), QStringLiteral("brown"));
    for (BoardTheme each : BoardThemeInfo::allCases)
        if (QAction* item = action(name("theme.") + BoardThemeInfo::rawValue(each)))
            item->setChecked(BoardThemeInfo::rawValue(each) == theme);
}

} // namespace corvane
