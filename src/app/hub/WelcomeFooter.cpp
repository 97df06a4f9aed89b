/*
 * Lays out a line with the version, one pill for each online platform and the number of analysed
 * games. The pills are created once; refresh then pushes account names, tooltips and the count
 * into the widgets, at the end of construction and whenever the library statistics or the accounts
 * change. A pill with a username can be clicked to call the shared browser callback, while one
 * without is disabled and drawn with a grey dot.
 */
#include "app/hub/WelcomeFooter.h"
#include "core/util/CountText.h"

#include "app/hub/WelcomeLook.h"
#include "app/hub/WelcomeModel.h"
#include "app/look/AppTooltip.h"
#include "app/state/OnlineAccountsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#ifndef CORVANE_APP_VERSION
#define CORVANE_APP_VERSION ""
#endif

namespace corvane {

using namespace WelcomeLook;

namespace {

constexpr int dot = 6;
constexpr int spacing = 5;

QString pillID(OnlinePlatform platform) {
    return QStringLiteral("footer-") + rawValue(platform);
}

QFont nameFont() {
    return hubFont(10, QFont::Medium);
}

QFont userFont() {
    return hubFont(10, QFont::Normal, 0, true);
}

} // namespace

AccountPill::AccountPill(WelcomeModel& model, OnlinePlatform platform, QWidget* parent)
    : WelcomeButton(model, pillID(platform), parent), platform_(platform) {
    setObjectName(QStringLiteral("corvane.welcome.footer.") + rawValue(platform));
    setAccessibleName(displayName(platform));
    // Starts without an account, so the pill is disabled until a refresh finds a username.
    setUsername(std::nullopt);
}

// Enabled state, cursor, width and drawing all depend on the username, so they are brought up to
// date together here. updateGeometry makes the layout ask for the new width; update alone would
// only repaint at the old one.
void AccountPill::setUsername(const std::optional<QString>& username) {
    username_ = username;
    setEnabled(username_.has_value());
    if (username_)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    updateGeometry();
    update();
}

QSize AccountPill::sizeHint() const {
    // Adds up what paintEvent draws, in the same fonts: 6 + 6 + 5 + 6 = 23 pixels around the
    // platform's name, then 5 more and the username's width when there is one. The two must change
    // together.
    int width = 6 + dot + spacing + QFontMetrics(nameFont()).horizontalAdvance(displayName(platform_)) + 6;
    if (username_)
        width += spacing + QFontMetrics(userFont()).horizontalAdvance(*username_);
    return {width, QFontMetrics(nameFont()).height() + 6};
}

void AccountPill::enterEvent(QEnterEvent* event) {
    // A pill without an account neither hovers nor points.
    if (username_)
        WelcomeButton::enterEvent(event);
}

void AccountPill::leaveEvent(QEvent* event) {
    if (username_)
        WelcomeButton::leaveEvent(event);
}

void AccountPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (username_ && hovered()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 5, 5);
        p.fillPath(shape, white(0.06));
    }
    double x = 6;
    p.setPen(Qt::NoPen);
    p.setBrush(username_ ? colorFromHex(Palette::success.dark) : white(0.2));
    p.drawEllipse(QRectF(x, (height() - dot) / 2.0, dot, dot));
    x += dot + spacing;
    // Draws at x and then moves x past the text and one gap, so successive calls line up from left
    // to right. The extra pixel widens only the drawing rectangle, as slack against clipping, and
    // is not added to x.
    const auto text = [&](const QString& content, const QFont& font, const QColor& colour) {
        p.setFont(font);
        p.setPen(colour);
        const int w = QFontMetrics(font).horizontalAdvance(content);
        p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, content);
        x += w + spacing;
    };
    text(displayName(platform_), nameFont(), white(0.55));
    if (username_)
        text(*username_, userFont(), white(0.4));
}

WelcomeFooter::WelcomeFooter(WelcomeModel& model, OnlineAccountsStore* accounts, AppTooltips* tooltips,
                             std::function<void()> openGamesBrowser, QWidget* parent)
    : QWidget(parent), model_(model), accounts_(accounts), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.welcome.footer"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    version_ = plainLabel(versionText(QStringLiteral(CORVANE_APP_VERSION)),
                          hubFont(10, QFont::Medium, 0, true), white(0.3), this);
    row->addWidget(version_);
    auto* divider = new QWidget(this);
    divider->setFixedSize(1, 12);
    // A plain QWidget paints its palette's Window colour only with this on; without it the divider
    // would not show.
    divider->setAutoFillBackground(true);
    QPalette p = divider->palette();
    p.setColor(QPalette::Window, white(0.1));
    divider->setPalette(p);
    row->addWidget(divider);
    for (OnlinePlatform platform : allOnlinePlatforms) {
        auto* pill = new AccountPill(model, platform, this);
        // The lambda takes a copy of the callback, so each pill has its own and none depends on
        // the constructor's argument.
        connect(pill, &QAbstractButton::clicked, this, [openGamesBrowser] {
            if (openGamesBrowser)
                openGamesBrowser();
        });
        pills_ << pill;
        row->addWidget(pill);
    }
    row->addStretch(1);
    analysed_ = plainLabel(QString(), hubFont(10, QFont::Medium), white(0.4), this);
    analysed_->setObjectName(QStringLiteral("corvane.welcome.footer.analysed"));
    row->addWidget(analysed_);
    connect(&model, &WelcomeModel::libraryStatsChanged, this, &WelcomeFooter::refresh);
    if (accounts)
        connect(accounts, &OnlineAccountsStore::accountsChanged, this, &WelcomeFooter::refresh);
    refresh();
}

QString WelcomeFooter::versionText(const QString& version) {
    // "1.2" gives "v1.2", and an empty version gives "v?".
    return QStringLiteral("v") + (version.isEmpty() ? QStringLiteral("?") : version);
}

// Null when no pill stands for the platform, so callers must test the result.
AccountPill* WelcomeFooter::pill(OnlinePlatform platform) const {
    for (AccountPill* pill : pills_)
        if (pill->platform() == platform)
            return pill;
    return nullptr;
}

void WelcomeFooter::refresh() {
    for (AccountPill* pill : pills_) {
        // Without an accounts store each pill is set to no account, as if none were connected.
        pill->setUsername(accounts_ ? accounts_->firstActiveUsername(pill->platform()) : std::nullopt);
        const QString help = pill->username()
                                 ? QStringLiteral("Compte connecté · clic pour ouvrir Charger en ligne")
                                 : QStringLiteral("Pas de compte · clic pour en ajouter un");
        if (tooltips_)
            tooltips_->give(pill, help);
    }
    analysed_->setText(countText(model_.libraryStats().analyzed, u"partie analysée", u"parties analysées"));
}

} // namespace corvane
