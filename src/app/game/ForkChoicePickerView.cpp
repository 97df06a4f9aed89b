/*
 * Draws the list of continuations offered at a fork as a small panel centred near the top of the
 * board area. The panel keeps no copy of the choice: forkChoiceChanged leads to refresh, which
 * sizes, shows or hides it, and painting reads the choice from the key commands again. Both go
 * through rows, so the measured lines and the drawn ones follow the same rules.
 */
#include "app/game/ForkChoicePickerView.h"

#include "app/look/Palette.h"
#include "core/model/NotationStyle.h"
#include "core/session/GameKeyCommands.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace corvane {

namespace {
constexpr int padding = 10;
constexpr int lineGap = 4;
} // namespace

ForkChoicePickerView::ForkChoicePickerView(GameKeyCommands& commands, QWidget* area)
    : QWidget(area), commands_(commands) {
    setObjectName(QStringLiteral("corvane.game.forkChooser"));
    // Clicks pass through to the board underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // The area's size changes without any fork signal, so its resize events are watched to keep
    // the panel centred.
    area->installEventFilter(this);
    connect(&commands_, &GameKeyCommands::forkChoiceChanged, this, &ForkChoicePickerView::refresh);
}

QStringList ForkChoicePickerView::rows() const {
    QStringList out;
    const auto& choice = commands_.forkChoice();
    if (!choice || !choice->anchor)
        return out;
    int index = 0;
    for (const auto& child : choice->anchor->children()) {
        // Skipped children do not advance the index. With children A, an ephemeral one and B, a
        // selectedIndex of 1 marks B.
        if (child->isEphemeral())
            continue;
        const QString move = localizedSAN(child->san().value_or(QString()));
        out << (index == choice->selectedIndex ? QStringLiteral("▸ ") : QStringLiteral("   ")) + move;
        ++index;
    }
    return out;
}

void ForkChoicePickerView::refresh() {
    const QStringList lines = rows();
    if (lines.isEmpty()) {
        hide();
        return;
    }
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(QStringLiteral("Choisir la suite"));
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // The extra line is the title. Three moves with a font height of 16 give 4 * (16 + 4) + 20 =
    // 100.
    const int height = (static_cast<int>(lines.size()) + 1) * (metrics.height() + lineGap) + 2 * padding;
    resize(width + 2 * padding + 8, height);
    move((parentWidget()->width() - this->width()) / 2, 12);
    show();
    raise();
    QWidget::update();
}

bool ForkChoicePickerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        move((parentWidget()->width() - width()) / 2, 12);
    // The event is only observed; returning false lets the area handle it as usual.
    return false;
}

void ForkChoicePickerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Palette::borderEmphasis.resolve(this));
    painter.setBrush(Palette::surfaceRaised.resolve(this));
    painter.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 8, 8);
    const QFontMetrics metrics(font());
    // drawText takes the baseline, so the ascent is added to keep the title's top inside the
    // padding.
    int y = padding + metrics.ascent();
    painter.setPen(Palette::textSecondary.resolve(this));
    painter.drawText(padding, y, QStringLiteral("Choisir la suite"));
    const auto& choice = commands_.forkChoice();
    const QStringList lines = rows();
    for (int i = 0; i < lines.size(); ++i) {
        y += metrics.height() + lineGap;
        const bool selected = choice && i == choice->selectedIndex;
        painter.setPen(selected ? Palette::accent.resolve(this) : Palette::textPrimary.resolve(this));
        painter.drawText(padding, y, lines[i]);
    }
}

} // namespace corvane
