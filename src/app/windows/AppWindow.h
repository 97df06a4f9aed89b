#pragma once

#include "core/settings/Settings.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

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
    // The application's windows on screen, in the order they were made.
    static QList<AppWindow*> shownWindows();

    // Moves and sizes the window as the program wants it: the window system's
    // word that it is so is not taken for a move or a resize of the user's.
    void placeAt(QPoint topLeft, QSize size);
    // The area the program's placings keep the window in, by the point its
    // frame starts at. The frame's borders are known only once the window is
    // on screen: a placing they push out of the area is then made again.
    void keepInside(std::function<QRect(QPoint)> area) { keepInside_ = std::move(area); }
    // What the window manager's frame adds around the content; none until the window is framed.
    QMargins frameMargins() const;
    // Where a window whose frame starts at `topLeft`, with content of `size`,
    // goes to lie inside `area`: the frame's new top-left corner, and the
    // content's size, shrunk if need be but never below `minimum`. `frame` is
    // what the title bar and borders add around the content.
    static QRect fitted(QPoint topLeft, QSize size, QSize minimum, const QRect& area, QMargins frame = {});

  signals:
    // The window became the active one.
    void becameKey();
    // The user resized the window (not the program).
    void userResized(QSize size);
    // The user moved the window (not the program): where its frame now starts.
    void userMoved(QPoint topLeft);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void saveFrame();
    void refitPlacing();

    Kind kind_;
    quint64 order_;
    std::optional<QPoint> placedAt_;
    std::optional<QSize> placedSize_;
    std::function<QRect(QPoint)> keepInside_;
    QString autosaveName_;
    QPointer<Settings> frameSettings_;
    bool closingWithoutAsking_ = false;
};

} // namespace corvane
