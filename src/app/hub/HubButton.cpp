/*
 * Draws a clickable logo that runs whatever action it is given, and builds the variant that
 * library screens use to go back to the hub. The caller's callback is moved into the click
 * connection, so the button keeps it for as long as it lives.
 */
#include "app/hub/HubButton.h"
#include "app/look/AppTooltip.h"
#include "app/state/AppState.h"
#include "app/state/Navigator.h"

#include <QIcon>
#include <QPainter>

namespace corvane {

HubButton::HubButton(std::function<void()> action, const QString& tooltip, AppTooltips* tooltips,
                     QWidget* parent)
    : KeyButton(parent) {
    setObjectName(QStringLiteral("corvane.hub"));
    setMinimumSize(24, 24);
    // On the widget, so leaving it gives back whatever cursor was there.
    setCursor(Qt::PointingHandCursor);
    // Without a tooltip service the text still reaches screen readers, as the accessible name.
    if (tooltips)
        tooltips->give(this, tooltip);
    else
        setAccessibleName(tooltip);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void HubButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (isDown())
        p.setOpacity(0.7);
    // Rendered for the widget's own pixel ratio, so the logo stays sharp on a scaled screen. In a
    // 24-pixel square it starts at (24 - 18) / 2 = 3.
    const QPixmap logo =
        QIcon(QStringLiteral(":/symbols/CorvaneLogo.svg")).pixmap(QSize(18, 18), devicePixelRatioF());
    p.drawPixmap(QPointF((width() - 18) / 2.0, (height() - 18) / 2.0), logo);
}

HubButton* hubReturnButton(QWidget* parent, AppState& appState, std::function<void()> onReturnToHub) {
    return new HubButton(std::move(onReturnToHub), QStringLiteral("Retour à l'accueil"),
                         appState.services().tooltips, parent);
}

void returnToHub(Navigator& navigator) {
    navigator.showHub();
}

} // namespace corvane
