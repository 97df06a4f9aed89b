/*
 * Shows the latest exercise session as a strip with a symbol, a summary and, when there were
 * misses, one clickable chip per miss and a replay button. The card does not update its parts in
 * place: each change of the last session or of the palette empties the row and builds it again
 * from the model's record. Chips and the replay button carry copies of the data they act on and
 * hand them back to the model when clicked. A chip paints itself and resolves its colours at each
 * paint, while the card's labels get theirs during the rebuild.
 */
#include "app/exercises/LastSessionCard.h"

#include "app/exercises/ExercisesBrowserModel.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace corvane {

namespace {

// Shared by sizeHint and paintEvent. The measured width fits the drawn text only while both use
// the same numbers.
constexpr int chipSymbolSize = 9;
constexpr int chipHPadding = 6;
constexpr int chipVPadding = 2;
constexpr int chipSpacing = 3;

// Used for both measuring and painting. A font changed in only one of the two would cut the title
// or leave a gap.
QFont chipFont(const QWidget* widget) {
    QFont font = widget->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}

AdaptiveColor chipColor(bool revealed) {
    return revealed ? Palette::warning : Palette::danger;
}

} // namespace

MissChipButton::MissChipButton(const ExerciseMiss& miss, QWidget* parent)
    : QAbstractButton(parent), miss_(miss) {
    // The title is stored as the button's text, which sizeHint measures and paintEvent draws.
    setText(miss.title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

// For a title 50 pixels wide and 15 high, the width is 6 * 2 + 9 + 3 + 50 = 74 and the height is
// max(15, 9) + 2 * 2 = 19.
QSize MissChipButton::sizeHint() const {
    const QFontMetrics metrics(chipFont(this));
    return {chipHPadding * 2 + chipSymbolSize + chipSpacing + metrics.horizontalAdvance(text()),
            std::max(metrics.height(), chipSymbolSize) + chipVPadding * 2};
}

void MissChipButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = chipColor(miss_.revealed).resolve(this);
    QColor fill = color;
    // The fill is the chip's own colour at 15% opacity, so the symbol and title in full colour
    // stand out against it.
    fill.setAlphaF(0.15);
    QPainterPath capsule;
    // The half-pixel inset keeps the smoothed edge inside the widget. A 74 by 19 chip gives a 73
    // by 18 box, and a radius of half the height, 9, makes both ends full half circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, fill);
    const ExercisesBrowserModel::MissChip chip = ExercisesBrowserModel::missChip(miss_);
    // The device pixel ratio is passed on so that the symbol stays sharp on high-density screens.
    const QPixmap symbol = SymbolIcons::pixmap(chip.symbol, chipSymbolSize, color, devicePixelRatioF());
    painter.drawPixmap(QPointF(chipHPadding, (height() - chipSymbolSize) / 2.0), symbol);
    painter.setFont(chipFont(this));
    painter.setPen(color);
    // The text starts at 6 + 9 + 3 = 18. In a chip 74 wide that leaves 74 - 18 - 6 = 50 pixels,
    // just the title's width from sizeHint.
    const int textLeft = chipHPadding + chipSymbolSize + chipSpacing;
    painter.drawText(QRect(textLeft, 0, width() - textLeft - chipHPadding, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

LastSessionCard::LastSessionCard(ExercisesBrowserModel& browser, AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), browser_(browser), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.exercises.lastSession"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(12, 6, 12, 6);
    row_->setSpacing(8);
    connect(&browser_, &ExercisesBrowserModel::lastSessionChanged, this, &LastSessionCard::rebuild);
    rebuild();
}

// Empty without a record or without misses, since rebuild leaves chipStrip_ null in both cases.
// The pointers are valid only until the next rebuild, so do not keep them.
QList<MissChipButton*> LastSessionCard::chips() const {
    return chipStrip_ ? chipStrip_->findChildren<MissChipButton*>() : QList<MissChipButton*>();
}

void LastSessionCard::rebuild() {
    // Deleting a layout item does not delete its widget, so the two are released separately;
    // spacers and stretches have no widget. deleteLater matters because a rebuild may be reached
    // from the click of a chip or of the replay button, which must outlive its own handler.
    while (QLayoutItem* item = row_->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The old widgets are on their way out, so the pointers are cleared before the early return
    // below. The accessors then give null instead of a widget about to be deleted.
    symbol_ = nullptr;
    summary_ = nullptr;
    chipStrip_ = nullptr;
    replay_ = nullptr;
    const std::optional<ExerciseSessionRecord> record = browser_.lastSession();
    setVisible(record.has_value());
    if (!record)
        return;

    // A session without misses gets the seal in the success colour and neither chips nor replay
    // button; any miss gives the cap in the accent colour.
    const bool clean = record->misses.isEmpty();
    symbolName_ = clean ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("graduationcap.fill");
    symbol_ = new QLabel(this);
    symbol_->setObjectName(QStringLiteral("corvane.exercises.lastSession.symbol"));
    symbol_->setPixmap(SymbolIcons::pixmap(
        symbolName_, 13, (clean ? Palette::success : Palette::accent).resolve(this), devicePixelRatioF()));
    row_->addWidget(symbol_);

    summary_ = new QLabel(ExercisesBrowserModel::lastSessionSummary(*record), this);
    summary_->setObjectName(QStringLiteral("corvane.exercises.lastSession.summary"));
    summary_->setTextFormat(Qt::PlainText);
    QFont font = summary_->font();
    font.setPixelSize(13);
    summary_->setFont(font);
    QPalette palette = summary_->palette();
    palette.setColor(QPalette::WindowText, Palette::textPrimary.resolve(this));
    summary_->setPalette(palette);
    giveTooltip(tooltips_, summary_, ExercisesBrowserModel::lastSessionDate(*record));
    row_->addWidget(summary_);

    if (!clean) {
        auto* dot = new QLabel(QStringLiteral("·"), this);
        QPalette faint = dot->palette();
        faint.setColor(QPalette::WindowText, Palette::textDisabled.resolve(this));
        dot->setPalette(faint);
        row_->addWidget(dot);

        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("corvane.exercises.lastSession.chips"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        chipStrip_ = new QWidget;
        auto* chips = new QHBoxLayout(chipStrip_);
        chips->setContentsMargins(0, 0, 0, 0);
        chips->setSpacing(6);
        for (const ExerciseMiss& miss : record->misses) {
            auto* chip = new MissChipButton(miss, chipStrip_);
            chip->setObjectName(QStringLiteral("corvane.exercises.missChip"));
            giveTooltip(tooltips_, chip, ExercisesBrowserModel::missChip(miss).tooltip);
            // The miss is captured by value, because the loop's reference points into the local
            // record, which is gone by the time of a click.
            connect(chip, &QAbstractButton::clicked, this,
                    [this, miss] { browser_.revealMissedExercise(miss); });
            chips->addWidget(chip);
        }
        chips->addStretch();
        // The strip was created without a parent and belongs to the scroll area from here on.
        // setWidget also turns on the strip's autoFillBackground, so switching it off has to come
        // afterwards.
        scroll->setWidget(chipStrip_);
        // The scroll area fills what it holds: the chips stay on the card's ground.
        chipStrip_->setAutoFillBackground(false);
        // Measured once the chips are in, so the area is one chip high. With both scroll bars off,
        // chips beyond the width are reached by scrolling without a bar.
        scroll->setFixedHeight(chipStrip_->sizeHint().height());
        row_->addWidget(scroll, 1);
    } else {
        // Takes the free width that the chip area would take, so the symbol and summary stay at
        // the left.
        row_->addStretch(1);
    }
    row_->addSpacing(8);
    if (!clean) {
        replay_ = new QPushButton(QStringLiteral("Les rejouer"), this);
        replay_->setObjectName(QStringLiteral("corvane.exercises.replayMisses"));
        replay_->setFlat(true);
        replay_->setCursor(Qt::PointingHandCursor);
        QFont small = replay_->font();
        small.setPixelSize(13);
        replay_->setFont(small);
        QPalette accent = replay_->palette();
        accent.setColor(QPalette::ButtonText, Palette::accent.resolve(this));
        replay_->setPalette(accent);
        // The handler keeps its own copy of the record, so the button replays the session this
        // card shows.
        connect(replay_, &QPushButton::clicked, this,
                [this, record = *record] { browser_.replayMisses(record); });
        row_->addWidget(replay_);
    }
}

void LastSessionCard::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::surface.resolve(this));
}

// A rebuild sets palettes on the child widgets only, so it does not raise another palette change
// on the card itself.
void LastSessionCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The symbol and the texts are coloured for one appearance.
    paletteFollower_.follow(event, [this] { rebuild(); });
}

} // namespace corvane
