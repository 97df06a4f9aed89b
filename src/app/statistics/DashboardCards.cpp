/*
 * Draws the dashboard's framed pieces: section cards, key figure cards, the verdict capsule and a
 * button made of one symbol. Constructors lay out the children once, while the colours of the
 * frames, the capsule and the symbol are resolved again in paintEvent against the widget itself,
 * so a repaint takes the palette that holds at that moment. makeKeyFiguresRow runs the whole path,
 * from a report through keyFigures to one card per figure.
 */
#include "app/statistics/DashboardCards.h"

#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/statistics/DashboardLook.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvane {

QFont sectionTitleFont() {
    QFont font = dashboardFont(9, QFont::Bold);
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return font;
}

SectionCard::SectionCard(const QString& title, QWidget* content, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);
    // With an empty title title_ stays null, so a caller of titleLabel() has to allow for that.
    if (!title.isEmpty()) {
        title_ = new ToneLabel(title, sectionTitleFont(), Palette::textTertiary);
        title_->setObjectName(QStringLiteral("corvane.statistics.sectionTitle"));
        stack->addWidget(title_, 0, Qt::AlignLeft);
    }
    // The alignment keeps the content at its own size in the top left corner; without it the
    // layout would stretch it over the whole card.
    stack->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SectionCard::paintEvent(QPaintEvent*) {
    paintCard(this, QColor(255, 255, 255, 10), Palette::border.resolve(this), 10);
}

KeyFigureCard::KeyFigureCard(const KeyFigure& figure, QWidget* parent) : QWidget(parent), tone_(figure.tone) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(6);
    stack->addWidget(new ToneLabel(figure.label, sectionTitleFont(), Palette::textTertiary));
    value_ = new ToneLabel(figure.value, dashboardFont(28, QFont::Bold, true), figure.tone);
    value_->setObjectName(QStringLiteral("corvane.statistics.keyFigure.value"));
    stack->addWidget(value_);
    auto* details = new QHBoxLayout;
    details->setSpacing(10);
    const QStringList texts = keyFigureDetails(figure.whiteText, figure.blackText, figure.note);
    for (int i = 0; i < texts.size(); ++i) {
        // The note is recognised by its place alone: keyFigureDetails puts it last whenever there
        // is one. With "B", "N" and a note, i = 2 is the note; that order must hold for it to get
        // its own font and colour.
        const bool isNote = figure.note && i == texts.size() - 1;
        auto* label =
            isNote ? new ToneLabel(texts[i], dashboardFont(9), Palette::textTertiary)
                   : new ToneLabel(texts[i], dashboardFont(10, QFont::Normal, true), Palette::textSecondary);
        details->addWidget(label);
        details_.append(label);
    }
    details->addStretch(1);
    stack->addLayout(details);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void KeyFigureCard::paintEvent(QPaintEvent*) {
    const QColor tone = tone_.resolve(this);
    paintCard(this, withAlpha(tone, 0.08), withAlpha(tone, 0.25), 10);
}

QWidget* makeKeyFiguresRow(const DashboardStats::Report& report) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("corvane.statistics.keyFigures"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (const KeyFigure& figure : keyFigures(report))
        layout->addWidget(new KeyFigureCard(figure), 1, Qt::AlignVCenter);
    return row;
}

VerdictChip::VerdictChip(const ToneText& look, QWidget* parent) : QWidget(parent), look_(look) {
    setObjectName(QStringLiteral("corvane.statistics.verdictChip"));
    const QFontMetrics metrics(dashboardFont(9, QFont::DemiBold));
    // Left margin 6, dot 6, gap 4, the text, right margin 6. The text therefore starts at 16, the
    // offset paintEvent uses, and both must measure and draw with the same font or the word is cut
    // off.
    setFixedSize(6 + 6 + 4 + metrics.horizontalAdvance(look.text) + 6, metrics.height() + 4);
    setAccessibleName(look.text);
}

void VerdictChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = look_.color.resolve(this);
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(color, 0.12));
    // A radius of half the height makes the ends full half circles.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(6, box.height() / 2 - 3, 6, 6));
    painter.setPen(color);
    painter.setFont(dashboardFont(9, QFont::DemiBold));
    painter.drawText(box.adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, look_.text);
}

SymbolButton::SymbolButton(const QString& symbol, int symbolSize, AdaptiveColor color, QSize size,
                           QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), symbolSize_(symbolSize), color_(color), size_(size) {
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    // Only the Tab key gives the button focus; a click leaves it where it was.
    setFocusPolicy(Qt::TabFocus);
}

void SymbolButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    update();
}

void SymbolButton::setSymbolOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(opacity_);
    // The pixmap is asked for at each paint with the screen's pixel ratio, so it follows a move to
    // another screen.
    const QPixmap pixmap =
        SymbolIcons::pixmap(symbol_, symbolSize_, color_.resolve(this), devicePixelRatioF());
    // Centres the symbol in whole units: width 24 and symbol 14 give 5. A symbol larger than the
    // button gets a negative offset and is clipped evenly.
    const QPoint at((width() - symbolSize_) / 2, (height() - symbolSize_) / 2);
    painter.drawPixmap(at, pixmap);
}

} // namespace corvane
