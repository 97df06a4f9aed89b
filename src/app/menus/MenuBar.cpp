/*
 * Builds a window's menu bar and makes its marked letters work from the keyboard. Installation
 * puts a keyboard-aware bar on the window, adds the top menus in order and lets the game menus
 * attach last, because they look up by object name what is already there. From then on, each
 * change to the bar's actions rebuilds the table of extra Alt letters, which both the shortcut
 * events and the bare letter keys consult. The widget that had the focus is remembered when the
 * bar or a menu takes over, so that Escape can give the keys back to it.
 */
#include "app/menus/MenuBar.h"

#include "app/about/AboutWindow.h"
#include "app/menus/FileMenu.h"
#include "app/menus/GameMenus.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "app/windows/AppWindow.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QShortcutEvent>

namespace corvane {

namespace {

// Marks the entries that listWindows made, so that the next opening removes those and leaves the
// menu's own items alone.
const char* const windowItemProperty = "corvane.windowItem";

// An empty action gives a disabled item rather than one that does nothing when chosen. The menu is
// the context of the connection, so the callback goes when the menu does.
QAction* addItem(QMenu* menu, const QString& text, const QString& name, std::function<void()> action,
                 const QKeySequence& shortcut = {}) {
    QAction* item = menu->addAction(text);
    item->setObjectName(name);
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        // Each window has its own bar: the shortcut belongs to that window only.
        item->setShortcutContext(Qt::WindowShortcut);
    }
    if (action)
        QObject::connect(item, &QAction::triggered, menu, std::move(action));
    else
        item->setEnabled(false);
    return item;
}

QMenu* addTopMenu(QMenuBar* bar, const char* name) {
    QMenu* menu = bar->addMenu(MenuBar::title(QLatin1String(name)));
    menu->setObjectName(QLatin1String(name));
    return menu;
}

// The open windows, each by its title, the one of this bar checked, ahead of
// the menu's own items; made again each time the menu opens.
void listWindows(QMenu* menu) {
    // actions() returns a copy of the list, so deleting an item, which also takes it out of the
    // menu, does not disturb the loop.
    for (QAction* item : menu->actions())
        if (item->property(windowItemProperty).toBool())
            delete item;
    // Taken once the old entries are gone, so it is the menu's first permanent item. When it is
    // null, the insert calls below append instead.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().front();
    const QWidget* own = menu->parentWidget() ? menu->parentWidget()->window() : nullptr;
    const QList<AppWindow*> windows = AppWindow::shownWindows();
    for (AppWindow* window : windows) {
        // A title is outside text: an ampersand in it is shown, not taken for a letter.
        QString text = window->windowTitle();
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        auto* item = new QAction(text, menu);
        item->setProperty(windowItemProperty, true);
        item->setCheckable(true);
        item->setChecked(window == own);
        // The window may be destroyed while its entry still exists; the guarded pointer then makes
        // the click do nothing.
        QObject::connect(item, &QAction::triggered, menu, [window = QPointer<AppWindow>(window)] {
            if (window)
                window->bringToFront();
        });
        menu->insertAction(first, item);
    }
    // The separator carries the mark too, otherwise one more would pile up at each opening.
    if (!windows.isEmpty())
        menu->insertSeparator(first)->setProperty(windowItemProperty, true);
}

} // namespace

// An unknown name gives an empty title, so a name passed to addTopMenu has to be listed in
// topMenus.
QString MenuBar::title(const QString& name) {
    for (const TopMenu& menu : topMenus)
        if (name == QLatin1String(menu.name))
            return QString::fromUtf8(menu.title);
    return {};
}

// Can run again on the same window: the keyboard bar is kept, emptied and refilled. The calls
// below follow the order of topMenus, since the bar shows its menus in the order they are added.
void MenuBar::install(QMainWindow* window, AppState& appState, AppNavigator& navigator) {
    // Asks menuWidget() because menuBar() would create a plain bar when the window has none.
    if (!qobject_cast<KeyboardMenuBar*>(window->menuWidget()))
        window->setMenuBar(new KeyboardMenuBar(window));
    QMenuBar* bar = window->menuBar();
    bar->clear();
    AppNavigator* nav = &navigator;
    new FileMenu(addTopMenu(bar, "corvane.menu.file"), appState, navigator);

    QMenu* edit = addTopMenu(bar, "corvane.menu.edit");
    // Opens on the tab the user left, without writing it.
    addItem(
        edit, QStringLiteral("Réglages…"), QStringLiteral("corvane.menu.settings"),
        [nav] {
            // Tested when the item is chosen, so the hook may be set after the bar is built.
            if (nav->openSettingsWindow)
                nav->openSettingsWindow();
        },
        QKeySequence(QStringLiteral("Ctrl+,")));

    // These start empty and disabled but already hold their place and name, which is how GameMenus
    // finds them.
    for (const char* name :
         {"corvane.menu.game", "corvane.menu.presentation", "corvane.menu.analysis", "corvane.menu.view"})
        addTopMenu(bar, name)->setEnabled(false);

    QMenu* windowMenu = addTopMenu(bar, "corvane.menu.window");
    addItem(windowMenu, QStringLiteral("Afficher l'accueil"), QStringLiteral("corvane.menu.showHub"),
            [nav] { nav->showHub(); });
    QObject::connect(windowMenu, &QMenu::aboutToShow, windowMenu, [windowMenu] { listWindows(windowMenu); });

    QMenu* help = addTopMenu(bar, "corvane.menu.help");
    addItem(help, QStringLiteral("Visite guidée…"), QStringLiteral("corvane.menu.tour"), [nav] {
        nav->setShowOnboardingTour(true);
        nav->showHub();
    });
    addItem(help, QStringLiteral("Raccourcis clavier…"), QStringLiteral("corvane.menu.shortcuts"),
            [nav] { nav->showKeyboardShortcuts(); });
    help->addSeparator();
    addItem(help, QStringLiteral("À propos de Corvane"), QStringLiteral("corvane.menu.about"),
            [about = appState.services().about] {
                if (about)
                    about->show();
            });

    // The bar outlives a second install and owns its GameMenus, so the previous one is deleted
    // first; two would both act on the same menus.
    qDeleteAll(bar->findChildren<GameMenus*>(Qt::FindDirectChildrenOnly));
    new GameMenus(bar, appState, navigator);
}

KeyboardMenuBar::KeyboardMenuBar(QWidget* parent) : QMenuBar(parent) {
    setObjectName(QStringLiteral("corvane.menuBar"));
    // Remembers the old widget only when the focus moves to this bar from elsewhere in the same
    // window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now == this && old && old != this && old->window() == window())
            returnTo_ = old;
    });
}

// Walks the ampersands, skipping doubled ones as pairs: "R&&D &x" passes over the pair and gives
// X, while "&Édition" gives E. A title with no marked letter, or with a lone ampersand at its end,
// gives a null character.
QChar KeyboardMenuBar::mnemonicKey(const QString& title) {
    for (qsizetype at = title.indexOf(QLatin1Char('&')); at >= 0 && at + 1 < title.size();
         at = title.indexOf(QLatin1Char('&'), at + 2)) {
        if (title.at(at + 1) == QLatin1Char('&'))
            continue;
        // The decomposed form starts with the plain letter, its accent after it.
        return QString(title.at(at + 1)).normalized(QString::NormalizationForm_D).at(0).toUpper();
    }
    return {};
}

// The base class handles the change first. A menu added to the bar is then watched through
// eventFilter, and the letters are bound again because a title may have changed.
void KeyboardMenuBar::actionEvent(QActionEvent* event) {
    QMenuBar::actionEvent(event);
    if (event->type() == QEvent::ActionAdded)
        if (QMenu* menu = event->action()->menu())
            menu->installEventFilter(this);
    bindPlainLetters();
}

void KeyboardMenuBar::bindPlainLetters() {
    // A call that comes back in during a rebuild returns at once, so the table is not altered
    // while it is being walked.
    if (binding_)
        return;
    binding_ = true;
    // Released before the table is cleared, since the ids needed to release them are held only
    // there.
    for (const auto& [id, action] : plainLetters_)
        releaseShortcut(id);
    plainLetters_.clear();
    for (QAction* action : actions()) {
        const QChar key = mnemonicKey(action->text());
        // A plain letter is bound by Qt already; binding it twice would make it ambiguous.
        const QKeySequence plain(QKeyCombination(Qt::AltModifier, Qt::Key(key.unicode())));
        // "&Fichier" stops here, its mnemonic being Alt+F already. "&Édition" goes on, because
        // Alt+É differs from Alt+E.
        if (key.isNull() || QKeySequence::mnemonic(action->text()) == plain)
            continue;
        plainLetters_[grabShortcut(plain, Qt::WindowShortcut)] = action;
    }
    binding_ = false;
}

// Searches only the letters bound here; for the others the caller falls back on Qt's own handling.
QAction* KeyboardMenuBar::menuOnPlainLetter(QChar key) const {
    for (const auto& [id, action] : plainLetters_)
        if (action && action->isEnabled() && action->isVisible() && mnemonicKey(action->text()) == key)
            return action;
    return nullptr;
}

bool KeyboardMenuBar::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        const auto found = plainLetters_.find(static_cast<QShortcutEvent*>(event)->shortcutId());
        if (found != plainLetters_.end()) {
            if (QAction* action = found->second; action && action->isEnabled())
                open(action);
            // The shortcut is ours even if its menu is disabled or gone, so the event is consumed
            // without opening anything.
            return true;
        }
    }
    return QMenuBar::event(event);
}

// Ctrl or Meta combinations are left to Qt. The letter is put in upper case to match mnemonicKey,
// so "e" finds the menu on E.
void KeyboardMenuBar::keyPressEvent(QKeyEvent* event) {
    // After a lone Alt the bar has the keys: the plain letter opens its menu too.
    if (event->text().size() == 1 && !(event->modifiers() & ~(Qt::AltModifier | Qt::ShiftModifier)))
        if (QAction* action = menuOnPlainLetter(event->text().at(0).toUpper())) {
            event->accept();
            open(action);
            return;
        }
    QMenuBar::keyPressEvent(event);
}

// Making the action active opens its menu but chooses nothing in it, hence the search for the
// first item that can be used.
void KeyboardMenuBar::open(QAction* action) {
    setActiveAction(action);
    // Its first item chosen, as a menu opened on its letter by Qt is.
    if (QMenu* menu = action->menu())
        for (QAction* item : menu->actions())
            if (!item->isSeparator() && item->isEnabled() && item->isVisible()) {
                menu->setActiveAction(item);
                break;
            }
}

// Sees the events of the bar's menus. It only takes note of them and passes them on, so the menu
// still handles its own keys.
bool KeyboardMenuBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        // Covers a menu opened without the bar taking the focus first, as with the mouse.
        if (QWidget* focus = window()->focusWidget(); focus && focus != this)
            returnTo_ = focus;
    }
    // The menu closes on Escape and hands the keys to the bar; the bar hands them back at once.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        QMetaObject::invokeMethod(this, &KeyboardMenuBar::leaveKeyboardMode, Qt::QueuedConnection);
    return QMenuBar::eventFilter(watched, event);
}

// Queued, so it runs after the menu has dealt with Escape. If a popup is still open, or the focus
// is no longer on the bar, there is nothing to give back.
void KeyboardMenuBar::leaveKeyboardMode() {
    if (window()->focusWidget() != this || QApplication::activePopupWidget())
        return;
    // Sent straight to the base class, so that Qt ends its own keyboard mode before the focus is
    // moved.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QMenuBar::keyPressEvent(&escape);
    // Also while the window waits to be active again after the menu.
    if (returnTo_ && window()->focusWidget() != returnTo_)
        returnTo_->setFocus(Qt::MenuBarFocusReason);
}

} // namespace corvane
