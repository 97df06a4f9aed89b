#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace corvane {

// Asks for a branch's short name: a field, "Annuler" and "Enregistrer".
// Only "Enregistrer" accepts; every other way out saves nothing.
class BranchNameDialog : public QDialog {
    Q_OBJECT
  public:
    static inline const QString title = QStringLiteral("Nom de la branche");
    static inline const QString message =
        QStringLiteral("Un nom court pour retrouver cette ligne (affiché dans les branches, le fil d'Ariane "
                       "et la barre des lignes).");

    BranchNameDialog(const QString& draft, QWidget* parent);

    QString draft() const;
    QLineEdit& field() const { return *field_; }
    QPushButton& cancelButton() const { return *cancel_; }
    QPushButton& saveButton() const { return *save_; }

  private:
    QLineEdit* field_;
    QPushButton* cancel_;
    QPushButton* save_;
};

} // namespace corvane
