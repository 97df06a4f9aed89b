#pragma once

#include <QMenuBar>
#include <QPointer>

#include <map>

class QMainWindow;

namespace corvane {

class AppNavigator;
class AppState;

// Linux has no shared menu bar: every top-level window gets its own, built
// from this one description.
namespace MenuBar {

struct TopMenu {
    const char* name;
    const char* title;
};
// The bar's menus in order, each on a letter of its own for Alt.
inline constexpr TopMenu topMenus[] = {
    {"corvane.menu.file", "&Fichier"},     {"corvane.menu.edit", "&Édition"},
    {"corvane.menu.game", "&Partie"},      {"corvane.menu.presentation", "P&résentation"},
    {"corvane.menu.analysis", "&Analyse"}, {"corvane.menu.view", "Affic&hage"},
    {"corvane.menu.window", "Fe&nêtre"},   {"corvane.menu.help", "Ai&de"},
};
// The title of the menu of that object name, its letter marked.
QString title(const QString& name);

void install(QMainWindow* window, AppState& appState, AppNavigator& navigator);

} // namespace MenuBar

// A window's menu bar that answers the keys as the desktop's do. Alt with a
// menu's marked letter opens it, and so does the letter alone after a lone
// Alt, an accented letter by its plain key (Alt+E opens "Édition", whose É
// the keyboard types only through a dead key). Escape out of a menu gives the
// keys back to the window rather than leaving them in the bar.
class KeyboardMenuBar : public QMenuBar {
    Q_OBJECT
  public:
    explicit KeyboardMenuBar(QWidget* parent = nullptr);

    // The key that types a title's marked letter: the letter without its accent, upper case.
    static QChar mnemonicKey(const QString& title);

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void actionEvent(QActionEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Qt binds a marked letter as written; an accented one gets its plain key here.
    void bindPlainLetters();
    QAction* menuOnPlainLetter(QChar key) const;
    void open(QAction* menu);
    void leaveKeyboardMode();

    std::map<int, QPointer<QAction>> plainLetters_;
    bool binding_ = false;
    // The window's control that had the keys before the bar took them.
    QPointer<QWidget> returnTo_;
};

} // namespace corvane
