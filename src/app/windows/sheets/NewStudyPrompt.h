#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

class Settings;

// The alert that asks for the title of a new study: "Créer" accepts,
// "Annuler" rejects. It only asks; the main window decides what follows.
class NewStudyPrompt : public QDialog {
    Q_OBJECT
  public:
    // Its colours follow the appearance setting of `settings` (dark without them).
    NewStudyPrompt(Settings* settings, QWidget* parent = nullptr);

    QLineEdit* titleField() const { return field_; }
    QLabel* messageLabel() const { return message_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    QLabel* message_;
    QLineEdit* field_;
    QPushButton* create_;
    QPushButton* cancel_;
};

} // namespace corvane
