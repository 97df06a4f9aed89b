/*
 * Two small widgets of a game window: a fixed-height bar that counts the open sessions, and a
 * training page with a heading, a title and a quit button. The bar counts again whenever the
 * sessions store reports a change, and paints its own background and top rule. The training page
 * is filled once, at construction, from the session's controller, and keeps only a weak reference
 * to it afterwards.
 */
#include "app/game/GamePlaceholders.h"

#include "app/look/Palette.h"
#include "app/look/Typography.h"
#include "app/state/AppState.h"
#include "core/session/TrainingController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

StatusBarView::StatusBarView(AppState& appState, QWidget* parent) : QWidget(parent), appState_(appState) {
    setObjectName(QStringLiteral("corvane.statusBar"));
    setFixedHeight(26);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    label_ = new QLabel(this);
    label_->setFont(Typography::regular11());
    label_->setTextFormat(Qt::PlainText);
    label_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(label_);
    layout->addStretch();
    connect(&appState.sessionsStore(), &SessionsStore::sessionsChanged, this, &StatusBarView::refresh);
    // The signal only reports later changes, so the first count is taken here, once label_ exists.
    refresh();
}

QString StatusBarView::text() const {
    return label_->text();
}

void StatusBarView::refresh() {
    const auto count = appState_.sessionsStore().sessions().size();
    label_->setText(count == 1 ? QStringLiteral("1 partie ouverte")
                               : QStringLiteral("%1 parties ouvertes").arg(count));
}

void StatusBarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Colours are resolved at each paint, so no brush or pen has to be renewed when the colour
    // scheme changes.
    p.fillRect(rect(), Palette::backgroundAlt.resolve(this));
    p.setPen(Palette::border.resolve(this));
    p.drawLine(rect().topLeft(), rect().topRight());
}

TrainingBoardView::TrainingBoardView(GameSession& session, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("corvane.trainingBoard"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* label = new QLabel(QStringLiteral("Entraînement"), this);
    label->setFont(Typography::bold18());
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    // A session without a controller gives an empty title and an empty weak pointer below, so the
    // button then does nothing.
    const std::shared_ptr<TrainingController> training = session.training();
    auto* title = new QLabel(training ? training->title() : QString(), this);
    title->setObjectName(QStringLiteral("corvane.trainingBoard.title"));
    // QLabel detects rich text by itself; plain text shows a title that contains tags literally.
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
