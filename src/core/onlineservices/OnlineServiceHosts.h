#pragma once

#include <QString>
#include <QUrl>

namespace corvane {

class Settings;

// The hosts the online clients talk to, by role. Each is a setting of the one
// group "onlineServices", so that tests point the clients at this machine.
enum class OnlineHost { lichessSite, lichessExplorer, lichessTablebase, chessComAPI, chessComSite };

// "onlineServices/lichessSite" and so on.
QString settingsKey(OnlineHost host);
QUrl defaultBaseURL(OnlineHost host);
// https, or any scheme of http(s) to this machine itself.
bool isAcceptableBaseURL(const QUrl& url);
bool isLoopbackHost(const QString& host);
// The setting when it holds an acceptable address, else the default.
QUrl baseURL(OnlineHost host, const Settings& settings);
// The base address followed by `path` ("/pub/player/…").
QUrl serviceURL(const QUrl& base, const QString& path);
// The same with a path whose segments are already percent-encoded, kept as they are.
QUrl encodedServiceURL(const QUrl& base, const QString& encodedPath);

// "Corvane/<version> (Linux)", or "(Linux; contact: <address>)" when a contact is given.
QString userAgentFor(const QString& version, const QString& contact);
// With this build's version and contact address.
QString corvaneUserAgent();

} // namespace corvane
