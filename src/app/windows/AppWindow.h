#pragma once

#include "core/settings/Settings.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>

namespace corvane {

// A top-level window of the application: an ordinary window or a panel (the
// hub). The owner decides what closing it does; the window never frees itself.
class AppWindow : public QMainWindow {
    Q_OBJECT
  public:
    enum class Kind { ordinary, panel };

    explicit AppWindow(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }

    // Asked when the user closes the window; false keeps it open.
    std::function<bool()> shouldClose;

    void bringToFront();
    void orderOut() { hide(); }
    // Closes without asking `shouldClose`.
    void closeWithoutAsking();

    // The user's moves and resizes are kept in the settings under this key.
    // The frame is saved under `key` in `settings`.
    void setFrameAutosaveName(const QString& key, Settings* settings) {
        autosaveName_ = key;
        frameSettings_ = settings;
    }
    static QRect savedFrame(const Settings& settings, const QString& key);

    // Whether any visible ordinary window other than `except` is open.
    static bool anyOtherOrdinaryWindowVisible(const QWidget* except);

  signals:
    // The window became the active one.
    void becameKey();
    // The user resized the window (not the program).
    void userResized(QSize size);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void saveFrame();

    Kind kind_;
    QString autosaveName_;
    QPointer<Settings> frameSettings_;
    bool closingWithoutAsking_ = false;
};

} // namespace corvane
