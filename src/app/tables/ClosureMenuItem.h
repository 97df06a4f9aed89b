#pragma once

#include <QAction>

#include <functional>

namespace corvane {

// A menu item that runs its handler when chosen; the row menus of the game
// tables and the browsers' other menus are built from these.
class ClosureMenuItem : public QAction {
    Q_OBJECT
  public:
    ClosureMenuItem(const QString& title, std::function<void()> handler, QObject* parent = nullptr);

    void invoke();

  private:
    std::function<void()> handler_;
};

} // namespace corvane
