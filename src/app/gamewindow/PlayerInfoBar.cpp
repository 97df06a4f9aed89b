/*
 * Lays out and paints one player's strip from a single Inputs value. setInputs() stores the value,
 * passes the outcome to a small child widget and requests a repaint; parts() then derives each
 * rectangle from the inputs and the current size. Painting, eliding the name, placing the child
 * and the size hint all go through parts(), so they agree without any cached layout. The text and
 * colour helpers are static and depend on their arguments alone, apart from the palette. Any
 * change to how captures or the clock are drawn has to be matched by the widths reserved in
 * parts().
 */
#include "app/gamewindow/PlayerInfoBar.h"

#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/Typography.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr double hPadding = 12;
constexpr double vPadding = 6;
constexpr double spacing = 8;
constexpr double dotSize = 14;
constexpr int outcomeSize = 20;
constexpr double clockMinWidth = 72;
constexpr double clockHInset = 6;
constexpr double clockVInset = 2;
constexpr double minimumNameWidth = 24;

// The fixed fonts are built on first call and then shared, since parts() needs them on each layout
// and paint. The clock's font is built per call because its weight varies.
const QFont& nameFont() {
    static const QFont f = Typography::sized(13, QFont::DemiBold);
    return f;
}
const QFont& eloFont() {
    static const QFont f = Typography::sized(11, QFont::Medium, true);
    return f;
}
const QFont& outcomeFont() {
    static const QFont f = Typography::sized(12, QFont::Bold, true);
    return f;
}
const QFont& leadFont() {
    static const QFont f = Typography::sized(11, QFont::Bold, true);
    return f;
}
QFont clockFont(bool bold) {
    return Typography::sized(18, bold ? QFont::Bold : QFont::Medium, true);
}

QColor outcomeColor(PlayerOutcome outcome, const QWidget* w) {
    switch (outcome) {
    case PlayerOutcome::win:
        return Palette::success.resolve(w);
    case PlayerOutcome::loss:
        return Palette::textTertiary.resolve(w);
    case PlayerOutcome::draw:
        return Palette::textPrimary.resolve(w);
    }
    return {};
}

double outcomeTintOpacity(PlayerOutcome outcome) {
    switch (outcome) {
    case PlayerOutcome::win:
        return 0.18;
    case PlayerOutcome::loss:
        return 0.12;
    case PlayerOutcome::draw:
        return 0.14;
    }
    return 0;
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

// The mark of the result, a widget of its own so it carries its tooltip.
class OutcomeMark : public QWidget {
  public:
    explicit OutcomeMark(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("corvane.playerBar.outcome"));
        setFixedSize(outcomeSize, outcomeSize);
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    std::optional<PlayerOutcome> outcome;

  protected:
    // Paints from the outcome field alone, which setInputs() fills before asking for an update;
    // without an outcome the widget stays blank.
    void paintEvent(QPaintEvent*) override {
        if (!outcome)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = outcomeColor(*outcome, this);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 3, 3);
        p.fillPath(path, withAlpha(c, outcomeTintOpacity(*outcome)));
        p.setPen(c);
        p.setFont(outcomeFont());
        p.drawText(rect(), Qt::AlignCenter, PlayerInfoBar::outcomeSymbol(*outcome));
    }
};

} // namespace

PlayerInfoBar::PlayerInfoBar(QWidget* parent) : QWidget(parent), outcomeMark_(new OutcomeMark(this)) {
    setObjectName(QStringLiteral("corvane.playerBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    outcomeMark_->hide();
}

void PlayerInfoBar::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    // The cast holds because the constructor puts an OutcomeMark there and nothing else assigns
    // the pointer. The header can only name it as a QWidget, the class being local to this source.
    auto* mark = static_cast<OutcomeMark*>(outcomeMark_);
    mark->outcome = inputs_.outcome;
    mark->setVisible(inputs_.outcome.has_value());
    const QString tip = inputs_.outcome ? outcomeTooltip(*inputs_.outcome, inputs_.outcomeDetail) : QString();
    // Without a tooltip provider the outcome's text still reaches assistive tools as the
    // accessible name.
    if (tooltips_)
        tooltips_->give(mark, tip);
    else
        mark->setAccessibleName(tip);
    setAccessibleName(inputs_.name);
    // The rating and the name's width decide where the mark stands, so it has to be placed again
    // after inputs_ changes and not only on a resize.
    placeOutcomeMark();
    mark->update();
    updateGeometry();
    update();
}

void PlayerInfoBar::setTooltips(AppTooltips* tooltips) {
    tooltips_ = tooltips;
    // Runs the current inputs through again so that the mark gets its tooltip from the new
    // provider. The parameter is taken by value, so this passes a copy and the move into inputs_
    // does not read from itself.
    setInputs(inputs_);
}

void PlayerInfoBar::setPieceStyle(PieceStyle style) {
    if (style == pieceStyle_)
        return;
    pieceStyle_ = style;
    update();
}

QString PlayerInfoBar::eloText(const std::optional<QString>& elo) {
    if (!elo || elo->isEmpty())
        return QStringLiteral("(?)");
    return QLatin1Char('(') + *elo + QLatin1Char(')');
}

std::optional<int> PlayerInfoBar::materialLead(const Inputs& inputs) {
    // The lead is drawn in the captures row: no captures, no lead.
    if (inputs.capturedPieces.empty())
        return std::nullopt;
    // The score is seen from White's side, so Black's bar flips it. A score of 3 gives White a
    // lead of 3 and Black -3, which the test below drops; an even score shows on neither bar.
    const int lead = inputs.isWhite ? inputs.materialScore : -inputs.materialScore;
    if (lead < 1)
        return std::nullopt;
    return lead;
}

QString PlayerInfoBar::clockText(std::optional<double> seconds) {
    if (!seconds)
        return QStringLiteral("\u2014:\u2014\u2014");
    const double x = *seconds;
    // Seconds are cut, not rounded, and negative values count as zero: 245.7 gives 245, shown as
    // "4:05". Minutes are not split into hours, so 3600 reads "60:00".
    const qint64 s = x < 0 ? 0 : qint64(x);
    QString text = QString::number(s / 60) + QLatin1Char(':') +
                   QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
    if (x < 10) {
        // The tenths are floored like the seconds: 7.45 leaves 0.45, then 4, for "0:07.4". A
        // negative value ends as "0:00.0" because its fraction is never taken.
        const int tenths = x < 0 ? 0 : int(std::floor((x - std::floor(x)) * 10));
        text += QLatin1Char('.') + QString::number(std::clamp(tenths, 0, 9));
    }
    return text;
}

QString PlayerInfoBar::outcomeSymbol(PlayerOutcome outcome) {
    switch (outcome) {
    case PlayerOutcome::win:
        return QStringLiteral("1");
    case PlayerOutcome::loss:
        return QStringLiteral("0");
    case PlayerOutcome::draw:
        return QStringLiteral("\u00BD");
    }
    return {};
}

QString PlayerInfoBar::outcomeTooltip(PlayerOutcome outcome, const std::optional<QString>& detail) {
    // The French word is both the lookup key for the translation and the text shown when no
    // translation exists, so changing it here detaches existing translations.
    const char* word = outcome == PlayerOutcome::win    ? "Gagné"
                       : outcome == PlayerOutcome::loss ? "Perdu"
                                                        : "Nulle";
    QString text = QCoreApplication::translate("Corvane", word);
    if (detail)
        text += QStringLiteral(" \u2014 ") + *detail;
    return text;
}

// The order of the tests matters: a missing value wins over everything, and an inactive clock
// stays muted even when low on time. Only a running clock turns to the danger colour below 10
// seconds and to the warning colour from 10 up to 30.
QColor PlayerInfoBar::clockTextColor(bool active, std::optional<double> seconds, const QWidget* widget) {
    if (!seconds)
        return Palette::textQuaternary.resolve(widget);
    if (!active)
        return Palette::textTertiary.resolve(widget);
    if (*seconds < 10)
        return Palette::danger.resolve(widget);
    if (*seconds < 30)
        return Palette::warning.resolve(widget);
    return Palette::textTitle.resolve(widget);
}

int PlayerInfoBar::capturedPieceSize(const PlayerClockSource& source) {
    return source.seconds ? 13 : 16;
}

QSize PlayerInfoBar::sizeHint() const {
    // Only the left edge of the name and the height of the clock are read from the layout. Neither
    // depends on the widget's current size, so the hint does not feed back on itself.
    const Geometry g = parts();
    const double content =
        std::max({dotSize, QFontMetricsF(nameFont()).height(), double(outcomeSize), g.clock.height()});
    const double width = g.name.left() + QFontMetricsF(nameFont()).horizontalAdvance(inputs_.name) + 300;
    return QSize(int(std::ceil(width)), int(std::ceil(content + 2 * vPadding)));
}

QSize PlayerInfoBar::minimumSizeHint() const {
    return QSize(200, sizeHint().height());
}

// Places the clock from the right edge, the captures to its left, then the dot, name, rating and
// outcome from the left edge. The name receives what remains between the two groups.
PlayerInfoBar::Geometry PlayerInfoBar::parts() const {
    Geometry g;
    // A widget that has no height yet is laid out as if it were 40 high.
    const double h = height() > 0 ? height() : 40;
    const double midY = h / 2;
    const double right = width() - hPadding;

    double capturesW = 0;
    if (!inputs_.capturedPieces.empty()) {
        const int size = capturedPieceSize(inputs_.clockSource);
        const double n = double(inputs_.capturedPieces.size());
        // Neighbouring pieces overlap by 2, so three pieces of size 13 take 3 * 13 - 2 * 2 = 35.
        // paintCaptures() advances by the same step.
        capturesW = n * size - (n - 1) * 2;
        if (const auto lead = materialLead(inputs_))
            capturesW +=
                2 + QFontMetricsF(leadFont()).horizontalAdvance(QLatin1Char('+') + QString::number(*lead));
    }
    const double eloW = QFontMetricsF(eloFont()).horizontalAdvance(eloText(inputs_.elo));
    const double outcomeW = inputs_.outcome ? spacing + outcomeSize : 0;
    const double fullNameW = QFontMetricsF(nameFont()).horizontalAdvance(inputs_.name);

    const QFontMetricsF clockMetrics(clockFont(inputs_.clockIsActive));
    const QString clock = clockText(inputs_.clockSource.seconds);
    // A clock keeps its width as its figures change; the bare dash of no clock
    // takes only its own, and none when the name needs it.
    const bool hasClock = inputs_.clockSource.seconds.has_value();
    double clockW = hasClock
                        ? std::max(clockMinWidth, clockMetrics.horizontalAdvance(clock) + 2 * clockHInset)
                        : std::ceil(clockMetrics.horizontalAdvance(clock));
    // The sum starts at the left padding and uses the full name, so it is the x where an uncut row
    // would end and can be compared directly with the right limit.
    const double wholeRow = hPadding + dotSize + spacing + fullNameW + spacing + eloW + outcomeW +
                            (capturesW > 0 ? spacing + capturesW : 0) + spacing + clockW;
    if (!hasClock && wholeRow > right)
        clockW = 0;
    const double clockH = clockMetrics.height() + 2 * clockVInset;
    g.clock = QRectF(right - clockW, midY - clockH / 2, clockW, clockH);
    // With no captures the rectangle has zero width and sits at the clock's left edge, which lets
    // the name's limit below use its left side in both cases.
    g.captures = QRectF(g.clock.left() - (capturesW > 0 ? spacing + capturesW : 0), midY - 8, capturesW, 16);

    double x = hPadding;
    g.dot = QRectF(x, midY - dotSize / 2, dotSize, dotSize);
    x += dotSize + spacing;
    // A narrow column still shows the start of the name; the rest may then overlap.
    const double nameAvailable = g.captures.left() - spacing - x - spacing - eloW - outcomeW;
    // The name never takes more than its own text needs. If 50 is available, a text of 80 gets 50
    // and one of 30 gets 30; if only 10 is available, the text of 80 still gets 24.
    const double nameW = std::min(fullNameW, std::max(nameAvailable, minimumNameWidth));
    g.name = QRectF(x, 0, nameW, h);
    x += nameW + spacing;
    g.elo = QRectF(x, 0, eloW, h);
    x += eloW + spacing;
    // Computed even without an outcome; the mark is hidden then, and outcomeW has reserved no room
    // for it.
    g.outcome =
        QRect(int(std::round(x)), int(std::round(midY - outcomeSize / 2.0)), outcomeSize, outcomeSize);
    return g;
}

QString PlayerInfoBar::shownName() const {
    // The extra half unit keeps a name that exactly fits from being elided through rounding.
    return QFontMetricsF(nameFont()).elidedText(inputs_.name, Qt::ElideRight, parts().name.width() + 0.5);
}

void PlayerInfoBar::placeOutcomeMark() {
    outcomeMark_->setGeometry(parts().outcome);
}

void PlayerInfoBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOutcomeMark();
}

void PlayerInfoBar::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    setCursor(Qt::PointingHandCursor);
    update();
    QWidget::enterEvent(event);
}

void PlayerInfoBar::leaveEvent(QEvent* event) {
    hovered_ = false;
    unsetCursor();
    update();
    QWidget::leaveEvent(event);
}

void PlayerInfoBar::changeEvent(QEvent* event) {
    // Colours are resolved while painting, so a repaint is enough to pick up a new palette or
    // style.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
    QWidget::changeEvent(event);
}

void PlayerInfoBar::paintCaptures(QPainter& p, const QRectF& area) const {
    const int size = capturedPieceSize(inputs_.clockSource);
    // Images are rasterised in device pixels and drawn into a rectangle in logical units, which
    // keeps them sharp: size 13 at a ratio of 1.5 asks for 20 pixels.
    const int pixels = int(std::ceil(size * devicePixelRatioF()));
    double x = area.left();
    const double top = area.center().y() - size / 2.0;
    for (const chess::Piece& piece : inputs_.capturedPieces) {
        const PieceImage* image = PieceStyleInfo::pieceImage(pieceStyle_, piece.color, piece.kind);
        // A piece without an image is skipped without advancing x, so it leaves no gap in the row.
        if (!image)
            continue;
        QImage raster = image->raster(pixels);
        // The saved state confines the lowered opacity to this piece; otherwise later pieces and
        // the lead would be faded too.
        p.save();
        if (piece.color == chess::Color::black) {
            // Inverted so a dark piece reads on the dark bar as on the light one.
            raster = raster.convertToFormat(QImage::Format_ARGB32);
            raster.invertPixels(QImage::InvertRgb);
            p.setOpacity(0.85);
        }
        p.drawImage(QRectF(x, top, size, size), raster);
        p.restore();
        x += size - 2;
    }
    if (const auto lead = materialLead(inputs_)) {
        p.setFont(leadFont());
        p.setPen(Palette::textPrimary.resolve(this));
        // After the last piece x stands 2 short of its right edge because of the overlap. The
        // first 2 makes up for that and the second is the gap that parts() reserved before the
        // lead.
        const QRectF text(x + 2 + 2, area.top() - 4, area.right() - x, area.height() + 8);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QLatin1Char('+') + QString::number(*lead));
    }
}

void PlayerInfoBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Geometry g = parts();

    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 3, 3);
    p.fillPath(background, withAlpha(Palette::backgroundAlt.resolve(this), hovered_ ? 0.85 : 0.6));

    p.setBrush(inputs_.isWhite ? Palette::sideWhite : Palette::sideBlack);
    if (colorSchemeOf(this) == ColorScheme::light)
        p.setPen(QPen(Palette::whiteMarkRim, 1));
    else
        p.setPen(QPen(Palette::strokeMuted.resolve(this), 0.5));
    p.drawEllipse(g.dot);

    p.setFont(nameFont());
    p.setPen(Palette::textContrast.resolve(this));
    p.drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownName());

    const bool hasElo = inputs_.elo && !inputs_.elo->isEmpty();
    p.setFont(eloFont());
    p.setPen((hasElo ? Palette::textTertiary : Palette::textQuaternary).resolve(this));
    p.drawText(g.elo, Qt::AlignLeft | Qt::AlignVCenter, eloText(inputs_.elo));

    if (!inputs_.capturedPieces.empty())
        paintCaptures(p, g.captures);

    const auto seconds = inputs_.clockSource.seconds;
    if (seconds && inputs_.clockIsActive) {
        // The limits of 10 and 30 seconds repeat those of clockTextColor(), so the tint and the
        // figures change colour together and must be edited together.
        const QColor tint = *seconds < 10   ? withAlpha(Palette::danger.resolve(this), 0.22)
                            : *seconds < 30 ? withAlpha(Palette::warning.resolve(this), 0.18)
                                            : withAlpha(Palette::accent.resolve(this), 0.18);
        QPainterPath clockBackground;
        clockBackground.addRoundedRect(g.clock, 3, 3);
        p.fillPath(clockBackground, tint);
    }
    p.setFont(clockFont(inputs_.clockIsActive && seconds));
    p.setPen(clockTextColor(inputs_.clockIsActive, seconds, this));
    const double inset = seconds ? clockHInset : 0;
    // parts() gives a missing clock zero width when the name needs the room, and then the dash is
    // not drawn at all.
    if (g.clock.width() > 0)
        p.drawText(g.clock.adjusted(inset, clockVInset, -inset, -clockVInset),
                   Qt::AlignRight | Qt::AlignVCenter, clockText(seconds));
}

} // namespace corvane
