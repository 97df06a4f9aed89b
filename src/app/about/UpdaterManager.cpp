/*
 * Looks for a newer release on request: the feed is fetched and read on the `requests_` thread,
 * its highest usable version is compared with the running one, and the answer is shown in a
 * message box. `checkForUpdates` sets `running_` and gives the worker its own copies of the
 * request and version. The worker posts its result back as a queued call to `finish`, which clears
 * `running_` and presents it, so the worker touches neither `running_` nor `dialog_`. A failure is
 * an outcome with an error text, shown in the same kind of box.
 */
#include "app/about/UpdaterManager.h"

#include "app/about/AboutWindow.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/settings/Settings.h"

#include <QApplication>
#include <QHostAddress>
#include <QMessageBox>
#include <QPushButton>
#include <QXmlStreamReader>

namespace corvane {

namespace UpdateFeed {

// A variable that is set but empty counts as unset. Strict parsing leaves a malformed address
// invalid instead of repairing it, and `canCheckForUpdates` then answers false.
QUrl configuredURL() {
    const QByteArray fromEnvironment = qgetenv(environmentVariable);
    if (!fromEnvironment.isEmpty())
        return QUrl(QString::fromUtf8(fromEnvironment), QUrl::StrictMode);
    return QUrl(QStringLiteral(CORVANE_UPDATE_FEED), QUrl::StrictMode);
}

QVersionNumber runningVersion() {
    return QVersionNumber::fromString(QStringLiteral(CORVANE_APP_VERSION));
}

bool allowedAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

namespace {

// Sparkle's feeds name the version "shortVersionString" or "version", as an
// element of the item or an attribute of its enclosure.
bool isVersionName(QStringView name) {
    return name == QLatin1String("shortVersionString") || name == QLatin1String("version");
}

} // namespace

Reading read(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    Reading reading;
    bool sawRSS = false;
    std::optional<UpdateRelease> item;
    QVersionNumber itemVersion;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        // Entities are declared in the document type, which comes before the root element, so
        // stopping there keeps them from being expanded in the items.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            reading.error = QStringLiteral("le flux contient une déclaration de type, refusée");
            return reading;
        }
        if (token == QXmlStreamReader::StartElement) {
            // The name comes without its namespace prefix, so a prefixed `version` matches too.
            // `item` is empty outside an item, which keeps the channel's own link from being taken
            // for a release's. `readElementText` moves the reader to the end tag, so `name` must
            // not be used after it; a child element inside the text is a reader error and fails
            // the whole feed.
            const QStringView name = reader.name();
            if (name == QLatin1String("rss") || name == QLatin1String("channel"))
                sawRSS = true;
            else if (name == QLatin1String("item"))
                item = UpdateRelease{};
            else if (item && name == QLatin1String("link"))
                item->link = QUrl(reader.readElementText().trimmed(), QUrl::StrictMode);
            else if (item && isVersionName(name))
                item->version = QVersionNumber::fromString(reader.readElementText().trimmed());
            else if (item && name == QLatin1String("enclosure") && item->version.isNull())
                for (const QXmlStreamAttribute& attribute : reader.attributes())
                    if (isVersionName(attribute.name()))
                        item->version = QVersionNumber::fromString(attribute.value().toString());
        } else if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("item") && item) {
            // A text that does not start with a number parses to a null version, so such an item
            // is dropped here without failing the feed.
            const bool usable = !item->version.isNull() && item->link.scheme() == QLatin1String("https") &&
                                !item->link.host().isEmpty();
            // Versions compare segment by segment, so 1.10 beats 1.2. The comparison is strict: of
            // two items with the same version, the first one stays.
            if (usable && (!reading.newest || item->version > reading.newest->version))
                reading.newest = item;
            item.reset();
        }
    }
    // Complete items may have been read before the error, as in a truncated feed. They are dropped
    // because `outcome` looks at `newest` first and would otherwise announce one of them.
    if (reader.hasError()) {
        reading.newest.reset();
        reading.error = QStringLiteral("le flux est illisible (%1)").arg(reader.errorString());
    } else if (!sawRSS) {
        reading.error = QStringLiteral("le flux n'est pas un flux RSS");
    } else if (!reading.newest) {
        reading.error = QStringLiteral("le flux n'annonce aucune version");
    }
    return reading;
}

} // namespace UpdateFeed

UpdaterManager::UpdaterManager(Settings& settings, NetworkThread* network, Options options)
    : options_(std::move(options)), network_(network) {
    // The feed always comes from the build or the environment.
    settings.remove(QLatin1String(UpdateFeed::overrideKey));
}

UpdaterManager::~UpdaterManager() {
    // The worker holds `this`, so it must have ended before any member goes.
    requests_.shutdown();
    // The box belongs to a window or to nothing, not to this object, so it is deleted here. The
    // pointer is already null if the user closed the box.
    delete dialog_;
}

// A valid address that `allowedAddress` refuses still passes here, so that `checkForUpdates` can
// say why in a dialog instead of doing nothing.
bool UpdaterManager::canCheckForUpdates() const {
    return network_ && options_.feedURL.isValid() && !options_.feedURL.isEmpty() && !running_;
}

UpdateCheckOutcome UpdaterManager::outcome(const UpdateFeed::Reading& reading,
                                           const QVersionNumber& running) {
    UpdateCheckOutcome result;
    if (!reading.newest) {
        result.error = reading.error;
        return result;
    }
    result.release = *reading.newest;
    // A feed that is behind counts as up to date as well: with 1.4 running, a newest item of 1.3
    // or 1.4 offers nothing and 1.5 is offered.
    result.kind = reading.newest->version > running ? UpdateCheckOutcome::Kind::available
                                                    : UpdateCheckOutcome::Kind::upToDate;
    return result;
}

void UpdaterManager::checkForUpdates() {
    if (!canCheckForUpdates())
        return;
    if (!UpdateFeed::allowedAddress(options_.feedURL)) {
        // No search has started yet, so this goes straight to `present`; `finish` would announce a
        // change of state that did not happen.
        present({.error = QStringLiteral("l'adresse du flux doit commencer par https://")});
        return;
    }
    // Set before the signal, so a listener that calls `canCheckForUpdates` gets the same answer as
    // the signal carries.
    running_ = true;
    emit canCheckForUpdatesChanged(false);
    HttpRequest request;
    request.url = options_.feedURL;
    request.maxBodyBytes = UpdateFeed::maximumBytes;
    request.headers.emplace_back("Accept", "application/rss+xml, application/xml, text/xml");
    requests_.submit([this, network = network_, request = std::move(request),
                      running = options_.runningVersion](std::stop_token stop) mutable {
        const HttpResponse response = network->fetch(std::move(request), stop);
        // The kind starts as failed, so the error branches only fill in the text. The body is
        // parsed only after a complete fetch within the size limit and a status of exactly 200.
        UpdateCheckOutcome result;
        if (response.failure != NetworkFailure::none)
            result.error = response.errorText;
        else if (response.tooLarge)
            result.error = QStringLiteral("le flux dépasse 1 Mio");
        else if (response.status != 200)
            result.error = QStringLiteral("le serveur a répondu %1").arg(response.status);
        else
            result = outcome(UpdateFeed::read(response.body), running);
        // The destructor joins this thread before `this` goes, and Qt drops
        // the call if it arrives afterwards.
        QMetaObject::invokeMethod(
            this, [this, result] { finish(result); }, Qt::QueuedConnection);
    });
}

void UpdaterManager::finish(const UpdateCheckOutcome& outcome) {
    running_ = false;
    // `running_` is already false here, so a new search can be started while the box is still
    // open.
    emit canCheckForUpdatesChanged(canCheckForUpdates());
    present(outcome);
}

void UpdaterManager::present(const UpdateCheckOutcome& outcome) {
    // At most one outcome box exists: a new one replaces the last, and deleting a null pointer
    // does nothing.
    delete dialog_;
    auto* box = new QMessageBox(QApplication::activeWindow());
    box->setObjectName(QStringLiteral("corvane.updates.dialog"));
    // Closing the box deletes it, which also resets `dialog_` to null.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Corvane"));
    // The error text can come from the network or the XML reader; any markup in it is shown as
    // typed.
    box->setTextFormat(Qt::PlainText);
    const QString running = options_.runningVersion.toString();
    switch (outcome.kind) {
    case UpdateCheckOutcome::Kind::upToDate:
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("Corvane est à jour"));
        box->setInformativeText(QStringLiteral("Vous utilisez la dernière version (%1).").arg(running));
        box->addButton(QMessageBox::Ok);
        break;
    case UpdateCheckOutcome::Kind::available: {
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("Une nouvelle version de Corvane est disponible"));
        box->setInformativeText(QStringLiteral("Corvane %1 est disponible ; vous avez la version %2.")
                                    .arg(outcome.release.version.toString(), running));
        // The click handler keeps its own copy of the link, since `outcome` is only borrowed for
        // this call.
        QPushButton* page = box->addButton(QStringLiteral("Voir la page"), QMessageBox::AcceptRole);
        page->setObjectName(QStringLiteral("corvane.updates.openPage"));
        box->addButton(QStringLiteral("Plus tard"), QMessageBox::RejectRole)
            ->setObjectName(QStringLiteral("corvane.updates.later"));
        box->setDefaultButton(page);
        // The box closes with the click: the window under it takes the message.
        connect(page, &QPushButton::clicked, this,
                [link = outcome.release.link] { openInWorkspaceOrSay(nullptr, link); });
        break;
    }
    case UpdateCheckOutcome::Kind::failed:
        box->setIcon(QMessageBox::Warning);
        box->setText(QStringLiteral("Impossible de rechercher les mises à jour : ") + outcome.error);
        box->addButton(QMessageBox::Ok);
        break;
    }
    // Stored before the signal, so a listener of `checkFinished` already finds the box through
    // `dialog()`, though it is not open yet.
    dialog_ = box;
    emit checkFinished(outcome);
    // Not modal for the application: the search never holds the windows.
    box->open();
}

} // namespace corvane
