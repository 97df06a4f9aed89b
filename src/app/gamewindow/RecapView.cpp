/*
 * Shows the summary of an analysed game as a scrolling column of four cards and a footer: players,
 * accuracy gauges, move class table, evaluation graph, then date, opening code and engine. The
 * constructor builds the sections and prepares the animations, and the first show event starts
 * them. Names and tags come from the document and are read again when it reports a change, while
 * the figures come from a stored copy of the analysis result. setResult() replaces that copy,
 * rebuilds the table and moves the gauges from where they stand. The small widgets here resolve
 * their adaptive colours while painting, so a repaint is enough to pick up a new palette.
 */
#include "app/gamewindow/RecapView.h"

#include "app/board/ReduceMotion.h"
#include "app/inspector/EvalGraphView.h"
#include "app/look/MoveClassificationColors.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFill.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "app/widgets/ElidedText.h"
#include "core/analysis/GameClassificationBreakdown.h"
#include "core/model/GameDocument.h"

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QScrollArea>
#include <QSequentialAnimationGroup>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace corvane {

namespace {

QFont recapFont(double points, QFont::Weight weight, bool monospaced = false) {
    return Typography::sized(points, weight, monospaced);
}

// Fades a section and lowers it by `rise` without moving it in the layout,
// so the sections keep their places while they come in.
class RiseEffect : public QGraphicsEffect {
  public:
    using QGraphicsEffect::QGraphicsEffect;

    double opacity() const { return opacity_; }
    double rise() const { return rise_; }
    // The bounding rectangle depends on the rise, so the effect must announce its change as well
    // as ask for a repaint; otherwise the area drawn for the old rise could be used for the new
    // one.
    void set(double opacity, double rise) {
        opacity_ = opacity;
        rise_ = rise;
        updateBoundingRect();
        update();
    }
    // Covers the section both at its own place and lowered, so the shifted picture is not cut at
    // the bottom.
    QRectF boundingRectFor(const QRectF& rect) const override {
        return rect.united(rect.translated(0, rise_));
    }

  protected:
    void draw(QPainter* painter) override {
        // Once the section has fully arrived it is drawn directly, without going through a pixmap.
        if (opacity_ >= 1 && rise_ == 0) {
            drawSource(painter);
            return;
        }
        if (opacity_ <= 0)
            return;
        QPoint offset;
        // In logical coordinates the offset is where the pixmap belongs in the painter's own
        // system, so adding the rise to it is all the move takes.
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        painter->save();
        painter->setOpacity(opacity_);
        painter->drawPixmap(offset + QPointF(0, rise_), pixmap);
        painter->restore();
    }

  private:
    // Starting at zero keeps a section invisible until the appearance animation gives it a first
    // value.
    double opacity_ = 0;
    double rise_ = RecapView::rise;
};

// A player's colour disc. The circle is 20 wide inside a 22 square, which leaves room for the
// outline around it.
class Disc : public QWidget {
  public:
    Disc(QColor fill, QWidget* parent) : QWidget(parent), fill_(fill) { setFixedSize(22, 22); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::strokeMuted.resolve(this), 1));
        painter.setBrush(fill_);
        painter.drawEllipse(QRectF(1, 1, 20, 20));
    }

  private:
    QColor fill_;
};

// The players' line: side by side while the card holds both names whole
// beside the result, else one above the other, which is the least it asks for.
class PlayersLine : public QBoxLayout {
  public:
    static constexpr int sideBySideSpacing = 16;
    static constexpr int stackedSpacing = 8;
    PlayersLine() : QBoxLayout(LeftToRight) { setSpacing(sideBySideSpacing); }
    // Called after the direction and spacing have changed but before the items are placed, so
    // stretches altered here count in the same layout pass.
    std::function<void(bool stacked)> restacked;

    // Asks for the width of the widest item rather than the sum, because the line can always fall
    // back to stacking. Without this the card would never be made narrow enough to stack. The
    // height is that of the current direction.
    QSize minimumSize() const override {
        int widest = 0;
        for (int i = 0; i < count(); ++i)
            widest = std::max(widest, itemAt(i)->minimumSize().width());
        const QMargins m = contentsMargins();
        return {widest + m.left() + m.right(), QBoxLayout::minimumSize().height()};
    }
    void setGeometry(const QRect& rect) override {
        // The direction is settled before the base class places the items, and it is touched only
        // when it really changes, as changing it invalidates the layout.
        const bool stacked = rect.width() < sideBySideWidth();
        if (stacked != (direction() == TopToBottom)) {
            setDirection(stacked ? TopToBottom : LeftToRight);
            setSpacing(stacked ? stackedSpacing : sideBySideSpacing);
            if (restacked)
                restacked(stacked);
        }
        QBoxLayout::setGeometry(rect);
    }

  private:
    // Uses the side by side spacing whatever the present direction, so the switching width is the
    // same both ways and the line does not flicker between the two forms. With no margins and
    // items of 100, 40 and 120, it is 260 + 2 * 16 = 292: a width of 291 stacks and 292 does not.
    int sideBySideWidth() const {
        const QMargins m = contentsMargins();
        int width = m.left() + m.right() + sideBySideSpacing * std::max(0, count() - 1);
        for (int i = 0; i < count(); ++i)
            width += itemAt(i)->minimumSize().width();
        return width;
    }
};

class Symbol : public QWidget {
  public:
    Symbol(const QString& name, int points, AdaptiveColor color, QWidget* parent)
        : QWidget(parent), name_(name), color_(color) {
        setFixedSize(points + 2, points + 2);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The pixmap is requested for the screen's pixel ratio at each paint, which keeps the
        // symbol sharp when the window moves to another screen.
        const QPixmap pixmap = SymbolIcons::pixmap(name_, width(), color_.resolve(this), devicePixelRatioF());
        painter.drawPixmap(0, 0, pixmap);
    }

  private:
    QString name_;
    AdaptiveColor color_;
};

// A class's bar, its colour at 0.6 opacity. Painted with the alpha rather
// than through an opacity effect: effects do not nest inside the cards' own.
class Bar : public QWidget {
  public:
    Bar(AdaptiveColor color, QWidget* parent) : QWidget(parent), color_(color) {
        setObjectName(QStringLiteral("corvane.recap.bar"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = color_.resolve(this);
        fill.setAlphaF(0.6f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 2, 2);
        painter.fillPath(shape, fill);
    }

  private:
    AdaptiveColor color_;
};

// A bar area: the bar keeps to one edge and takes its share of the width.
class BarArea : public QWidget {
  public:
    BarArea(double fraction, AdaptiveColor color, bool alignRight, QWidget* parent)
        : QWidget(parent), fraction_(fraction), alignRight_(alignRight) {
        setFixedHeight(14);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        bar_ = new Bar(color, this);
    }
    QWidget* bar() const { return bar_; }
    QSize sizeHint() const override { return {0, 14}; }
    QSize minimumSizeHint() const override { return {0, 14}; }

  protected:
    void resizeEvent(QResizeEvent*) override {
        // With a width of 200 and a fraction of 0.25 the bar is 50 wide; aligned right it starts
        // at 150, otherwise at 0.
        const int w = int(std::lround(width() * fraction_));
        bar_->setGeometry(alignRight_ ? width() - w : 0, 0, w, height());
    }

  private:
    double fraction_;
    bool alignRight_;
    QWidget* bar_;
};

QWidget* divider(AdaptiveColor color, QWidget* parent) {
    auto* line = new PaletteFill(color, parent);
    line->setFixedHeight(1);
    return line;
}

// Builds a symbol and its text in one widget, so that hiding the widget removes both. The text is
// handed back through the reference for the caller to fill in.
QWidget* footerItem(const QString& symbol, RecapText*& text, QWidget* parent) {
    auto* item = new QWidget(parent);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new Symbol(symbol, 11, Palette::strokeMuted, item));
    text = new RecapText({}, recapFont(11, QFont::Normal), Palette::textQuaternary,
                         Qt::AlignLeft | Qt::AlignVCenter, item);
    row->addWidget(text);
    return item;
}

} // namespace

// Gauge.

RecapGauge::RecapGauge(QWidget* parent) : QWidget(parent), arcAnimation_(new QVariantAnimation(this)) {
    // The number and the ring are animated apart: value_ is set from outside, while arc_ follows
    // this animation.
    setFixedSize(sizeHint());
    arcAnimation_->setDuration(arcDurationMs);
    arcAnimation_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(arcAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        arc_ = v.toDouble();
        update();
    });
}

QSize RecapGauge::sizeHint() const {
    // The pen is centred on the circle and so reaches half its width beyond it on both sides,
    // hence one whole line width more than the diameter.
    return {diameter + lineWidth, diameter + lineWidth};
}

// Changes the number and its colour at once but normally leaves the ring to animateArcTo(). With
// reduced motion the ring takes the value directly, unless an arc animation already under way
// still owns it.
void RecapGauge::setValue(double percent) {
    value_ = percent;
    if (reduceMotion() && arcAnimation_->state() != QAbstractAnimation::Running)
        arc_ = percent;
    update();
}

// Starts from the arc now shown, so a call in mid-animation carries on without a jump. With
// reduced motion it only stops the old animation, and setValue() is then what moves the ring.
void RecapGauge::animateArcTo(double percent) {
    arcAnimation_->stop();
    if (reduceMotion())
        return;
    arcAnimation_->setStartValue(arc_);
    arcAnimation_->setEndValue(percent);
    arcAnimation_->start();
}

void RecapGauge::setHasFigure(bool hasFigure) {
    if (hasFigure == hasFigure_)
        return;
    hasFigure_ = hasFigure;
    update();
}

// Follows the number rather than the arc, so the colour passes through the accuracy bands while
// the number counts up.
QColor RecapGauge::shownColor() const {
    return hasFigure_ ? RecapView::accuracyColor(value_).resolve(this) : Palette::textTertiary.resolve(this);
}

QString RecapGauge::shownText() const {
    return hasFigure_ ? RecapView::accuracyText(value_) : QStringLiteral("—");
}

namespace {

QFont percentFont() {
    return recapFont(12, QFont::Normal);
}

// The number's box and the "%" below it, together centred in the gauge.
QRectF numberBox(const QFont& number) {
    const double side = RecapGauge::diameter + RecapGauge::lineWidth;
    const double numberHeight = QFontMetricsF(number).height();
    const double total = numberHeight + QFontMetricsF(percentFont()).height();
    return QRectF(0, (side - total) / 2, side, numberHeight);
}

} // namespace

// The width free for the digits inside the ring, found as the chord of the inner circle at the
// height where the digits come closest to the ring. For an inner radius of 30 and a reach of 18,
// that is 2 * sqrt(900 - 324) = 48, less 4 of air, so 44.
double RecapGauge::numberRoom(const QFont& font) {
    const QFontMetricsF metrics(font);
    const QRectF box = numberBox(font);
    // The digits stand on the baseline and rise to the cap height.
    const double baseline = box.center().y() - metrics.height() / 2 + metrics.ascent();
    const double top = baseline - metrics.capHeight();
    const double centre = (diameter + lineWidth) / 2.0;
    const double inner = diameter / 2.0 - lineWidth / 2.0;
    // The digits' top and baseline lie at different distances from the centre; the farther one has
    // the shorter chord and sets the limit.
    const double reach = std::max(std::abs(top - centre), std::abs(baseline - centre));
    // Digits that reach the ring have no room at all, and returning here also keeps the square
    // root below from a negative argument.
    if (reach >= inner)
        return 0;
    // A little air between the digits and the ring.
    return 2 * std::sqrt(inner * inner - reach * reach) - 4;
}

// Tries sizes from 24 points down until the text fits. The room is measured again for each size,
// since smaller digits sit elsewhere in the ring. At 12 points the font is taken even if the text
// is still too wide, which ends the loop.
QFont RecapGauge::numberFont(const QString& text) {
    for (int points = 24;; --points) {
        const QFont font = recapFont(points, QFont::Bold, true);
        if (points <= 12 || QFontMetricsF(font).horizontalAdvance(text) <= numberRoom(font))
            return font;
    }
}

void RecapGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of half a line width keeps the whole stroke inside the widget.
    const QRectF ring(lineWidth / 2.0, lineWidth / 2.0, diameter, diameter);
    painter.setPen(QPen(Palette::border.resolve(this), lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);
    // The clamp keeps an arc value outside 0 to 100 from drawing less than nothing or more than a
    // full turn.
    const double share = hasFigure_ ? std::clamp(arc_ / 100.0, 0.0, 1.0) : 0.0;
    const QColor color = shownColor();
    // An empty share is skipped, so that no round-capped stroke marks the track at zero.
    if (share > 0) {
        painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap));
        // From the top, clockwise.
        painter.drawArc(ring, 90 * 16, -int(std::lround(share * 360 * 16)));
    }
    const QString text = shownText();
    const QFont number = numberFont(text);
    painter.setFont(number);
    painter.setPen(color);
    // Without a figure the dash stands alone, in the middle of the ring.
    if (!hasFigure_) {
        painter.drawText(rect(), Qt::AlignCenter, text);
        return;
    }
    const QRectF box = numberBox(number);
    painter.drawText(box, Qt::AlignCenter, text);
    const QFont percent = percentFont();
    painter.setFont(percent);
    painter.setPen(Palette::textTertiary.resolve(this));
    painter.drawText(QRectF(0, box.bottom(), width(), QFontMetricsF(percent).height()), Qt::AlignCenter,
                     QStringLiteral("%"));
}

// Text.

RecapText::RecapText(const QString& text, const QFont& f, AdaptiveColor color, Qt::Alignment alignment,
                     QWidget* parent, Qt::TextElideMode elide)
    : QWidget(parent), text_(text), color_(color), alignment_(alignment), elide_(elide) {
    setFont(f);
    // Text that may not be elided must not be squeezed below its size hint, which the Minimum
    // policy ensures; other text may shrink and show an ellipsis.
    setSizePolicy(elide == Qt::ElideNone ? QSizePolicy::Minimum : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RecapText::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    // The size hints are computed from the text, so the layout must be told as well as the
    // painter.
    updateGeometry();
    update();
}

void RecapText::setColor(AdaptiveColor color) {
    color_ = color;
    update();
}

// With several lines allowed, the result holds the lines separated by line feeds, which
// paintEvent() and heightForWidth() rely on.
QString RecapText::shownText() const {
    if (maxLines_ > 1)
        return elidedLines(text_, font(), width(), maxLines_);
    return fontMetrics().elidedText(text_, elide_, width());
}

void RecapText::setMaxLines(int lines) {
    maxLines_ = std::max(1, lines);
    QSizePolicy policy = sizePolicy();
    // Layouts call heightForWidth() only when the size policy carries this flag, and a single line
    // has a height that does not depend on its width.
    policy.setHeightForWidth(maxLines_ > 1);
    setSizePolicy(policy);
    updateGeometry();
}

QSize RecapText::sizeHint() const {
    const QFontMetrics m = fontMetrics();
    // Room for every line, so the card never grows or clips as the width changes.
    return {m.horizontalAdvance(text_) + 1, maxLines_ > 1 ? maxLines_ * m.lineSpacing() : m.height()};
}

QSize RecapText::minimumSizeHint() const {
    if (maxLines_ > 1) {
        // The least width that holds it whole on its lines: a narrower card scrolls rather than cut it.
        int low = 1, high = sizeHint().width();
        while (low < high) {
            const int mid = (low + high) / 2;
            if (elidedLines(text_, font(), mid, maxLines_).contains(QChar(0x2026)))
                low = mid + 1;
            else
                high = mid;
        }
        return {high, sizeHint().height()};
    }
    if (elide_ == Qt::ElideNone)
        return sizeHint();
    // Elidable text can shrink to the width of three ellipses, so it never vanishes entirely.
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, fontMetrics().height()};
}

// Counts the line feeds in the wrapped text: one feed means two lines.
int RecapText::heightForWidth(int width) const {
    const int lines = int(elidedLines(text_, font(), width, maxLines_).count(QLatin1Char('\n'))) + 1;
    return lines * fontMetrics().lineSpacing();
}

void RecapText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_.resolve(this));
    if (maxLines_ <= 1) {
        painter.drawText(rect(), int(alignment_) | Qt::TextSingleLine, shownText());
        return;
    }
    const QStringList lines = shownText().split(QLatin1Char('\n'));
    const int spacing = fontMetrics().lineSpacing();
    // Centres the block of lines vertically, as the widget may be taller than they need. In a
    // height of 40, two lines of 18 start at y = 2.
    int y = (height() - int(lines.size()) * spacing) / 2;
    for (const QString& line : lines) {
        painter.drawText(QRect(0, y, width(), spacing),
                         int(alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
        y += spacing;
    }
}

// Pure parts.

AdaptiveColor RecapView::accuracyColor(double percent) {
    if (percent >= 80)
        return Palette::success;
    if (percent >= 60)
        return Palette::scoreGood;
    if (percent >= 40)
        return Palette::warning;
    return Palette::danger;
}

// Keeps one decimal, rounded, so 87.36 reads "87.4" and a whole 90 reads "90.0". The percent sign
// is left to the gauge, which paints it separately.
QString RecapView::accuracyText(double percent) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", percent);
    return QString::fromLatin1(buffer);
}

QString RecapView::resultText(GameResult result) {
    return GameResultInfo::rawValue(result);
}

// The shared scale of both sides' bars. It looks at the classes the table displays and starts from
// 1, so a game with no counted move still gives a usable divisor.
int RecapView::largestCount(const AnalysisResult& result) {
    int largest = 1;
    for (MoveClassification c : GameClassificationBreakdown::displayOrder) {
        for (const auto* counts : {&result.whiteCounts, &result.blackCounts}) {
            const auto it = counts->find(c);
            if (it != counts->end())
                largest = std::max(largest, it->second);
        }
    }
    return largest;
}

// With a largest count of 30, a count of 12 gives 0.4. A largest of zero or less gives an empty
// bar instead of a division by zero.
double RecapView::barFraction(int count, int largest) {
    return largest <= 0 ? 0 : std::clamp(double(count) / largest, 0.0, 1.0);
}

std::optional<QString> RecapView::eventLine(const GameTags& tags) {
    // A question mark is how PGN writes an unknown event. An empty event is passed on as it is.
    if (tags.event == QStringLiteral("?"))
        return std::nullopt;
    return tags.event;
}

RecapView::FooterItems RecapView::footerItems(const GameTags& tags) {
    FooterItems items;
    if (tags.date != QStringLiteral("????.??.??"))
        items.date = tags.date;
    // value() gives an empty string for an absent tag, so an absent and an empty ECO tag are
    // treated alike.
    if (const QString eco = tags.other.value(QStringLiteral("ECO")); !eco.isEmpty())
        items.eco = eco;
    return items;
}

// The view.

RecapView::RecapView(const AnalysisResult& result, GameDocument& document, QWidget* parent)
    : QWidget(parent), result_(result), document_(&document), appearance_(new QVariantAnimation(this)),
      gaugeFill_(new QSequentialAnimationGroup(this)), whiteFill_(new QVariantAnimation),
      blackFill_(new QVariantAnimation) {
    setObjectName(QStringLiteral("corvane.recap"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("corvane.recap.scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // A bar that is always present keeps the cards' width steady when the content's height
    // changes.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // At the narrowest window the cards are wider than the column: scroll rather than cut them.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll_);

    auto* content = new PaletteFill(Palette::background, scroll_);
    content->setObjectName(QStringLiteral("corvane.recap.content"));
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(contentMargin, contentMargin, contentMargin, contentMargin);
    stack->setSpacing(24);
    // The first four sections are the cards and the fifth is the footer; the effects share these
    // indices, which is why index 4 is singled out elsewhere.
    for (int i = 0; i < 4; ++i) {
        auto* card = new PaletteFill(Palette::backgroundAlt, content, 10);
        card->setObjectName(QStringLiteral("corvane.recap.card%1").arg(i + 1));
        sections_[size_t(i)] = card;
    }
    auto* footer = new QWidget(content);
    footer->setObjectName(QStringLiteral("corvane.recap.footer"));
    sections_[4] = footer;
    buildPlayers(sections_[0]);
    buildAccuracy(sections_[1]);
    // Needs the gauges that buildAccuracy() has just made.
    showFigures();
    // rebuildTable() works on this member, so it must be set before the first call.
    tableCard_ = sections_[2];
    rebuildTable();
    buildEvaluation(sections_[3]);
    buildFooter(footer);
    for (size_t i = 0; i < sections_.size(); ++i) {
        // The widget takes ownership of its effect; the pointer kept in effects_ serves to drive
        // it.
        auto* effect = new RiseEffect(sections_[i]);
        // The footer only fades in and does not rise.
        if (i == 4)
            effect->set(0, 0);
        effects_[i] = effect;
        sections_[i]->setGraphicsEffect(effect);
        stack->addWidget(sections_[i]);
    }
    stack->addStretch(1);
    scroll_->setWidget(content);
    // Writes into the labels the build methods created, so it comes after all of them. The
    // connection that follows keeps them up to date.
    applyTags();
    connect(&document, &GameDocument::tagsChanged, this, &RecapView::applyTags);

    // Runs a plain progress from 0 to 1, which setAppearProgress() turns into opacity and rise for
    // the sections.
    appearance_->setStartValue(0.0);
    appearance_->setEndValue(1.0);
    appearance_->setDuration(appearanceMs);
    appearance_->setEasingCurve(QEasingCurve::OutCubic);
    connect(appearance_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setAppearProgress(v.toDouble()); });

    // Has no parent yet: gaugeFill_ takes it over when it is added after the pause, and it in turn
    // owns the two fills.
    auto* fills = new QParallelAnimationGroup;
    for (auto [fill, gauge] : {std::pair{whiteFill_, whiteGauge_}, std::pair{blackFill_, blackGauge_}}) {
        fill->setStartValue(0.0);
        fill->setDuration(gaugeFillMs);
        fill->setEasingCurve(QEasingCurve::OutCubic);
        // The gauge is the context object, so the connection ends with the gauge and the captured
        // pointer is not used after it.
        connect(fill, &QVariantAnimation::valueChanged, gauge,
                [gauge](const QVariant& v) { gauge->setValue(v.toDouble()); });
        fills->addAnimation(fill);
    }
    gaugeFill_->addPause(gaugeDelayMs);
    gaugeFill_->addAnimation(fills);
    // The rings take their own animation once the fill begins.
    connect(gaugeFill_, &QSequentialAnimationGroup::currentAnimationChanged, this,
            [this, fills](QAbstractAnimation* current) {
                // The group also reports its opening pause and its end, neither of which may start
                // the rings. The targets are read at this moment, so a result set during the pause
                // is the one the rings run to.
                if (current != fills)
                    return;
                whiteGauge_->animateArcTo(whiteFill_->endValue().toDouble());
                blackGauge_->animateArcTo(blackFill_->endValue().toDouble());
            });
}

// Lays out white, the result and black in a PlayersLine, with the event centred below. Both names
// get the same stretch, so spare width is shared evenly around the result.
void RecapView::buildPlayers(QWidget* card) {
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto* line = new PlayersLine;
    std::array<QBoxLayout*, 2> rows{};
    // Makes one player's box and records its row, white at 0 and black at 1. Both rows hold
    // stretch, disc, gap, name, stretch in that order, and the restacked callback below counts on
    // a stretch being first and last.
    auto entry = [card, &rows](bool white, QWidget*& name) {
        auto* box = new QWidget(card);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout(box);
        rows[white ? 0 : 1] = row;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // A long name takes a second line before it is cut, and a cut keeps its start.
        auto* text = new RecapText({}, recapFont(15, QFont::DemiBold), Palette::textContrast,
                                   Qt::AlignLeft | Qt::AlignVCenter, box, Qt::ElideRight);
        text->setMaxLines(2);
        text->setObjectName(white ? QStringLiteral("corvane.recap.whiteName")
                                  : QStringLiteral("corvane.recap.blackName"));
        name = text;
        // Side by side each name leans on the result; stacked, both are centred.
        row->addStretch(white ? 1 : 0);
        row->addWidget(new Disc(white ? Palette::sideWhite : Palette::sideBlack, box));
        row->addSpacing(8);
        row->addWidget(text, 0);
        row->addStretch(white ? 0 : 1);
        return box;
    };
    line->addWidget(entry(true, whiteName_), 1);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(4);
    middle->addWidget(new RecapText(QStringLiteral("vs"), recapFont(13, QFont::Normal),
                                    Palette::textQuaternary, Qt::AlignCenter, card),
                      0, Qt::AlignHCenter);
    resultLabel_ =
        new RecapText({}, recapFont(20, QFont::Bold, true), Palette::textPrimary, Qt::AlignCenter, card);
    resultLabel_->setObjectName(QStringLiteral("corvane.recap.result"));
    middle->addWidget(resultLabel_, 0, Qt::AlignHCenter);
    line->addLayout(middle);
    line->addWidget(entry(false, blackName_), 1);
    // The rows are captured by value because the array is local while the callback lives on in the
    // layout. Stacking turns on the stretch that is normally 0, at the end for white and at the
    // start for black; with a stretch of 1 on both sides the entry is centred.
    line->restacked = [rows](bool stacked) {
        const int last = rows[0]->count() - 1;
        rows[0]->setStretch(last, stacked ? 1 : 0);
        rows[1]->setStretch(0, stacked ? 1 : 0);
    };
    column->addLayout(line);
    eventLabel_ =
        new RecapText({}, recapFont(12, QFont::Normal), Palette::textQuaternary, Qt::AlignCenter, card);
    eventLabel_->setObjectName(QStringLiteral("corvane.recap.event"));
    column->addWidget(eventLabel_, 0, Qt::AlignHCenter);
}

void RecapView::buildAccuracy(QWidget* card) {
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(20);
    // Returns the column for the caller to insert and hands the new gauge back through the
    // reference, which fills the member.
    auto column = [card](RecapGauge*& gauge, const QString& caption) {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(10);
        gauge = new RecapGauge(card);
        stack->addWidget(gauge, 0, Qt::AlignHCenter);
        stack->addWidget(new RecapText(caption, recapFont(12, QFont::Medium), Palette::textTertiary,
                                       Qt::AlignCenter, card),
                         0, Qt::AlignHCenter);
        return stack;
    };
    row->addLayout(column(whiteGauge_, QStringLiteral("Précision Blancs")));
    row->addStretch(1);
    row->addLayout(column(blackGauge_, QStringLiteral("Précision Noirs")));
    whiteGauge_->setObjectName(QStringLiteral("corvane.recap.whiteGauge"));
    blackGauge_->setObjectName(QStringLiteral("corvane.recap.blackGauge"));
}

// A side without moves shows a dash and an empty ring instead of an accuracy of 0.0. Called again
// for each new result, as moves may have appeared for a side.
void RecapView::showFigures() {
    whiteGauge_->setHasFigure(result_.hasMoves(chess::Color::white));
    blackGauge_->setHasFigure(result_.hasMoves(chess::Color::black));
}

// Builds the whole table from result_, once in the constructor and again for each new result. The
// card itself stays, and so does its graphics effect, which is a child of the card but not a
// widget and so escapes the deletion below.
void RecapView::rebuildTable() {
    QLayout* old = tableCard_->layout();
    // The rows go with their widgets; the card's layout is built again.
    for (QWidget* child : tableCard_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    // A widget accepts a new layout only once the former one is gone. On the first call there is
    // none, and deleting a null pointer does nothing.
    delete old;
    // The entries point at widgets that have just been deleted.
    rows_.clear();
    auto* column = new QVBoxLayout(tableCard_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 12, 8);
    const QFont caption = recapFont(12, QFont::DemiBold);
    auto* whiteHead = new RecapText(QStringLiteral("Blancs"), caption, Palette::textTertiary,
                                    Qt::AlignRight | Qt::AlignVCenter, tableCard_);
    whiteHead->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* typeHead = new RecapText(QStringLiteral("Type de coup"), caption, Palette::textTertiary,
                                   Qt::AlignCenter, tableCard_);
    // Never narrower than its caption, which a large system font would clip.
    typeHead->setFixedWidth(std::max(100, typeHead->sizeHint().width() + 4));
    auto* blackHead = new RecapText(QStringLiteral("Noirs"), caption, Palette::textTertiary,
                                    Qt::AlignLeft | Qt::AlignVCenter, tableCard_);
    blackHead->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The headings sit 8 in from the centre column, like the counts.
    auto* whiteHeadBox = new QHBoxLayout;
    whiteHeadBox->setContentsMargins(0, 0, 8, 0);
    whiteHeadBox->addWidget(whiteHead);
    auto* blackHeadBox = new QHBoxLayout;
    blackHeadBox->setContentsMargins(8, 0, 0, 0);
    blackHeadBox->addWidget(blackHead);
    header->addLayout(whiteHeadBox, 1);
    header->addWidget(typeHead);
    header->addLayout(blackHeadBox, 1);
    column->addLayout(header);
    column->addWidget(divider(Palette::borderStrong, tableCard_));

    // One scale for both sides and all rows, so that bar lengths can be compared across the table.
    const int largest = largestCount(result_);
    const QFont countFont = recapFont(13, QFont::DemiBold, true);
    // Every count as wide as the largest, so a long game's three digits stand beside their bars.
    const int countWidth =
        std::max(24, QFontMetrics(countFont).horizontalAdvance(QString::number(std::max(largest, 0))) + 1);
    const auto& order = GameClassificationBreakdown::displayOrder;
    const QFont symbolFont = recapFont(12, QFont::Normal);
    const QFont labelFont = recapFont(12, QFont::Medium);
    // The centre column holds its longest type whole ("?! Imprécision").
    int centreWidth = 110;
    const QFontMetrics symbolMetrics(symbolFont), labelMetrics(labelFont);
    for (const MoveClassification c : order) {
        const QString symbol = MoveClassificationInfo::symbol(c);
        // The 1 matches the extra pixel in RecapText::sizeHint() and the 4 matches the row's
        // spacing between symbol and label. A symbol of 14 takes 19; with a label of 100 plus 1,
        // the column grows to 120.
        const int symbolWidth = symbol.isEmpty() ? 0 : symbolMetrics.horizontalAdvance(symbol) + 1 + 4;
        centreWidth = std::max(
            centreWidth, symbolWidth + labelMetrics.horizontalAdvance(MoveClassificationInfo::label(c)) + 1);
    }
    for (size_t i = 0; i < order.size(); ++i) {
        const MoveClassification c = order[i];
        RowParts parts;
        // A class absent from the map simply did not occur, so it counts as 0.
        const auto countOf = [c](const std::map<MoveClassification, int>& counts) {
            const auto it = counts.find(c);
            return it == counts.end() ? 0 : it->second;
        };
        const int w = countOf(result_.whiteCounts);
        const int b = countOf(result_.blackCounts);
        const AdaptiveColor classColor = color(c);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 8, 0, 8);
        row->setSpacing(0);

        // A zero is greyed out rather than left blank, and the fixed width lines the counts up
        // from row to row.
        auto count = [&](int value, Qt::Alignment alignment) {
            auto* text = new RecapText(QString::number(value), countFont,
                                       value == 0 ? Palette::textDisabled : Palette::textContrast, alignment,
                                       tableCard_);
            text->setFixedWidth(countWidth);
            return text;
        };
        // Hands back both the area, which the layout stretches, and the bar inside it, which takes
        // its share of that area.
        auto bar = [&](int value, bool alignRight, QWidget*& area, QWidget*& barWidget) {
            auto* a = new BarArea(barFraction(value, largest), classColor, alignRight, tableCard_);
            area = a;
            barWidget = a->bar();
        };

        auto* whiteSide = new QHBoxLayout;
        whiteSide->setContentsMargins(8, 0, 8, 0);
        whiteSide->setSpacing(6);
        // This outer stretch and the bar area share the free width equally, so even the largest
        // count fills about half of it. With an area of 100 and a fraction of 0.4 the bar is 40
        // wide, against the count.
        whiteSide->addStretch(1);
        if (w >= 1) {
            bar(w, true, parts.whiteBarArea, parts.whiteBar);
            whiteSide->addWidget(parts.whiteBarArea, 1);
        } else {
            // Stands in for the absent bar area, so the side is divided in the same way with or
            // without a bar.
            whiteSide->addStretch(1);
        }
        parts.whiteCount = count(w, Qt::AlignRight | Qt::AlignVCenter);
        whiteSide->addWidget(parts.whiteCount);
        row->addLayout(whiteSide, 1);

        auto* centre = new QWidget(tableCard_);
        centre->setFixedWidth(centreWidth);
        auto* centreRow = new QHBoxLayout(centre);
        centreRow->setContentsMargins(0, 0, 0, 0);
        centreRow->setSpacing(4);
        centreRow->addStretch(1);
        if (const QString symbol = MoveClassificationInfo::symbol(c); !symbol.isEmpty()) {
            parts.symbol = new RecapText(symbol, symbolFont, classColor, Qt::AlignCenter, centre);
            centreRow->addWidget(parts.symbol);
        }
        parts.label =
            new RecapText(MoveClassificationInfo::label(c), labelFont, classColor, Qt::AlignCenter, centre);
        centreRow->addWidget(parts.label);
        centreRow->addStretch(1);
        row->addWidget(centre);

        // The mirror image of the white side: count first, then the bar growing to the right, then
        // the outer stretch.
        auto* blackSide = new QHBoxLayout;
        blackSide->setContentsMargins(8, 0, 8, 0);
        blackSide->setSpacing(6);
        parts.blackCount = count(b, Qt::AlignLeft | Qt::AlignVCenter);
        blackSide->addWidget(parts.blackCount);
        if (b >= 1) {
            bar(b, false, parts.blackBarArea, parts.blackBar);
            blackSide->addWidget(parts.blackBarArea, 1);
        } else {
            blackSide->addStretch(1);
        }
        blackSide->addStretch(1);
        row->addLayout(blackSide, 1);

        column->addLayout(row);
        // Dividers go between rows, so the last row has none.
        if (i + 1 < order.size()) {
            parts.divider = divider(Palette::borderSubtle, tableCard_);
            column->addWidget(parts.divider);
        }
        // Kept by class for later lookup; the pointers hold until the next rebuild.
        rows_[c] = parts;
    }
}

void RecapView::buildEvaluation(QWidget* card) {
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(new RecapText(QStringLiteral("Historique d'évaluation"), recapFont(14, QFont::DemiBold),
                                    Palette::textPrimary, Qt::AlignLeft | Qt::AlignVCenter, card),
                      0, Qt::AlignLeft);
    // The graph is kept as a member, so setResult() can give it a new history without rebuilding
    // the card.
    graph_ = new EvalGraphView(card);
    graph_->setInputs(result_.evalHistory, std::nullopt, false);
    column->addWidget(graph_);
    auto* sides = new QHBoxLayout;
    const QFont small = recapFont(10, QFont::Normal);
    sides->addWidget(
        new RecapText(QStringLiteral("Blancs"), small, Palette::textQuaternary, Qt::AlignLeft, card));
    sides->addStretch(1);
    sides->addWidget(
        new RecapText(QStringLiteral("Noirs"), small, Palette::textQuaternary, Qt::AlignRight, card));
    column->addLayout(sides);
}

void RecapView::buildFooter(QWidget* footer) {
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(20);
    // Each footerItem() call overwrites this pointer, so it must be copied into its member before
    // the next call. The engine's text is fixed and is not kept.
    RecapText* text = nullptr;
    dateItem_ = footerItem(QStringLiteral("calendar"), text, footer);
    dateItem_->setObjectName(QStringLiteral("corvane.recap.date"));
    dateText_ = text;
    ecoItem_ = footerItem(QStringLiteral("book"), text, footer);
    ecoItem_->setObjectName(QStringLiteral("corvane.recap.eco"));
    ecoText_ = text;
    QWidget* engine = footerItem(QStringLiteral("cpu"), text, footer);
    engine->setObjectName(QStringLiteral("corvane.recap.engine"));
    text->setText(engineText);
    row->addWidget(dateItem_);
    row->addWidget(ecoItem_);
    row->addStretch(1);
    row->addWidget(engine);
}

// Runs once at construction and again on every tag change. The casts hold because the build
// methods put a RecapText in each of these members.
void RecapView::applyTags() {
    if (!document_)
        return;
    const GameTags& tags = document_->tags();
    static_cast<RecapText*>(whiteName_)->setText(tags.white);
    static_cast<RecapText*>(blackName_)->setText(tags.black);
    static_cast<RecapText*>(resultLabel_)->setText(resultText(tags.result));
    const auto event = eventLine(tags);
    static_cast<RecapText*>(eventLabel_)->setText(event.value_or(QString()));
    // Hiding the label, rather than just emptying it, also gives its place in the layout back. The
    // date and the opening code below are hidden with their symbols in the same way.
    eventLabel_->setVisible(event.has_value());
    const FooterItems items = footerItems(tags);
    static_cast<RecapText*>(dateText_)->setText(items.date.value_or(QString()));
    dateItem_->setVisible(items.date.has_value());
    static_cast<RecapText*>(ecoText_)->setText(items.eco.value_or(QString()));
    ecoItem_->setVisible(items.eco.has_value());
}

void RecapView::setResult(const AnalysisResult& result) {
    // Read before result_ is overwritten, so that an unchanged accuracy can be recognised below
    // and starts no animation.
    const double oldWhite = result_.whiteAccuracy, oldBlack = result_.blackAccuracy;
    result_ = result;
    showFigures();
    rebuildTable();
    graph_->setInputs(result_.evalHistory, std::nullopt, false);
    // Set in every case, so that an opening fill still to come or under way ends on the new
    // values. Once the opening is over, the separate move below does the work instead.
    whiteFill_->setEndValue(result_.whiteAccuracy);
    blackFill_->setEndValue(result_.blackAccuracy);
    // Before the fill has begun it reaches the new values by itself.
    if (gaugeFill_->state() == QAbstractAnimation::Running || !appeared_ ||
        (oldWhite == result_.whiteAccuracy && oldBlack == result_.blackAccuracy))
        return;
    // An earlier move still running would go on setting the same gauges against the new one.
    if (gaugeMove_)
        gaugeMove_->stop();
    if (reduceMotion()) {
        whiteGauge_->setValue(result_.whiteAccuracy);
        blackGauge_->setValue(result_.blackAccuracy);
        return;
    }
    // The number and the ring get the same duration and easing here, so they travel together.
    auto* move = new QParallelAnimationGroup(this);
    for (auto [gauge, target] :
         {std::pair{whiteGauge_, result_.whiteAccuracy}, std::pair{blackGauge_, result_.blackAccuracy}}) {
        auto* value = new QVariantAnimation(move);
        // Starting from the number now shown avoids a jump: a move from 60 to 70 interrupted at 65
        // by a target of 80 goes on from 65.
        value->setStartValue(gauge->value());
        value->setEndValue(target);
        value->setDuration(RecapGauge::arcDurationMs);
        value->setEasingCurve(QEasingCurve::InOutCubic);
        connect(value, &QVariantAnimation::valueChanged, gauge,
                [gauge](const QVariant& v) { gauge->setValue(v.toDouble()); });
        move->addAnimation(value);
        gauge->animateArcTo(target);
    }
    gaugeMove_ = move;
    // The group deletes itself when it ends or is stopped, and the value animations it owns go
    // with it.
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

// The cast holds because the constructor stores nothing but RiseEffect objects in effects_. The
// same goes for sectionRise().
double RecapView::sectionOpacity(int index) const {
    return static_cast<RiseEffect*>(effects_.at(size_t(index)))->opacity();
}

double RecapView::sectionRise(int index) const {
    return static_cast<RiseEffect*>(effects_.at(size_t(index)))->rise();
}

// Moves all sections together. At 0.25 a card has a quarter of its opacity and still sits three
// quarters of the rise too low; at 1 it is opaque and in place, and its effect draws it directly.
void RecapView::setAppearProgress(double progress) {
    for (size_t i = 0; i < effects_.size(); ++i)
        static_cast<RiseEffect*>(effects_[i])->set(progress, i == 4 ? 0 : rise * (1 - progress));
}

void RecapView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The opening plays on the first show only; hiding the view and showing it again leaves the
    // sections and gauges as they are.
    if (!appeared_)
        startAppearance();
}

// The end values must be in place before gaugeFill_ starts, since both the fills and the rings
// take their targets from them. Raising appeared_ also tells setResult() that later changes need a
// move of their own.
void RecapView::startAppearance() {
    appeared_ = true;
    whiteFill_->setEndValue(result_.whiteAccuracy);
    blackFill_->setEndValue(result_.blackAccuracy);
    appearance_->start();
    gaugeFill_->start();
}

} // namespace corvane
