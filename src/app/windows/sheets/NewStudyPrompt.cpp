/*
 * Asks for the title of a new study in a window-modal prompt. The constructor does all the work:
 * the create button ends the prompt with accept(), the cancel button with reject(). Nothing here
 * checks the text, so an empty title is accepted too and is left to the caller to judge.
 */
#include "app/windows/sheets/NewStudyPrompt.h"

#include "app/look/Appearance.h"
#include "app/look/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

NewStudyPrompt::NewStudyPrompt(Settings* settings, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("corvane.newStudyPrompt"));
    setWindowTitle(QStringLiteral("Nouvelle étude"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);

    auto* title = new QLabel(QStringLiteral("Nouvelle étude"), this);
    title->setFont(Typography::bold18());
    layout->addWidget(title);
    message_ = new QLabel(QStringLiteral("Donnez un titre à votre répertoire d'ouverture."), this);
    message_->setObjectName(QStringLiteral("corvane.newStudyPrompt.message"));
    message_->setFont(Typography::regular13());
    message_->setWordWrap(true);
    layout->addWidget(message_);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("corvane.newStudyPrompt.title"));
    field_->setPlaceholderText(QStringLiteral("Titre (ex. Néo Catalane)"));
    // With the 20 pixel margins on both sides this makes the prompt at least 400 wide, and the
    // message wraps to the width it gets.
    field_->setMinimumWidth(360);
    layout->addWidget(field_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Annuler"), this);
    cancel_->setObjectName(QStringLiteral("corvane.newStudyPrompt.cancel"));
    create_ = new QPushButton(QStringLiteral("Créer"), this);
    create_->setObjectName(QStringLiteral("corvane.newStudyPrompt.create"));
    // Return in the text field presses this button.
    create_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(create_);
    layout->addLayout(buttons);
    connect(create_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    WindowAppearance::attach(this, settings);
    // Typing can start at once, without a click in the field first.
    field_->setFocus();
}

} // namespace corvane
