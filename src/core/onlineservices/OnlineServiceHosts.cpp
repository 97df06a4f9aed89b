/*
 * Works out the address of each online service and the User-Agent text sent to them. baseURL()
 * takes the address from the settings if it passes isAcceptableBaseURL(), else the built-in one;
 * serviceURL() and encodedServiceURL() then append a request's path to such a base. The version
 * must come from the build, while the contact may be left out.
 */
#include "core/onlineservices/OnlineServiceHosts.h"

#include "core/settings/Settings.h"

#include <QHostAddress>
#include <QLoggingCategory>

#ifndef CORVANE_VERSION
#error "the build gives the project's version"
#endif
#ifndef CORVANE_CONTACT
#define CORVANE_CONTACT ""
#endif

namespace corvane {

namespace {
Q_LOGGING_CATEGORY(hostsLog, "corvane.online.hosts")
} // namespace

// Saved settings are found by these exact strings: after a renaming, a user's stored address would
// no longer be read and the default would apply.
QString settingsKey(OnlineHost host) {
    switch (host) {
    case OnlineHost::lichessSite:
        return QStringLiteral("onlineServices/lichessSite");
    case OnlineHost::lichessExplorer:
        return QStringLiteral("onlineServices/lichessExplorer");
    case OnlineHost::lichessTablebase:
        return QStringLiteral("onlineServices/lichessTablebase");
    case OnlineHost::chessComAPI:
        return QStringLiteral("onlineServices/chessComAPI");
    case OnlineHost::chessComSite:
        return QStringLiteral("onlineServices/chessComSite");
    }
    return {};
}

QUrl defaultBaseURL(OnlineHost host) {
    switch (host) {
    case OnlineHost::lichessSite:
        return QUrl(QStringLiteral("https://lichess.org"));
    case OnlineHost::lichessExplorer:
        return QUrl(QStringLiteral("https://explorer.lichess.ovh"));
    case OnlineHost::lichessTablebase:
        return QUrl(QStringLiteral("https://tablebase.lichess.ovh"));
    case OnlineHost::chessComAPI:
        return QUrl(QStringLiteral("https://api.chess.com"));
    case OnlineHost::chessComSite:
        return QUrl(QStringLiteral("https://www.chess.com"));
    }
    return {};
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isAcceptableBaseURL(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // Plain http is unencrypted, so it is accepted only when the traffic stays on this machine.
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

QUrl baseURL(OnlineHost host, const Settings& settings) {
    const QString key = settingsKey(host);
    const QString text = settings.string(key).trimmed();
    // A setting of blanks counts as unset and falls back without the warning below.
    if (text.isEmpty())
        return defaultBaseURL(host);
    const QUrl url(text);
    if (isAcceptableBaseURL(url))
        return url;
    qCWarning(hostsLog) << "ignoring" << key << "=" << text << ": not an https address";
    return defaultBaseURL(host);
}

QUrl serviceURL(const QUrl& base, const QString& path) {
    QUrl url = base;
    QString basePath = base.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}

QUrl encodedServiceURL(const QUrl& base, const QString& encodedPath) {
    QUrl url = base;
    QString basePath = base.path(QUrl::FullyEncoded);
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    // Both halves must be in encoded form here, which is why the base path was read FullyEncoded.
    // The default mode of setPath() would take "%2F" as literal text and encode its percent sign
    // again, giving "%252F".
    url.setPath(basePath + encodedPath, QUrl::StrictMode);
    return url;
}

QString userAgentFor(const QString& version, const QString& contact) {
    if (contact.isEmpty())
        return QStringLiteral("Corvane/%1 (Linux)").arg(version);
    return QStringLiteral("Corvane/%1 (Linux; contact: %2)").arg(version, contact);
}

QString corvaneUserAgent() {
    return userAgentFor(QStringLiteral(CORVANE_VERSION), QStringLiteral(CORVANE_CONTACT));
}

} // namespace corvane
