/*
 * Builds the fixed-size dark about window and opens what its links point to. The controller asks
 * its provider for the information at the first show and hands it to a view, which turns it into
 * labels and link buttons; later calls bring the same window back. A click on a link goes to the
 * installed opener, or to the desktop services when there is none, and a reported failure brings
 * up an alert with the address or path to copy. The opener based on xdg-open learns of most
 * failures after it has returned, so it raises that alert itself.
 */
#include "app/about/AboutWindow.h"

#include "app/about/BuildStamp.h"

#include "app/look/Alert.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "core/storage/CoreResourceLocator.h"
#include "stockfish/Engine.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadialGradient>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>

#ifndef CORVANE_APP_VERSION
// An empty version is accepted: versionLine shows a question mark in its place.
#define CORVANE_APP_VERSION ""
#endif
#ifndef CORVANE_SITE
// Any replacement must be a string literal too, because the engine's source link joins a suffix to
// it at compile time.
#define CORVANE_SITE "https://corvane.fr"
#endif

namespace corvane {

namespace {

constexpr int windowWidth = 360;
constexpr int windowHeight = 420;
const QColor background = QColor::fromRgbF(0.1f, 0.1f, 0.1f);

// Asks for the dark variant outright, because this window stays dark whatever scheme the
// application follows.
QColor accentColor() {
    return Palette::accent.resolve(ColorScheme::dark);
}

// Turns an opacity from 0 to 1 into the 0 to 255 alpha written in the style sheet: 0.55 gives
// 140.25, rounded to 140.
QString whiteText(double opacity) {
    return QStringLiteral("rgba(255,255,255,%1)").arg(qRound(opacity * 255));
}

QLabel* textLabel(const QString& text, int points, double opacity, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Without this, Qt would guess the format, and markup in a version, engine name or rights text
    // could be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    QFont font = label->font();
    // The size is applied in pixels despite the parameter's name, so the text keeps its
    // proportions in the fixed window whatever the font resolution.
    font.setPixelSize(points);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(whiteText(opacity)));
    return label;
}

QPushButton* linkButton(const QString& text, int points, bool withSymbol, QWidget* parent) {
    // The arrow marks an address that leaves the application.
    auto* button = new QPushButton(withSymbol ? QStringLiteral("↗  ") + text : text, parent);
    // The name is the title without the arrow, so a button can be looked up by its title in either
    // form.
    button->setObjectName(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setPixelSize(points);
    if (withSymbol)
        font.setWeight(QFont::Medium);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; "
                                         "padding: 0px; }")
                              .arg(accentColor().name()));
    return button;
}

} // namespace

// One hook serves the whole process and is created on first use. It is returned by reference so
// that callers can install an opener in it.
Hook<bool(const QUrl&)>& workspaceOpener() {
    static Hook<bool(const QUrl&)> hook;
    return hook;
}

// True means the request was accepted, not that something appeared on screen: openThroughXdgOpen,
// for one, answers before the outcome is known.
bool openInWorkspace(const QUrl& url) {
    if (auto opener = workspaceOpener().get())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

// Returns while the alert is still showing, since open() does not wait for an answer. The wording
// has three cases: web address, folder and file.
QMessageBox* sayNotOpened(QWidget* parent, const QUrl& url, const QString& objectName) {
    const bool local = url.isLocalFile();
    // A web address is fully encoded, so a space is copied as %20, while a local path keeps its
    // plain form for use in a file manager or terminal.
    const QString text =
        local ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString(QUrl::FullyEncoded);
    QString title = QStringLiteral("Impossible d'ouvrir le navigateur web");
    QString message = QStringLiteral(
        "Aucun navigateur n'a pu être lancé. Copiez cette adresse dans votre navigateur pour continuer :");
    if (local) {
        // This looks at the disk, so a path that does not exist counts as a file and gets that
        // wording.
        const bool folder = QFileInfo(text).isDir();
        title = folder ? QStringLiteral("Impossible d'ouvrir le dossier")
                       : QStringLiteral("Impossible d'ouvrir le fichier");
        message = folder
                      ? QStringLiteral(
                            "Aucun gestionnaire de fichiers n'a pu être lancé. Voici son chemin, à copier :")
                      : QStringLiteral("Aucune application n'a pu l'ouvrir. Voici son chemin, à copier :");
    }
    QMessageBox* alert = makeAlert(parent, objectName, title, message);
    QPushButton* copy =
        alert->addButton(local ? QStringLiteral("Copier le chemin") : QStringLiteral("Copier l'adresse"),
                         QMessageBox::AcceptRole);
    alert->addButton(QStringLiteral("Fermer"), QMessageBox::RejectRole);
    alert->setDefaultButton(copy);
    QLineEdit* field = addAlertField(alert, objectName + QStringLiteral(".address"), text, {420, 22});
    field->setReadOnly(true);
    // Selected whole for a copy, shown from its start.
    field->setSelection(int(text.size()), -int(text.size()));
    // The handler keeps its own copy of the text because it runs after this function has returned.
    // With the alert as context, the connection ends when the alert is destroyed.
    QObject::connect(copy, &QPushButton::clicked, alert,
                     [text] { QGuiApplication::clipboard()->setText(text); });
    alert->open();
    return alert;
}

void openInWorkspaceOrSay(QWidget* parent, const QUrl& url) {
    if (!openInWorkspace(url))
        sayNotOpened(parent, url);
}

// Without xdg-open the desktop services decide the result. Otherwise this returns true as soon as
// the launch is requested, and a failure shows up later as an alert.
bool openThroughXdgOpen(const QUrl& url) {
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty())
        return QDesktopServices::openUrl(url);
    // Unowned: at quit a running one (a browser it waits on) is left alone.
    auto* process = new QProcess;
    // Holds the address by value, since it runs after the caller's reference may be gone. The
    // alert has no parent because no widget is known here.
    const auto failed = [process, url] {
        process->deleteLater();
        sayNotOpened(nullptr, url);
    };
    // Both signals are connected before start() so that an early failure is not missed.
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int code, QProcess::ExitStatus how) {
                         // xdg-open signals that it could not open something through a nonzero
                         // code, so a normal exit alone is not success.
                         if (how != QProcess::NormalExit || code != 0)
                             failed();
                         else
                             process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [failed](QProcess::ProcessError error) {
        // A crash also emits finished, which reports it there. A failed start never does, so it
        // alone is handled here, and each failure gives one alert and one deletion.
        if (error == QProcess::FailedToStart)
            failed();
    });
    // The child's output goes straight to this process's own streams, so it does not pile up
    // unread in QProcess buffers.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The target is a single list element and no shell is involved, so a path with spaces arrives
    // whole.
    process->start(xdgOpen, {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    return true;
}

// The result ends in a slash, so a relative path can be appended directly. A setting that already
// has one is unchanged, and an empty one gives just the slash.
QString productSiteRoot() {
    QString site = QStringLiteral(CORVANE_SITE);
    if (!site.endsWith(u'/'))
        site += u'/';
    return site;
}

// Empty values are kept as they are here; the line methods below substitute their fallbacks when
// the text is built.
AboutInfo AboutInfo::current() {
    AboutInfo info;
    info.version = QStringLiteral(CORVANE_APP_VERSION);
    info.buildNumber = QStringLiteral(CORVANE_BUILD_STAMP);
    info.rights = QStringLiteral("© 2026 Les auteurs de Corvane — logiciel libre sous licence GNU GPL v3");
    info.site = QStringLiteral(CORVANE_SITE);
    info.engineName = QString::fromStdString(stockfish::Engine::lastName());
    // The file is looked up when a link is clicked, not when the information is gathered.
    info.licenseFile = [](const QString& name) {
        return CoreResourceLocator::required(QStringLiteral("Licenses/") + name, QStringLiteral("txt"));
    };
    return info;
}

// Each part falls back separately: an empty version with build 42 reads "Version ? (build 42)".
// Passing both to one arg call keeps a %2 inside the version from being taken for a placeholder.
QString AboutInfo::versionLine() const {
    const auto orUnknown = [](const QString& value) { return value.isEmpty() ? QStringLiteral("?") : value; };
    return QStringLiteral("Version %1 (build %2)").arg(orUnknown(version), orUnknown(buildNumber));
}

QString AboutInfo::engineLine() const {
    const QString name = engineName.isEmpty() ? QStringLiteral("Stockfish") : engineName;
    return QStringLiteral("Corvane utilise %1, moteur d'échecs libre (GPLv3), exécuté en programme séparé.")
        .arg(name);
}

QString AboutInfo::rightsLine() const {
    return rights.isEmpty() ? QStringLiteral("© Les auteurs de Corvane") : rights;
}

// Accepts only valid http or https addresses with a host, so an empty string, a bare path or a
// file address gives nullopt. QUrl lowercases the scheme, so capitals there do not matter.
std::optional<QUrl> AboutInfo::linkURL(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    if (!url.isValid() || !web || url.host().isEmpty())
        return std::nullopt;
    return url;
}

AboutView::AboutView(AboutInfo info, QWidget* parent) : QWidget(parent), info_(std::move(info)) {
    setObjectName(QStringLiteral("corvane.about"));
    setFixedSize(windowWidth, windowHeight);
    // A plain QWidget does not close on Escape the way a QDialog does, hence the shortcut.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    column->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedSize(72, 72);
    // Rendering at the device pixel ratio keeps the logo sharp: at a ratio of 2, the 72 logical
    // pixels are drawn as 144.
    logo->setPixmap(
        QIcon(QStringLiteral(":/symbols/CorvaneLogo.svg")).pixmap(QSize(72, 72), devicePixelRatioF()));
    auto* glow = new QGraphicsDropShadowEffect(logo);
    QColor shadow = accentColor();
    shadow.setAlphaF(0.45f);
    glow->setColor(shadow);
    glow->setBlurRadius(32);
    glow->setOffset(0, 5);
    logo->setGraphicsEffect(glow);
    column->addSpacing(4);
    column->addWidget(logo, 0, Qt::AlignHCenter);

    auto* identity = new QVBoxLayout;
    identity->setSpacing(4);
    auto* name = textLabel(QStringLiteral("Corvane"), 26, 1.0, this);
    QFont nameFont = name->font();
    nameFont.setWeight(QFont::DemiBold);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    name->setFont(nameFont);
    identity->addWidget(name);
    auto* version = textLabel(info_.versionLine(), 12, 0.55, this);
    version->setObjectName(QStringLiteral("version"));
    QFont mono = version->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    version->setFont(mono);
    identity->addWidget(version);
    column->addLayout(identity);

    column->addWidget(textLabel(QStringLiteral("Analyse de parties d'échecs pour Linux"), 12, 0.55, this));

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(whiteText(0.12)));
    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(24, 0, 24, 0);
    dividerRow->addWidget(divider);
    column->addLayout(dividerRow);

    auto* web = new QVBoxLayout;
    web->setSpacing(8);
    // An address that linkURL refuses gets no button at all, rather than one that cannot work.
    const auto addWebLink = [&](const QString& title, const QString& address) {
        const auto url = AboutInfo::linkURL(address);
        if (!url)
            return;
        auto* link = linkButton(title, 12, true, this);
        // The address is copied into the handler because the optional it comes from is gone by the
        // time of a click.
        connect(link, &QPushButton::clicked, this, [this, url = *url] { openInWorkspaceOrSay(this, url); });
        web->addWidget(link, 0, Qt::AlignHCenter);
    };
    addWebLink(QStringLiteral("Site web"), info_.site);
    // With an empty site this is only a path without a scheme, which linkURL turns down, so no
    // update link appears.
    addWebLink(QStringLiteral("Mises à jour"), info_.site + QStringLiteral("/updates/appcast.xml"));
    // The layout has no owner until the column takes it, so it must be deleted here when neither
    // link was added.
    if (web->count() > 0)
        column->addLayout(web);
    else
        delete web;

    auto* engine = new QVBoxLayout;
    engine->setSpacing(4);
    engine->setContentsMargins(0, 2, 0, 0);
    auto* engineText = textLabel(info_.engineLine(), 10, 0.45, this);
    engineText->setObjectName(QStringLiteral("engine"));
    engine->addWidget(engineText);
    auto* engineLinks = new QHBoxLayout;
    engineLinks->setSpacing(14);
    // Together with the stretch added after the last link, this keeps the row centred.
    engineLinks->addStretch();
    const auto addTextLink = [&](const QString& title, std::function<void()> action) {
        auto* link = linkButton(title, 10, false, this);
        connect(link, &QPushButton::clicked, this, std::move(action));
        engineLinks->addWidget(link);
    };
    // These names carry no folder or extension: the lookup in AboutInfo::current adds "Licenses/"
    // in front and asks for a txt file.
    addTextLink(QStringLiteral("Licence GPLv3"), [this] { openLicense(QStringLiteral("Stockfish-GPLv3")); });
    addTextLink(QStringLiteral("Auteurs"), [this] { openLicense(QStringLiteral("Stockfish-AUTHORS")); });
    // A fixed address, shown even when the site setting is unusable.
    const QUrl source(QStringLiteral(CORVANE_SITE "/stockfish"));
    addTextLink(QStringLiteral("Code source"), [this, source] { openInWorkspaceOrSay(this, source); });
    addTextLink(QStringLiteral("Crédits"), [this] { openLicense(QStringLiteral("Credits")); });
    engineLinks->addStretch();
    engine->addLayout(engineLinks);
    column->addLayout(engine);

    auto* rights = textLabel(info_.rightsLine(), 10, 0.35, this);
    rights->setObjectName(QStringLiteral("rights"));
    rights->setContentsMargins(0, 2, 0, 0);
    column->addWidget(rights);
    column->addStretch();
}

// Does nothing when no lookup was supplied or when it finds no file. The alert appears only if a
// file was found but opening it failed.
void AboutView::openLicense(const QString& name) {
    if (!info_.licenseFile)
        return;
    if (const auto path = info_.licenseFile(name))
        openInWorkspaceOrSay(this, QUrl::fromLocalFile(*path));
}

// The opaque fill must come first, because the glow over it is translucent. At 360 by 420 the glow
// is centred at (180, 92.4), near the logo, and fades out 220 pixels away.
void AboutView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background);
    QColor glow = accentColor();
    glow.setAlphaF(0.12f);
    QRadialGradient gradient(QPointF(width() * 0.5, height() * 0.22), 220);
    gradient.setColorAt(0, glow);
    gradient.setColorAt(1, Qt::transparent);
    painter.fillRect(rect(), gradient);
}

AboutWindowController::AboutWindowController(InfoProvider provider) : provider_(std::move(provider)) {}

// The view is created without a parent widget that would delete it, so the controller does. If it
// was never shown, deleting null has no effect.
AboutWindowController::~AboutWindowController() {
    delete window_;
}

void AboutWindowController::show() {
    // The provider is not asked again, so the text stays as it was at the first show. Raising and
    // activating matter because the window may be hidden or lack the focus.
    if (window_) {
        window_->show();
        window_->raise();
        window_->activateWindow();
        return;
    }
    // Closable only, and above the application's other windows; closing merely hides it.
    auto* window = new AboutView(provider_());
    // CustomizeWindowHint drops the default title bar buttons, so only the ones listed remain. The
    // flags are set before showing because changing them on a visible window hides it.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    window->setWindowTitle(QString());
    WindowAppearance::attach(window, nullptr, WindowAppearance::Mode::alwaysDark);
    // Centres the window in the area left free by panels: in 1920 by 1040 at the origin, its top
    // left corner lands at (780, 310). Without a primary screen, the placement is left to the
    // system.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window_ = window;
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace corvane
