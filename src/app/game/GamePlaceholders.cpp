#include "app/game/GamePlaceholders.h"

#include "app/look/Palette.h"
#include "app/look/Typography.h"
#include "app/state/AppState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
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
    p.fillRect(rect(), Palette::backgroundAlt.resolve(this));
    p.setPen(Palette::border.resolve(this));
    p.drawLine(rect().topLeft(), rect().topRight());
}

TrainingBoardView::TrainingBoardView(GameSession&, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("corvane.trainingBoard"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Entraînement"), this);
    label->setFont(Typography::bold18());
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

} // namespace corvane
