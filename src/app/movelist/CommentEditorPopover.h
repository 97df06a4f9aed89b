#pragma once

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class QPlainTextEdit;
class QPushButton;

namespace corvane {

// The small editor of one move's comment. Return starts a new line and Tab
// moves on to the buttons. "Enregistrer" (Ctrl+Return) saves the text trimmed,
// a blank text counting as a deletion; "Annuler" (Escape) cancels;
// "Supprimer" (Ctrl+Shift+Backspace) exists only for a comment that existed.
class CommentEditorPopover : public QFrame {
    Q_OBJECT
  public:
    CommentEditorPopover(const QString& initialText, std::function<void(std::optional<QString>)> onSave,
                         std::function<void()> onCancel, QWidget* parent = nullptr);

    void save();
    QPlainTextEdit& editor() const { return *editor_; }
    // Null without an initial comment.
    QPushButton* deleteButton() const { return delete_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::function<void(std::optional<QString>)> onSave_;
    std::function<void()> onCancel_;
    QPlainTextEdit* editor_;
    QPushButton* delete_ = nullptr;
};

} // namespace corvane
