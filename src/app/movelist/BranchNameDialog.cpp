/*
 * Builds a window-modal form around one text field that starts with the given draft. Both buttons
 * only close the dialog with a result; the caller reads draft() after an accepted one and does the
 * saving itself.
 */
#include "app/movelist/BranchNameDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

BranchNameDialog::BranchNameDialog(const QString& draft, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("corvane.branchNameDialog"));
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    auto* heading = new QLabel(title, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* text = new QLabel(message, this);
    text->setWordWrap(true);
    text->setMinimumWidth(300);
    layout->addWidget(text);
    field_ = new QLineEdit(draft, this);
    field_->setPlaceholderText(QStringLiteral("ex. Attaque Fegatello"));
    field_->setAccessibleName(title);
    layout->addWidget(field_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Annuler"), this);
    save_ = new QPushButton(QStringLiteral("Enregistrer"), this);
    // Escape rejects through the dialog itself; Return saves.
    cancel_->setAutoDefault(false);
    // A push button in a dialog is auto-default unless told otherwise, so Return would press
    // "Annuler" whenever it had the focus; that is why it is switched off above.
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &QDialog::accept);
}

// Returns the text as typed, untrimmed and possibly empty.
QString BranchNameDialog::draft() const {
    return field_->text();
}

} // namespace corvane
