#pragma once

#include "core/shortcuts/ShortcutsListModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QMessageBox;
class QPushButton;
class QToolButton;

namespace corvane {

class AppTooltips;
class ShortcutRecorder;

// The caps of one binding, side by side: modifiers in the system font, the
// key in the monospaced one.
class KeyCapsView : public QWidget {
    Q_OBJECT
  public:
    explicit KeyCapsView(QWidget* parent = nullptr);
    void setCaps(const QStringList& caps);
    const QStringList& caps() const { return caps_; }
    // Each cap's rectangle, left to right.
    std::vector<QRectF> capRects() const;
    QSize sizeHint() const override;

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QStringList caps_;
};

// One action's row: the custom marker, the label, and its caps or, while it
// records, the prompt with the recorder and a cancel button.
class ShortcutRow : public QWidget {
    Q_OBJECT
  public:
    ShortcutRow(ShortcutsListModel& model, int row, AppTooltips* tooltips, QWidget* parent = nullptr);
    void refresh();
    QWidget* marker() const { return marker_; }
    KeyCapsView* caps() const { return caps_; }
    ShortcutRecorder* recorder() const { return recorder_; }
    QToolButton* cancelButton() const { return cancel_; }
    bool isRecording() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ShortcutsListModel& model_;
    int row_;
    AppTooltips* tooltips_;
    QWidget* marker_ = nullptr;
    QWidget* capsHolder_ = nullptr;
    QWidget* recording_ = nullptr;
    KeyCapsView* caps_ = nullptr;
    ShortcutRecorder* recorder_ = nullptr;
    QToolButton* cancel_ = nullptr;
};

// The "Raccourcis" tab: the nineteen in-game actions and their keys. A click
// on the keys records new ones; Backspace restores the default, Escape
// abandons; keys another action holds are refused until the user replaces
// them. A footer button resets everything after a confirmation.
class ShortcutsSettingsTab : public QWidget {
    Q_OBJECT
  public:
    ShortcutsSettingsTab(ShortcutsStore& store, AppTooltips* tooltips, QWidget* parent = nullptr);

    ShortcutsListModel& model() { return model_; }
    const std::vector<ShortcutRow*>& rows() const { return rows_; }
    // The divider after each row; none after the last.
    const std::vector<QWidget*>& dividers() const { return dividers_; }
    QPushButton* resetButton() const { return reset_; }
    // The open alerts, while shown.
    QMessageBox* conflictAlert() const { return conflictAlert_; }
    QMessageBox* resetConfirmation() const { return resetConfirmation_; }
    void setBeep(std::function<void()> beep);

  private:
    void showConflict();
    void confirmReset();
    void refreshFooter();

    ShortcutsListModel model_;
    std::vector<ShortcutRow*> rows_;
    std::vector<QWidget*> dividers_;
    QPushButton* reset_ = nullptr;
    QPointer<QMessageBox> conflictAlert_;
    QPointer<QMessageBox> resetConfirmation_;
};

} // namespace corvane
