/*
 * Lays out a centred column with a heading, the training's title and a button that quits the
 * training. Everything is built once in the constructor from the session's training at that
 * moment; no signal refreshes the title afterwards.
 */
#include "app/gamewindow/GamePlaceholders.h"

#include "app/look/Typography.h"
#include "core/session/GameSession.h"
#include "core/session/TrainingController.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

TrainingBoardView::TrainingBoardView(GameSession& session, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("corvane.trainingBoard"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* label = new QLabel(QStringLiteral("Entraînement"), this);
    label->setFont(Typography::bold18());
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    // May be null when the session holds no training: the title then stays blank, and the button
    // finds nothing to lock and does nothing.
    const std::shared_ptr<TrainingController> training = session.training();
    auto* title = new QLabel(training ? training->title() : QString(), this);
    title->setObjectName(QStringLiteral("corvane.trainingBoard.title"));
    // A title with angle brackets or ampersands shows as typed instead of being read as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setFont(Typography::regular13());
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    layout->addWidget(title);
    auto* quit = new QPushButton(QStringLiteral("Quitter l'entraînement"), this);
    quit->setObjectName(QStringLiteral("corvane.trainingBoard.quit"));
    // The controller may go with this view: it is held only while it quits.
    connect(quit, &QPushButton::clicked, this, [weak = std::weak_ptr<TrainingController>(training)] {
        if (const std::shared_ptr<TrainingController> controller = weak.lock())
            controller->quit();
    });
    layout->addWidget(quit, 0, Qt::AlignCenter);
    layout->addStretch();
}

} // namespace corvane
