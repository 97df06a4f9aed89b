/*
 * Builds and paints a fixed-size welcome tour: a hero banner on top, feature cards beside three
 * first steps, and a footer with the start button. The constructor lays everything out once from
 * two small tables, and the widget classes before it paint themselves with the shared font and
 * colour helpers. Clicks end in one of three places: the host's start callback, the accounts
 * settings or the games browser. Return and Enter go to the start button, which is why the page
 * takes the focus when it is shown.
 */
#include "app/hub/OnboardingView.h"
#include "app/hub/SettingsTabs.h"
#include "app/hub/WelcomeLook.h"
#include "app/look/FocusMarks.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "app/state/Navigator.h"
#include "core/settings/Settings.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace corvane {
namespace {

using WelcomeLook::white;
QColor black(double alpha) {
    return QColor::fromRgbF(0, 0, 0, alpha);
}
// gold() returns a fresh colour, so changing the alpha here leaves the opaque accent as it is.
QColor goldAt(double alpha) {
    QColor c = OnboardingView::gold();
    c.setAlphaF(alpha);
    return c;
}

// The page has a fixed size in pixels: its text is sized in pixels too, so
// that everything fits whatever the screen's resolution.
QFont tourFont(double size, QFont::Weight weight, double tracking = 0) {
    QFont f = Typography::sized(size, weight);
    // A pixel size replaces the point size and takes whole numbers only, so 13.5 becomes 14 and
    // 11.5 becomes 12.
    f.setPixelSize(qRound(size));
    if (tracking)
        f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

// Grows downwards with its text rather than eliding it, whatever the nested
// layouts make of its height for width.
class WrappedLabel : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // The height needed is known only once the width is, so it is worked out again after each
        // resize and pinned as the minimum. Changing the minimum can cause another resize; that
        // one finds the same value and stops there, thanks to the comparison. A result of zero or
        // less means there is no such height, and the minimum is left alone.
        const int needed = heightForWidth(width());
        if (needed > 0 && minimumHeight() != needed)
            setMinimumHeight(needed);
    }
};

QLabel* text(const QString& content, const QFont& f, const QColor& colour, QWidget* parent,
             bool wraps = false) {
    auto* l = wraps ? new WrappedLabel(content, parent) : new QLabel(content, parent);
    l->setFont(f);
    // Keeps Qt from guessing at rich text, so characters such as < or & are shown as written.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wraps);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    if (wraps) {
        // A layout asks for a height for a given width only when the policy announces it. The
        // Minimum vertical policy makes the hinted height a floor that the label may exceed.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        l->setSizePolicy(policy);
    }
    return l;
}

QLabel* sectionTitle(const QString& title, QWidget* parent) {
    // Upper case is applied here, so callers pass their titles in ordinary case.
    auto* l = text(title.toUpper(), tourFont(10, QFont::Bold, 1.8), white(0.45), parent);
    l->setContentsMargins(0, 0, 0, 2);
    return l;
}

QPixmap logo(int side, qreal ratio) {
    return QIcon(QStringLiteral(":/symbols/CorvaneLogo.svg")).pixmap(QSize(side, side), ratio);
}

// Our own picture, filled into the hero and clipped to it.
class Hero : public QWidget {
  public:
    explicit Hero(QWidget* parent)
        : QWidget(parent), picture_(QStringLiteral(":/symbols/OnboardingHero.svg")) {
        setFixedSize(1000, 250);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(32, 0, 32, 22);
        row->setSpacing(16);
        // Logo and names rest on the 22-pixel bottom margin, over the part of the picture that
        // paintEvent darkens most.
        row->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
        auto* mark = new QLabel(this);
        mark->setObjectName(QStringLiteral("corvane.onboarding.logo"));
        mark->setFixedSize(46, 46);
        mark->setPixmap(logo(46, devicePixelRatioF()));
        row->addWidget(mark, 0, Qt::AlignVCenter);
        auto* names = new QVBoxLayout;
        names->setSpacing(4);
        QFont serif = tourFont(30, QFont::DemiBold);
        serif.setFamilies({QStringLiteral("serif")});
        serif.setStyleHint(QFont::Serif);
        auto* title = text(QStringLiteral("Bienvenue dans Corvane"), serif, white(1), this);
        title->setObjectName(QStringLiteral("corvane.onboarding.title"));
        names->addWidget(title);
        names->addWidget(text(QStringLiteral("Votre labo d'analyse d'échecs"),
                              tourFont(13, QFont::Normal, 0.4), white(0.72), this));
        row->addLayout(names);
        row->addStretch();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(rect());
        if (picture_.isValid()) {
            // Expanding covers the banner on both axes, and the excess spills equally over
            // opposite edges. A 1000 × 500 picture keeps its size and is drawn from y = (250 -
            // 500) / 2 = -125, so its middle half shows.
            QSizeF filled = picture_.defaultSize().toSizeF().scaled(size(), Qt::KeepAspectRatioByExpanding);
            picture_.render(
                &p,
                QRectF(QPointF((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled));
        }
        // Goes from nearly clear at the top to almost black at the bottom, so the white names stay
        // readable whatever the picture holds there.
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, black(0.05));
        shade.setColorAt(0.5, black(0.45));
        shade.setColorAt(1, black(0.88));
        p.fillRect(rect(), shade);
        // The glow behind the logo, a shadow of the tour's gold.
        QRadialGradient glow(QPointF(32 + 23, height() - 22 - 23 + 3), 30);
        // The centre repeats the constructor's numbers: x is the left margin plus half the
        // 46-pixel logo, y comes up from the bottom margin by the same half and drops 3 pixels. In
        // a banner 250 high that is (55, 208). Changing the margins or the logo's size means
        // changing it too.
        glow.setColorAt(0, goldAt(0.45));
        glow.setColorAt(1, goldAt(0));
        // The rectangle only has to contain the circle of radius 30, which spans 25 to 85 across
        // and 178 to 238 down; the rectangle covers 0 to 120 and 140 to 250. Past the radius the
        // gradient stays at its last stop, fully transparent, so no edge shows.
        p.fillRect(QRectF(0, height() - 110, 120, 110), glow);
        p.fillRect(QRectF(0, height() - 1, width(), 1), goldAt(0.55));
    }

  private:
    QSvgRenderer picture_;
};

// A symbol on a rounded tile of the tour's gold.
class Badge : public QWidget {
  public:
    Badge(QString symbol, QWidget* parent) : QWidget(parent), symbol_(std::move(symbol)) {
        setFixedSize(38, 38);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 9, 9);
        p.fillPath(tile, goldAt(0.14));
        // The symbol is tinted at full gold over a 14 % tile, so it stands out from its own
        // background colour.
        const QPixmap pix = SymbolIcons::pixmap(symbol_, 16, OnboardingView::gold(), devicePixelRatioF());
        p.drawPixmap(QPointF((width() - 16) / 2.0, (height() - 16) / 2.0), pix);
    }

  private:
    QString symbol_;
};

// One feature of the left column: a badge, then a title over a description that take the remaining
// width. Only the description wraps, so a title has to fit on a single line.
class FeatureCard : public QWidget {
  public:
    FeatureCard(const QString& symbol, const QString& title, const QString& description, QWidget* parent)
        : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        // Aligned to the top so that the badge stays beside the title when the description runs
        // over several lines.
        row->addWidget(new Badge(symbol, this), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(text(title, tourFont(13.5, QFont::DemiBold), white(1), this));
        texts->addWidget(text(description, tourFont(11.5, QFont::Normal), white(0.6), this, true));
        row->addLayout(texts, 1);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        // The inset is half the 0.5 pen. A stroke is centred on its path, so without it the outer
        // half would fall outside the widget and be cut off.
        card.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 12, 12);
        p.fillPath(card, white(0.04));
        p.setPen(QPen(white(0.1), 0.5));
        p.drawPath(card);
    }
};

// The ringed number in front of a first step.
class NumberBadge : public QWidget {
  public:
    NumberBadge(int n, QWidget* parent) : QWidget(parent), n_(n) { setFixedSize(28, 28); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half of the 1-pixel pen, so the whole ring lies inside the 28-pixel square.
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(goldAt(0.14));
        p.setPen(QPen(goldAt(0.55), 1));
        p.drawEllipse(circle);
        p.setFont(tourFont(13, QFont::Bold));
        p.setPen(OnboardingView::gold());
        p.drawText(rect(), Qt::AlignCenter, QString::number(n_));
    }

  private:
    int n_;
};

// A gold outlined button with its symbol; dimmed while what it opens is missing.
class StepButton : public QAbstractButton {
  public:
    StepButton(const QString& symbol, const QString& title, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol) {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        // Measured with the font paintEvent draws with. The width adds up a 12 margin, the 11
        // symbol, a 6 gap, the text and a 12 margin; paintEvent starts the text at 12 + 11 + 6 =
        // 29, so both places must change together.
        const QFontMetrics metrics(tourFont(12, QFont::DemiBold));
        setFixedSize(12 + 11 + 6 + metrics.horizontalAdvance(title) + 12,
                     std::max(metrics.height(), 11) + 12);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Being disabled wins over being pressed. The opacity is set before any drawing, so it
        // applies to the fill, outline, symbol and text alike.
        p.setOpacity(isEnabled() ? (isDown() ? 0.7 : 1.0) : 0.4);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.375, 0.375, -0.375, -0.375), 7, 7);
        p.fillPath(shape, goldAt(0.1));
        p.setPen(QPen(goldAt(0.45), 0.75));
        p.drawPath(shape);
        const QPixmap pix = SymbolIcons::pixmap(symbol_, 11, OnboardingView::gold(), devicePixelRatioF());
        p.drawPixmap(QPointF(12, (height() - 11) / 2.0), pix);
        p.setFont(tourFont(12, QFont::DemiBold));
        p.setPen(OnboardingView::gold());
        p.drawText(QRect(12 + 11 + 6, 0, width() - 29, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

  private:
    QString symbol_;
};

// The page's main button, filled where the step buttons are outlined. Its size follows its label,
// with 26 pixels on each side and 20 shared between top and bottom, and a press darkens the gold
// instead of fading it.
class StartButton : public QAbstractButton {
  public:
    explicit StartButton(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("Commencer"));
        setCursor(Qt::PointingHandCursor);
        const QFontMetrics metrics(tourFont(14, QFont::Bold));
        setFixedSize(26 + metrics.horizontalAdvance(text()) + 26, metrics.height() + 20);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 9, 9);
        p.fillPath(shape, isDown() ? OnboardingView::gold().darker(115) : OnboardingView::gold());
        p.setFont(tourFont(14, QFont::Bold));
        p.setPen(black(0.85));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

QColor OnboardingView::gold() {
    return QColor(212, 175, 55);
}

// The widgets made here end up as descendants of the page, so Qt deletes them with it. The
// navigator and the settings are not owned: they are held through QPointer, which turns null when
// they are destroyed, so the click handlers test them each time.
OnboardingView::OnboardingView(Navigator* coordinator, std::function<void()> onStart, Settings* settings,
                               QWidget* parent)
    : QWidget(parent), coordinator_(coordinator), onStart_(std::move(onStart)), settings_(settings) {
    setObjectName(QStringLiteral("corvane.onboarding"));
    setFixedSize(pageSize);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new Hero(this));

    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(32, 22, 32, 0);
    columns->setSpacing(28);
    auto* left = new QVBoxLayout;
    left->setSpacing(12);
    left->addWidget(sectionTitle(QStringLiteral("Ce que Corvane sait faire"), this));
    const char* features[][3] = {
        {"magnifyingglass", "Revue de partie",
         "Analyse Stockfish coup par coup : précision, gaffes et coups brillants."},
        {"sparkles", "Aperçu",
         "Déroulez les meilleures lignes ou votre répertoire directement sur l'échiquier."},
        {"books.vertical.fill", "Études & entraînement",
         "Répertoires d'ouvertures, drill et import de vos études Lichess."},
        {"chart.bar.xaxis", "Statistiques", "Tableau de bord, pièges récurrents et suivi de votre Elo."},
    };
    // Symbol names are plain ASCII, so Latin-1 is enough for them; titles and descriptions carry
    // accents and must be read as UTF-8.
    for (const auto& f : features)
        left->addWidget(new FeatureCard(QString::fromLatin1(f[0]), QString::fromUtf8(f[1]),
                                        QString::fromUtf8(f[2]), this));
    left->addStretch();
    // A bare layout cannot be given a fixed width, hence the widget around it. The steps get the
    // rest: 1000 - 2 × 32 - 28 - 420 = 488 pixels.
    auto* leftColumn = new QWidget(this);
    leftColumn->setFixedWidth(420);
    leftColumn->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(leftColumn);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(12);
    right->addWidget(sectionTitle(QStringLiteral("Premiers pas"), this));
    // One row of the steps table. The id is not shown: it ends the button's object name, as in
    // corvane.onboarding.browseGames.
    struct Step {
        const char* title;
        const char* description;
        const char* symbol;
        const char* button;
        const char* id;
    };
    const Step steps[] = {
        {"Ajoutez vos comptes chess.com / Lichess",
         "Juste un pseudo, aucun mot de passe — de quoi parcourir et importer vos parties. Vous pouvez aussi "
         "consulter n'importe quel pseudo en session, sans l'enregistrer.",
         "person.crop.circle.badge.plus", "Ajouter mes comptes", "addAccounts"},
        {"Connectez votre compte Lichess",
         "Débloque la base de données de parties et l'explorateur d'ouvertures.", "link", "Connecter Lichess",
         "connectLichess"},
        {"Ouvrez votre première partie",
         "Parcourez les parties récupérées, analysez-en une, ou glissez un PGN n'importe où sur l'accueil.",
         "tray.full.fill", "Parcourir les parties", "browseGames"},
    };
    // Read once, while the page is built. An opener given to the navigator afterwards does not
    // enable the buttons of this page, so it has to be set first.
    const bool canOpenSettings = coordinator_ && coordinator_->openSettingsWindow;
    for (int i = 0; i < 3; ++i) {
        const Step& s = steps[i];
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new NumberBadge(i + 1, this), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(5);
        texts->addWidget(
            text(QString::fromUtf8(s.title), tourFont(13.5, QFont::DemiBold), white(1), this, true));
        auto* description =
            text(QString::fromUtf8(s.description), tourFont(11.5, QFont::Normal), white(0.6), this, true);
        // Counts from 1 like the badges, so the first description is named
        // corvane.onboarding.step1.description.
        description->setObjectName(QStringLiteral("corvane.onboarding.step%1.description").arg(i + 1));
        texts->addWidget(description);
        texts->addSpacing(2);
        auto* button = new StepButton(QString::fromLatin1(s.symbol), QString::fromUtf8(s.button), this);
        button->setObjectName(QStringLiteral("corvane.onboarding.") + QLatin1String(s.id));
        // The first two steps both lead to the accounts settings and depend on the opener. The
        // third, at index 2, opens the games browser and is left enabled. A step inserted into the
        // table shifts this test, and the loop's bound of 3 as well.
        if (i < 2) {
            button->setEnabled(canOpenSettings);
            connect(button, &QAbstractButton::clicked, this, &OnboardingView::openAccountsSettings);
        } else {
            connect(button, &QAbstractButton::clicked, this, &OnboardingView::browseGames);
        }
        texts->addWidget(button, 0, Qt::AlignLeft);
        row->addLayout(texts, 1);
        right->addLayout(row);
    }
    right->addStretch();
    columns->addLayout(right, 1);
    page->addLayout(columns, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(32, 14, 32, 18);
    footer->setSpacing(14);
    start_ = new StartButton(this);
    start_->setObjectName(QStringLiteral("corvane.onboarding.start"));
    // The callback is tested because calling an empty std::function throws.
    connect(start_, &QAbstractButton::clicked, this, [this] {
        if (onStart_)
            onStart_();
    });
    footer->addWidget(start_);
    footer->addWidget(text(QStringLiteral("Retrouvez cette visite dans Aide → Visite guidée."),
                           tourFont(11, QFont::Normal), white(0.4), this));
    footer->addStretch();
    page->addLayout(footer);

    // Holds the focus for Return, out of the way of Tab, which goes round the buttons.
    setFocusPolicy(Qt::ClickFocus);
    FocusMarks::exclude(this);
}

// The opaque base under the children, whose translucent whites and golds are blended with it.
void OnboardingView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0.085, 0.085, 0.085));
}

void OnboardingView::keyPressEvent(QKeyEvent* event) {
    // "Commencer" is the default action: Return reaches it from any button of the tour.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // Going through click() gives Return the same path as the mouse, ending in the host's
        // start callback.
        start_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingView::showEvent(QShowEvent*) {
    // Return reaches the tour as soon as it is on screen.
    if (!focusWidget() || !isAncestorOf(focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

// The namespace qualifier is needed: inside the class the bare name finds this member and not the
// free function, which records the accounts tab before it opens the window.
void OnboardingView::openAccountsSettings() {
    if (coordinator_)
        corvane::openAccountsSettings(settings_, coordinator_->openSettingsWindow);
}

// The seen flag is stored before the navigator is tested, so it is kept even when there is no
// navigator to open anything. With one, the tour is switched off before the main window is asked
// to show all games.
void OnboardingView::browseGames() {
    if (settings_)
        settings_->setValue(QStringLiteral("tessalt.onboarding.seen"), true);
    if (!coordinator_)
        return;
    coordinator_->setShowOnboardingTour(false);
    coordinator_->openMainWindow(MainWindowMode::browser(BrowserZone::allGames));
}

} // namespace corvane
