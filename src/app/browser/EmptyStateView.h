#pragma once

#include "app/browser/GamesBrowserBars.h"
#include "app/browser/frame/BrowserEmptyState.h"

#include <QList>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace corvane {

class BusyIndicator;

// In place of a games table with no row: a large symbol, a title, one
// sentence and the buttons that lead out (a spinner while the index builds).
class EmptyStateView : public BrowserBar {
    Q_OBJECT
  public:
    explicit EmptyStateView(QWidget* parent = nullptr);

    // `message` replaces the state's own sentence when given.
    void setState(BrowserEmptyState state, const QList<EmptyStateAction>& actions,
                  const QString& message = {});
    BrowserEmptyState state() const { return state_; }

    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }
    QList<QPushButton*> buttons() const;
    BusyIndicator* spinner() const { return spinner_; }

    static constexpr int messageWidth = 460;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  signals:
    // `button` anchors what the action opens (the pseudo popover).
    void actionTriggered(corvane::EmptyStateAction::Kind kind, QPushButton* button);

  private:
    void fitMessage();

    BrowserEmptyState state_ = BrowserEmptyState::emptyLibrary;
    QLabel* symbol_;
    QLabel* title_;
    QLabel* message_;
    QWidget* buttonRow_;
    QHBoxLayout* buttonLayout_;
    BusyIndicator* spinner_;
};

} // namespace corvane
