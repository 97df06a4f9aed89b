#pragma once

#include "app/browser/frame/BrowserShellView.h"
#include "app/studies/MyStudiesBrowserView.h"
#include "app/widgets/PlaceholderView.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

namespace corvane {

class AppState;

// The library browsers of the main window still to be built; each gets the
// action that goes back to the hub.

// The studies browser with what this layer gives it: the way back to the hub
// and the pack export sheet.
MyStudiesBrowserView* makeMyStudiesBrowserView(AppState& appState, std::function<void()> onReturnToHub,
                                               QWidget* parent = nullptr);

// The exercises browser, framed by the browser shell with its sidebar always shown.
class ExercisesBrowserView : public BrowserShellView {
    Q_OBJECT
  public:
    ExercisesBrowserView(AppState& appState, std::function<void()> onReturnToHub, QWidget* parent = nullptr);

    const QSet<QString>& selection() const { return selection_; }
    void setSelection(QSet<QString> ids);

    // The areas handed to the shell.
    QWidget* browserToolbar();
    QWidget* browserSidebar();
    QWidget* browserContent();
    QWidget* selectionActions();

  private:
    AppState& appState_;
    QSet<QString> selection_;
};

} // namespace corvane
