/*
 * Draws the welcome screen: one page, either the tour or the hub, over a grey backdrop with
 * drifting dots. WelcomeView asks its model which page to show, builds that page on first need and
 * swaps pages when the model reports a change. The hub's cards and verb rows share one button base
 * that keeps the hover in the model, so a hover change repaints them all. Clicks go out through
 * the navigator, the app state or the functions passed in as seams. Import sheets are not opened
 * by the click itself: a flag in the UI store is raised, and the view answers the store's signal
 * by showing the sheet.
 */
#include "app/hub/WelcomeView.h"
#include "app/board/ImageBlur.h"
#include "app/board/ReduceMotion.h"
#include "app/hub/OnboardingView.h"
#include "app/hub/WelcomeFooter.h"
#include "app/hub/WelcomeLook.h"
#include "app/hub/WelcomeRightPane.h"
#include "app/look/FocusMarks.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "app/state/AppState.h"
#include "app/state/Navigator.h"

#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadialGradient>
#include <QStackedLayout>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace corvane {
namespace {

using namespace WelcomeLook;

// Seconds since 1 January 2001 UTC, the dots' time origin.
double referenceSeconds() {
    // Worked out once, on the first call. Both terms count milliseconds from the Unix epoch in
    // UTC, so the local time zone plays no part: the origin is 978307200000, and a clock reading
    // of 978307260000 gives 60.0.
    static const qint64 origin =
        QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    return double(QDateTime::currentMSecsSinceEpoch() - origin) / 1000.0;
}

// Centres a symbol of `size` logical pixels in the tile: a 46-pixel tile at x = 14 has its middle
// at 37, so an 18-pixel symbol starts at 28. The picture is requested at the paint device's pixel
// ratio to stay sharp.
void drawIconTile(QPainter& p, QRectF tile, const QString& symbol, int size) {
    QPainterPath path;
    path.addRoundedRect(tile, 10, 10);
    p.fillPath(path, accentAt(0.22));
    const QPixmap pix = SymbolIcons::pixmap(symbol, size, accent(), p.device()->devicePixelRatioF());
    // Without a picture the tile is still painted, just empty.
    if (!pix.isNull())
        p.drawPixmap(QPointF(tile.center().x() - size / 2.0, tile.center().y() - size / 2.0), pix);
}

// Three points with the tip to the right, `h` wide and 2h high: size 13 gives h = 5, so the mark
// is 5 by 10 around `centre`. The painter keeps this pen afterwards, so a caller that draws on
// must set its own.
void drawChevron(QPainter& p, QPointF centre, double size) {
    QPen pen(white(0.5), 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const double h = size / 2.6;
    p.drawPolyline(QPolygonF{{centre.x() - h / 2, centre.y() - h},
                             centre + QPointF(h / 2, 0),
                             {centre.x() - h / 2, centre.y() + h}});
}

// The constant description of one row. `title` is decoded as UTF-8, so it may hold accents, while
// `symbol` and `hint` are read as Latin-1. `hint` may be empty but not null, since its first
// character is read to test it. `id` ends up in both the hover id and the object name.
struct Verb {
    const char* title;
    const char* symbol;
    bool prominent;
    const char* hint;
    const char* id;
};
// The order matters: buildVerbs() pairs entry i with its own action i and puts the divider before
// index 3, where the prominent rows end. Adding or moving an entry means changing the actions, the
// loop's count and perhaps the divider's index with it.
const Verb verbs[] = {
    {"Nouvelle partie", "plus", true, "Ctrl+N", "new"},
    {"Mes études", "books.vertical.fill", true, "", "myStudies"},
    {"Exercices", "square.grid.2x2.fill", true, "", "exercises"},
    {"Ouvrir une URL…", "link", false, "Ctrl+Alt+O", "openURL"},
    {"Importer une étude Lichess", "square.and.arrow.down", false, "", "importLichess"},
    {"Importer des études (PGN)", "doc.badge.plus", false, "", "importStudyFile"},
    {"Installer un paquet…", "shippingbox", false, "", "installPack"},
};

// One line of the action list, painted by hand: symbol, title and an optional shortcut hint at the
// right edge. The hint is only text; nothing here binds the key.
class VerbRow : public WelcomeButton {
  public:
    VerbRow(WelcomeModel& model, const Verb& verb, QWidget* parent)
        : WelcomeButton(model, QStringLiteral("verb-") + verb.id, parent), verb_(verb) {
        setObjectName(QStringLiteral("corvane.welcome.verb.") + verb.id);
        setText(QString::fromUtf8(verb.title));
        setFixedHeight(verb.prominent ? 35 : 31);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A disabled row does not light up under the pointer, and its symbol and texts are drawn
        // at 40 % of their usual opacity.
        const bool on = hovered() && isEnabled();
        const double dim = isEnabled() ? 1.0 : 0.4;
        // Prominent rows have a faint plate even at rest; the others get one only while hovered.
        if (on || verb_.prominent) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 6, 6);
            p.fillPath(path, white(on ? 0.07 : 0.045));
        }
        const int symbolSize = verb_.prominent ? 14 : 12;
        const QPixmap pix =
            SymbolIcons::pixmap(QString::fromLatin1(verb_.symbol), symbolSize,
                                white((verb_.prominent ? 0.92 : 0.55) * dim), devicePixelRatioF());
        // Both symbol sizes are centred in the same 16-pixel slot that starts at x = 10: a
        // 14-pixel symbol lands at 11 and a 12-pixel one at 12, so the column of symbols shares
        // one axis.
        p.drawPixmap(QPointF(10 + (16 - symbolSize) / 2.0, (height() - symbolSize) / 2.0), pix);
        p.setFont(verb_.prominent ? hubFont(14, QFont::DemiBold) : hubFont(13, QFont::Normal));
        p.setPen(white((verb_.prominent ? 1.0 : 0.78) * dim));
        p.drawText(QRect(36, 0, width() - 46, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (*verb_.hint) {
            p.setFont(hubFont(11, QFont::Normal));
            QFont mono = Typography::sized(11, QFont::Normal, true);
            p.setFont(mono);
            p.setPen(white(0.35 * dim));
            p.drawText(QRect(0, 0, width() - 10, height()), Qt::AlignVCenter | Qt::AlignRight,
                       QString::fromLatin1(verb_.hint));
        }
    }

  private:
    // A reference, not a copy: the entry must outlive the row, as those of the constant table
    // above do.
    const Verb& verb_;
};

// The two large cards: the open-games card and the statistics card.
class HubCard : public WelcomeButton {
  public:
    // The kind decides the colours, the insets, the texts and whether the row of figures can
    // appear; it is fixed at construction.
    enum class Kind { openGames, stats };
    HubCard(WelcomeModel& model, Kind kind, QWidget* parent)
        : WelcomeButton(model, kind == Kind::stats ? QStringLiteral("stats") : QStringLiteral("open"),
                        parent),
          kind_(kind) {
        setObjectName(kind == Kind::stats ? QStringLiteral("corvane.welcome.stats")
                                          : QStringLiteral("corvane.welcome.openGames"));
        // Both signals can change the status text, and with it the number of wrapped lines, so the
        // height is worked out again and not just the picture.
        connect(&model_, &WelcomeModel::libraryStatsChanged, this, &HubCard::refit);
        connect(&model_, &WelcomeModel::gameCountChanged, this, &HubCard::refit);
        refit();
    }

  protected:
    // The height depends on the width through the wrapped status line, so a new width calls for a
    // new fit.
    void resizeEvent(QResizeEvent* event) override {
        WelcomeButton::resizeEvent(event);
        refit();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = hovered();
        // Half a pixel in on each side, so that the one-pixel outline lies within the widget and
        // is not cut at its edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, stats() ? 14 : 12, stats() ? 14 : 12);
        if (stats()) {
            p.fillPath(path, white(on ? 0.06 : 0.04));
            p.setPen(QPen(accentAt(on ? 0.45 : 0.22), 1));
        } else {
            QLinearGradient g(box.topLeft(), box.bottomRight());
            g.setColorAt(0, accentAt(on ? 0.34 : 0.26));
            g.setColorAt(1, accentAt(on ? 0.18 : 0.13));
            p.fillPath(path, g);
            p.setPen(QPen(accentAt(on ? 0.65 : 0.42), 1));
        }
        p.drawPath(path);
        // The same measures refit() used for the height. Drawing from any others would let the
        // text run out of the card.
        const Lines lines = layoutLines();
        const int inset = this->inset();
        // On the open-games card the tile and the text are centred on each other in the row: a
        // text block of 60 makes the row 60 and moves the tile down by 7, while a block of 40
        // leaves the row at 46 and moves the text down by 3. On the statistics card both start at
        // the top.
        const int rowTop = inset + (stats() ? 0 : (lines.row - 46) / 2);
        drawIconTile(p, QRectF(inset, rowTop, 46, 46),
                     stats() ? QStringLiteral("chart.bar.xaxis") : QStringLiteral("tray.full.fill"),
                     stats() ? 20 : 18);
        int y = inset + (stats() ? 0 : (lines.row - lines.block) / 2);
        p.setFont(kickerFont());
        p.setPen(white(0.6));
        p.drawText(QRect(textLeft(), y, lines.width, lines.kicker), Qt::AlignLeft | Qt::AlignVCenter,
                   stats() ? QStringLiteral("STATISTIQUES") : QStringLiteral("OUVRIR"));
        y += lines.kicker + 3;
        p.setFont(titleFont());
        p.setPen(white(1));
        p.drawText(QRect(textLeft(), y, lines.width, lines.title), Qt::AlignLeft | Qt::AlignVCenter,
                   stats() ? QStringLiteral("Tableau de bord & pièges") : QStringLiteral("Une partie"));
        y += lines.title + 3;
        p.setFont(statusFont());
        p.setPen(white(0.55));
        p.drawText(QRect(textLeft(), y, lines.width, lines.status), Qt::AlignLeft | Qt::TextWordWrap,
                   statusText());
        drawChevron(p, QPointF(width() - inset - 6, stats() ? inset + 10 : height() / 2.0),
                    stats() ? 13 : 12);
        const LibraryStats& s = model_.libraryStats();
        // The figures are drawn under the same condition on which refit() makes room for them; the
        // two tests must stay alike.
        if (!stats() || s.analyzed < 1)
            return;
        // From here down, the gaps of 12, 1 and 12, the two gaps of 2 and the three fonts repeat
        // what refit() adds up. A change here needs the same change there, or the last line no
        // longer ends one inset above the bottom.
        const int top = inset + lines.row + 12;
        p.setPen(QPen(white(0.08), 1));
        p.drawLine(QPointF(inset, top + 0.5), QPointF(width() - inset, top + 0.5));
        const QFont caption = hubFont(8, QFont::Bold, 1);
        const QFont value = hubFont(18, QFont::Bold);
        const QFont unit = hubFont(9, QFont::Normal);
        const QFontMetrics cm(caption), vm(value), um(unit);
        const auto [analysed, analysedUnit] = WelcomeModel::analysedFigure(s.analyzed);
        const QString figures[3][3] = {
            {QStringLiteral("Analysées"), analysed, analysedUnit},
            {QStringLiteral("Précision"), WelcomeModel::accuracyText(s.avgAccuracy),
             QStringLiteral("moyenne")},
            {QStringLiteral("Vue"), QStringLiteral("Profil"), QStringLiteral("+ pièges")},
        };
        int x = inset;
        const int y0 = top + 1 + 12;
        for (const auto& f : figures) {
            // Measured in capitals because it is drawn in capitals, which are wider.
            const QString shown = f[0].toUpper();
            // A column is as wide as the widest of its three lines, and the next one starts 18
            // pixels further on. The 4 pixels added to the rectangles below are slack for the text
            // and do not move the next column.
            const int w = std::max(
                {cm.horizontalAdvance(shown), vm.horizontalAdvance(f[1]), um.horizontalAdvance(f[2])});
            p.setFont(caption);
            p.setPen(white(0.45));
            p.drawText(QRect(x, y0, w + 4, cm.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
            p.setFont(value);
            p.setPen(white(1));
            p.drawText(QRect(x, y0 + cm.height() + 2, w + 4, vm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       f[1]);
            p.setFont(unit);
            p.setPen(white(0.45));
            p.drawText(QRect(x, y0 + cm.height() + 2 + vm.height() + 2, w + 4, um.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, f[2]);
            x += w + 18;
        }
    }

  private:
    // The measures shared by painting and fitting, in logical pixels. `width` is where the status
    // line wraps, `block` the three text lines with their two gaps of 3, and `row` the taller of
    // that block and the 46-pixel tile.
    struct Lines {
        int width, kicker, title, status, block, row;
    };
    bool stats() const { return kind_ == Kind::stats; }
    int inset() const { return stats() ? 16 : 14; }
    int textLeft() const { return inset() + 46 + 14; }
    static QFont kickerFont() { return hubFont(9, QFont::Bold, 1.6); }
    static QFont titleFont() { return hubFont(14, QFont::DemiBold); }
    static QFont statusFont() { return hubFont(11, QFont::Normal); }
    QString statusText() const {
        return stats() ? WelcomeModel::statsSubtitle(model_.total())
                       : WelcomeModel::openGamesStatus(model_.libraryStats().analyzed, model_.total());
    }
    // The status line wraps rather than being cut when the card is narrow.
    Lines layoutLines() const {
        Lines l;
        // The 20 keeps the text clear of the chevron. On the open-games card, 340 wide, the text
        // starts at 74 and gets 340 - 74 - 14 - 20 = 232. The floor of 40 keeps the wrapping width
        // positive while the card is still very narrow.
        l.width = std::max(40, width() - textLeft() - inset() - 20);
        l.kicker = QFontMetrics(kickerFont()).height();
        l.title = QFontMetrics(titleFont()).height();
        // The rectangle is far taller than any status text, so only its width limits the layout
        // and the result is the full wrapped height.
        l.status =
            QFontMetrics(statusFont())
                .boundingRect(QRect(0, 0, l.width, 10000), Qt::AlignLeft | Qt::TextWordWrap, statusText())
                .height();
        l.block = l.kicker + 3 + l.title + 3 + l.status;
        l.row = std::max(46, l.block);
        return l;
    }
    // Fixes the card's height to its content. An open-games card whose text is no taller than the
    // tile comes to 14 + 46 + 14 = 74.
    void refit() {
        const Lines lines = layoutLines();
        int h = inset() * 2 + lines.row;
        if (stats() && model_.libraryStats().analyzed >= 1)
            h += 12 + 1 + 12 + QFontMetrics(hubFont(8, QFont::Bold, 1)).height() + 2 +
                 QFontMetrics(hubFont(18, QFont::Bold)).height() + 2 +
                 QFontMetrics(hubFont(9, QFont::Normal)).height();
        // setFixedHeight() can bring another resizeEvent(), which calls this again; the test ends
        // that round once the height has settled. The minimum is compared too, since the height
        // may match by chance before it was ever fixed.
        if (h != height() || minimumHeight() != h)
            setFixedHeight(h);
        update();
    }

    Kind kind_;
};

// Solid grey and the accent glow; the dots lie over it.
class Backdrop : public QWidget {
  public:
    // Mouse events pass through to what lies behind, and the margin-free layout keeps the dots'
    // widget as large as the backdrop itself.
    explicit Backdrop(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new WelcomeParticles(this));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgbF(0.085, 0.085, 0.085));
        // The glow's centre follows the widget's size, a quarter of the way down, but its radius
        // stays 450 pixels. Beyond it the last, fully transparent stop goes on, so the grey is
        // left as it is.
        QRadialGradient glow(QPointF(width() * 0.5, height() * 0.25), 450);
        glow.setColorAt(0, accentAt(0.10));
        glow.setColorAt(1, accentAt(0));
        p.fillRect(rect(), glow);
    }
};

// The layer is blurred as a whole; each dot is drawn as what that blur makes of it.
constexpr double particleBlur = 1.5;

// A filled circle of `radius` in `colour`, blurred by `particleBlur`, in device
// pixels of `ratio`, its centre at the picture's centre. Made once for each.
QImage blurredDot(double radius, qreal ratio, const QColor& colour) {
    // The radii are compared exactly, which works because frame() hands on the table's values
    // unchanged. The four radii in the table thus make four pictures for each ratio and accent
    // colour.
    struct Made {
        double radius;
        qreal ratio;
        QRgb colour;
        QImage image;
    };
    // Entries stay until the program ends; a new accent or pixel ratio adds to them. There is no
    // lock, as the list is reached from painting only.
    static std::vector<Made> made;
    for (const Made& m : made)
        if (m.radius == radius && m.ratio == ratio && m.colour == colour.rgba())
            return m.image;
    // The disc's diameter in device pixels plus one spare pixel on each side for the soft edge:
    // radius 3 at ratio 1.5 gives 9 + 2 = 11.
    const int side = int(std::ceil(2 * radius * ratio)) + 2;
    QImage disc(side, side, QImage::Format_ARGB32_Premultiplied);
    disc.fill(Qt::transparent);
    {
        QPainter p(&disc);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(side / 2.0, side / 2.0), radius * ratio, radius * ratio);
    }
    QImage dot = blurredSilhouette(disc, particleBlur * ratio);
    {
        QPainter p(&dot);
        // Keeps the blurred picture's alpha and takes the colour from the fill, so the black of
        // the disc does not show in the result.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(dot.rect(), colour);
    }
    dot.setDevicePixelRatio(ratio);
    made.push_back({radius, ratio, colour.rgba(), dot});
    return dot;
}

} // namespace

// In order: x and y as fractions of the canvas, the radius in pixels, the phase in cycles and the
// period in seconds. Only the fraction of a phase counts, so 1.4 starts at 0.4 of a cycle; the
// varied values keep the dots from moving in step.
const std::array<WelcomeParticle, 12> WelcomeParticles::particles = {{
    {0.12, 0.18, 4, 0.0, 7.0},
    {0.22, 0.62, 3, 1.4, 9.0},
    {0.35, 0.30, 5, 2.8, 8.2},
    {0.48, 0.88, 3, 0.6, 10.5},
    {0.60, 0.20, 6, 3.5, 9.8},
    {0.70, 0.55, 4, 1.1, 7.6},
    {0.78, 0.78, 3, 2.0, 8.4},
    {0.88, 0.40, 5, 4.0, 9.2},
    {0.16, 0.84, 3, 1.8, 10.0},
    {0.42, 0.12, 4, 3.0, 7.8},
    {0.55, 0.70, 3, 0.9, 8.6},
    {0.92, 0.65, 4, 2.5, 9.0},
}};

WelcomeParticles::WelcomeParticles(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("corvane.welcome.particles"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // At most 30 frames a second.
    timer_.setInterval(1000 / 30);
    // The timer is only wired here; showEvent() starts it.
    connect(&timer_, &QTimer::timeout, this, &WelcomeParticles::advance);
}

// One cycle swings the dot 22 pixels to either side and lifts it by 14, after which the lift
// starts again from 0. The opacity runs from 0.1 to 0.28 with the swing. For the first dot on a
// 1000 by 800 canvas at t = 1.75, g is 0.25 and the sine 1: the centre is (120 + 22, 144 - 3.5)
// and the opacity 0.28.
ParticleFrame WelcomeParticles::frame(const WelcomeParticle& p, QSizeF canvas, double t) {
    const double g = p.phase + t / p.period;
    // sin(2πg) of a whole or half cycle is 0, not a rounding error away from it.
    const double s = std::sin(2 * M_PI * std::fmod(g, 1.0));
    const double f = g - std::trunc(g);
    const double sClean = std::abs(s) < 1e-12 ? 0.0 : s;
    return {{canvas.width() * p.x + 22 * sClean, canvas.height() * p.y - 14 * f},
            p.r,
            (0.5 * sClean + 0.5) * 0.18 + 0.1};
}

// Built from the same frame() that paintEvent() uses, so the two agree on where the dots are. A
// dot drawn outside this region would be clipped or leave traces behind.
QRegion WelcomeParticles::covered(QSizeF canvas, double t) {
    QRegion region;
    for (const WelcomeParticle& particle : particles) {
        const ParticleFrame f = frame(particle, canvas, t);
        // The blur's reach, and a pixel more on each side for the rounding.
        const double reach = f.radius + blurMargin(particleBlur) + 2;
        // Rounded outwards to whole pixels. The squares are joined as a region and not as one
        // bounding box, which would cover nearly the whole canvas.
        region += QRectF(f.centre.x() - reach, f.centre.y() - reach, 2 * reach, 2 * reach).toAlignedRect();
    }
    return region;
}

void WelcomeParticles::advance() {
    // Only where the particles were and will be: the whole backdrop would
    // repaint every card above it, thirty times a second.
    const double next = referenceSeconds();
    // shownAt_ still holds the old frame here: its squares are repainted to wipe the dots, the new
    // ones to draw them. It must move on only after this line.
    update(covered(size(), shownAt_) + covered(size(), next));
    shownAt_ = next;
}

void WelcomeParticles::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With reduced motion the dots stand still at time 0, spread out by their phases.
    const double t = reduceMotion() ? 0.0 : shownAt_;
    const qreal ratio = devicePixelRatioF();
    for (const WelcomeParticle& particle : particles) {
        const ParticleFrame f = frame(particle, size(), t);
        // The picture is made in the opaque accent and the fading left to the painter, so one
        // picture serves a dot at every opacity.
        const QImage dot = blurredDot(f.radius, ratio, accentAt(1));
        painter.setOpacity(f.opacity);
        // The picture is counted in device pixels: 40 of them at ratio 2 cover 20 logical ones.
        // Its blurred rim is included, so centring it centres the dot.
        const QSizeF shown = QSizeF(dot.size()) / ratio;
        painter.drawImage(QRectF(f.centre - QPointF(shown.width() / 2, shown.height() / 2), shown), dot);
    }
}

// Sets the timer to match the visibility and the motion setting. The time is renewed first because
// it stood still while the widget was hidden, and the whole widget is repainted because the dots
// may have jumped since the last frame.
void WelcomeParticles::followReduceMotion() {
    shownAt_ = referenceSeconds();
    if (isVisible() && !reduceMotion())
        timer_.start();
    else
        timer_.stop();
    update();
}

void WelcomeParticles::showEvent(QShowEvent*) {
    followReduceMotion();
}
void WelcomeParticles::hideEvent(QHideEvent*) {
    timer_.stop();
}

WelcomeButton::WelcomeButton(WelcomeModel& model, QString hoverID, QWidget* parent)
    : KeyButton(parent), model_(model), hoverID_(std::move(hoverID)) {
    setCursor(Qt::PointingHandCursor);
    // The hover lives in the model, so the button that loses it and the one that gains it both
    // learn of it here. qOverload picks the update() without arguments.
    connect(&model_, &WelcomeModel::hoveredCardIDChanged, this, qOverload<>(&QWidget::update));
}

// Down acts as Tab and Up as Shift+Tab, so the order is that of the focus chain and disabled rows
// are passed over. Other keys go on to KeyButton.
void WelcomeButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        event->accept();
        focusNextPrevChild(event->key() == Qt::Key_Down);
        return;
    }
    KeyButton::keyPressEvent(event);
}

void WelcomeButton::enterEvent(QEnterEvent*) {
    model_.setHovered(true, hoverID_);
}
void WelcomeButton::leaveEvent(QEvent*) {
    model_.setHovered(false, hoverID_);
}

// The app state is kept by reference and must outlive the view. The navigator is held weakly, so
// the click handlers test it before use.
WelcomeView::WelcomeView(AppState& appState, Navigator& navigator, WelcomeSeams seams, QWidget* parent)
    : QWidget(parent), appState_(appState), navigator_(&navigator), seams_(std::move(seams)),
      model_(appState, &navigator, appState.services().analysisDB) {
    setObjectName(QStringLiteral("corvane.welcome"));
    // The page holds the focus as the hub opens, so that no button is pressed
    // by a Return the user did not aim; Tab then goes round its buttons only.
    setFocusPolicy(Qt::ClickFocus);
    FocusMarks::exclude(this);
    // Made before any page, so that the pages come to lie over it. It belongs to no layout;
    // event() gives it its size.
    new Backdrop(this);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    // The first page appears without a fade, and before the signal is connected.
    showCurrentContent(false);
    connect(&model_, &WelcomeModel::showsTourChanged, this, [this] {
        // Leaving the tour cross-fades; raising it again replaces the hub at once.
        showCurrentContent(!model_.showsTour());
    });
    UIFlagsStore& ui = appState_.ui();
    connect(&ui, &UIFlagsStore::showImportLichessStudyChanged, this, &WelcomeView::presentImportSheets);
    connect(&ui, &UIFlagsStore::studyFileImportPreviewChanged, this, &WelcomeView::presentImportSheets);
    // The signals tell only of changes; this call catches a flag that was already raised when the
    // view was built.
    presentImportSheets();
}

// Stretches the backdrop over the whole view on each resize, then lets the usual handling run.
// Backdrop has no Q_OBJECT macro, hence dynamic_cast and not qobject_cast.
bool WelcomeView::event(QEvent* e) {
    if (e->type() == QEvent::Resize)
        for (QObject* child : children())
            if (auto* backdrop = dynamic_cast<Backdrop*>(child))
                backdrop->setGeometry(rect());
    return QWidget::event(e);
}

void WelcomeView::keyPressEvent(QKeyEvent* event) {
    // The panel stays open on Escape.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key ends its way here; ignored, it would go on to the parent widget.
        event->accept();
        return;
    }
    // The page itself holds the focus when the hub opens: an arrow goes into its buttons.
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        event->accept();
        focusNextPrevChild(event->key() == Qt::Key_Down);
        return;
    }
    QWidget::keyPressEvent(event);
}

void WelcomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // If the focus is already inside the page, it stays where it is; otherwise the page itself
    // takes it.
    if (!focusWidget() || !isAncestorOf(focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

// Finishing the tour only tells the model; the page is swapped when the model answers with
// showsTourChanged.
QWidget* WelcomeView::tour() {
    if (!tour_) {
        tour_ = new OnboardingView(
            navigator_, [this] { finishOnboarding(); }, appState_.services().settings, this);
        stack_->insertWidget(0, tour_);
    }
    return tour_;
}

// Building the hub does not show it while the tour is current; only showCurrentContent() chooses
// the page. The stack becomes the parent's means of owning it, as buildHub() returns it without a
// parent.
QWidget* WelcomeView::hub() {
    if (!hub_) {
        hub_ = buildHub();
        stack_->addWidget(hub_);
    }
    return hub_;
}

WelcomeRightPane* WelcomeView::rightPane() {
    // rightPane_ is set by buildHub(), so the hub is built first, even while the tour is showing.
    // footer() does the same.
    hub();
    return rightPane_;
}

WelcomeFooter* WelcomeView::footer() {
    hub();
    return footer_;
}

// The stack hides the old page at once; when animated, the new one then fades in over the
// backdrop.
void WelcomeView::showCurrentContent(bool animated) {
    QWidget* target = model_.showsTour() ? tour() : hub();
    stack_->setCurrentWidget(target);
    if (!animated)
        return;
    // The widget owns its effect and the effect owns the animation. A second fade on the same page
    // thus deletes the first one whole, and clearing the effect at the end removes both and
    // returns the page to plain painting.
    auto* effect = new QGraphicsOpacityEffect(target);
    target->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(fadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fade, &QPropertyAnimation::finished, target, [target] { target->setGraphicsEffect(nullptr); });
    fade->start();
}

QWidget* WelcomeView::buildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(28, 24, 28, 22);
    row->setSpacing(14);
    auto* logo = new QLabel(header);
    logo->setObjectName(QStringLiteral("corvane.welcome.logo"));
    // Rendered for the view's pixel ratio at the time of building, while the label stays at 40
    // logical pixels.
    logo->setPixmap(
        QIcon(QStringLiteral(":/symbols/CorvaneLogo.svg")).pixmap(QSize(40, 40), devicePixelRatioF()));
    logo->setFixedSize(40, 40);
    row->addWidget(logo);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(
        plainLabel(QStringLiteral("Corvane"), hubFont(22, QFont::DemiBold, 1.2), white(1), header));
    names->addWidget(plainLabel(QStringLiteral("Analyse de parties d'échecs"),
                                hubFont(11, QFont::Normal, 0.4), white(0.45), header));
    row->addLayout(names);
    row->addStretch();
    return header;
}

QWidget* WelcomeView::buildVerbs() {
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* title = plainLabel(QStringLiteral("ACTIONS"), hubFont(10, QFont::Bold, 1.8), white(0.4), list);
    title->setContentsMargins(6, 0, 0, 4);
    column->addWidget(title);
    // Entry i belongs to verbs[i]. An empty function marks an action that is not available. The
    // Lichess entry only raises the store's flag, and presentImportSheets() opens the sheet in
    // reply.
    const std::function<void()> actions[] = {
        [this] { appState_.openDocument(GameDocument::newCasualGame()); },
        [this] {
            if (navigator_)
                navigator_->openMainWindow(MainWindowMode::browser(BrowserZone::myStudies));
        },
        [this] {
            if (navigator_)
                navigator_->openMainWindow(MainWindowMode::browser(BrowserZone::exercises));
        },
        seams_.promptOpenGameURL,
        seams_.importLichessStudySheet
            ? std::function<void()>([this] { appState_.ui().setShowImportLichessStudy(true); })
            : std::function<void()>(),
        // The file's games are shown by the import sheet: without it there is nothing to choose for.
        seams_.importLichessStudySheet ? seams_.chooseStudyFileToImport : std::function<void()>(),
        seams_.choosePackToInstall,
    };
    for (int i = 0; i < 7; ++i) {
        if (i == 3) {
            auto* divider = new QWidget(list);
            divider->setFixedHeight(1);
            divider->setAutoFillBackground(true);
            QPalette p = divider->palette();
            p.setColor(QPalette::Window, white(0.1));
            divider->setPalette(p);
            // The column's own spacing of 5 is added to these 6, which makes 11 pixels on each
            // side of the divider.
            column->addSpacing(11 - 5);
            auto* wrap = new QHBoxLayout;
            wrap->setContentsMargins(6, 0, 6, 0);
            wrap->addWidget(divider);
            column->addLayout(wrap);
            column->addSpacing(11 - 5);
        }
        auto* row = new VerbRow(model_, verbs[i], list);
        // An empty function leaves the row disabled and, just below, unconnected, since calling
        // one would throw.
        row->setEnabled(bool(actions[i]));
        if (actions[i])
            connect(row, &QAbstractButton::clicked, this, actions[i]);
        column->addWidget(row);
    }
    return list;
}

QWidget* WelcomeView::buildHub() {
    auto* hub = new QWidget;
    hub->setObjectName(QStringLiteral("corvane.welcome.hub"));
    auto* page = new QVBoxLayout(hub);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(buildHeader());

    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(28, 0, 28, 16);
    columns->setSpacing(28);
    auto* left = new QVBoxLayout;
    left->setSpacing(18);
    auto* open = new HubCard(model_, HubCard::Kind::openGames, hub);
    connect(open, &QAbstractButton::clicked, this, [this] {
        if (navigator_)
            navigator_->openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
    });
    left->addWidget(open);
    left->addWidget(buildVerbs());
    left->addStretch();
    auto* leftColumn = new QWidget(hub);
    leftColumn->setFixedWidth(340);
    // The card and the verb list were added before the layout had a widget; setting it here makes
    // them children of the left column.
    leftColumn->setLayout(left);
    // A layout set directly on a widget takes the style's margins unless told otherwise, and these
    // would narrow the 340 pixels.
    left->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(leftColumn, 0, Qt::AlignTop);

    // Made and wired here, then handed to the right pane below.
    auto* stats = new HubCard(model_, HubCard::Kind::stats, hub);
    connect(stats, &QAbstractButton::clicked, this, [this] {
        if (navigator_)
            navigator_->openMainWindow(MainWindowMode::browser(BrowserZone::insights));
    });
    rightPane_ = new WelcomeRightPane(appState_, navigator_, model_, stats, hub);
    columns->addWidget(rightPane_, 1);
    page->addLayout(columns, 1);

    footer_ = new WelcomeFooter(
        model_, appState_.services().onlineAccounts, appState_.services().tooltips,
        [this] {
            if (navigator_)
                navigator_->openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
        },
        hub);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(28, 0, 28, 14);
    bottom->addWidget(footer_);
    page->addLayout(bottom);
    return hub;
}

// Runs on either flag's signal and once at construction. A sheet opens only if its flag is up and
// none of its kind is open; the weak pointers turn null when a sheet is destroyed, so it can be
// opened again later.
void WelcomeView::presentImportSheets() {
    if (!seams_.importLichessStudySheet)
        return;
    UIFlagsStore& ui = appState_.ui();
    if (ui.showImportLichessStudy() && !lichessSheet_) {
        lichessSheet_ = seams_.importLichessStudySheet(this, nullptr);
        if (lichessSheet_) {
            // However the sheet goes, its end lowers the flag. The store is the receiver and the
            // lambda touches nothing else, so this does not lean on the view.
            connect(lichessSheet_, &QObject::destroyed, &ui, [&ui] { ui.setShowImportLichessStudy(false); });
            lichessSheet_->show();
        }
    }
    if (ui.studyFileImportPreview() && !studyFileSheet_) {
        // A local copy, whose address goes to the sheet's maker: the pointer is good only until
        // this block ends, so a sheet that needs the preview longer must keep its own copy.
        const LichessStudyImporter::Preview preview = *ui.studyFileImportPreview();
        studyFileSheet_ = seams_.importLichessStudySheet(this, &preview);
        if (studyFileSheet_) {
            connect(studyFileSheet_, &QObject::destroyed, &ui,
                    [&ui] { ui.setStudyFileImportPreview(std::nullopt); });
            studyFileSheet_->show();
        }
    }
}

} // namespace corvane
