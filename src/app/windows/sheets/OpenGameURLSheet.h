#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace corvane {

class AppState;
class BusyIndicator;

// The sheet where a Lichess, Chess.com or .pgn address is pasted and its game
// opened through AppState::openGameFromURL. It never closes itself: every way
// out calls `onDismiss`, and its presenter closes it.
class OpenGameURLSheet : public QDialog {
    Q_OBJECT
  public:
    enum class LinkKind { lichessGame, chessComGame, pgnFileLink };
    // `error` holds its text; `idle` shows the detected kind.
    enum class Phase { idle, loading, error };

    OpenGameURLSheet(AppState& appState, std::function<void()> onDismiss, QWidget* parent = nullptr);

    // Plain substring and suffix tests on the lower-cased, trimmed text; only the badge uses it.
    static std::optional<LinkKind> detectedKind(const QString& text);
    static QString badgeName(LinkKind kind);

    Phase phase() const { return phase_; }
    const QString& errorText() const { return error_; }
    bool canOpen() const;
    void submit();
    // The clipboard's text, trimmed, replaces the field's; no text changes nothing.
    void pasteFromClipboard();

    QLineEdit* field() const { return field_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* cancelButton() const { return cancel_; }
    QToolButton* closeButton() const { return close_; }
    QPushButton* pasteButton() const { return paste_; }
    // The text of the status line: the badge, the progress or the error.
    QLabel* statusLabel() const { return statusText_; }

  public slots:
    // Escape: the presenter decides.
    void reject() override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void setPhase(Phase phase, const QString& error = {});
    void refresh();
    void styleField();

    AppState& appState_;
    std::function<void()> onDismiss_;
    Phase phase_ = Phase::idle;
    QString error_;
    QLineEdit* field_;
    QPushButton* paste_;
    QPushButton* open_;
    QPushButton* cancel_;
    QToolButton* close_;
    QLabel* dot_;
    QLabel* errorIcon_;
    BusyIndicator* spinner_;
    QLabel* statusText_;
};

} // namespace corvane
