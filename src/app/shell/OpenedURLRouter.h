#pragma once

#include <QList>
#include <QUrl>

namespace corvane {

class AppNavigator;
class LichessOAuth;
class AppState;

// Where the files and links handed to the application go: authorisation
// callbacks to the Lichess flow, else the first pack file, else the first
// PGN file; everything else is ignored.
namespace OpenedURLRouter {

inline constexpr const char* packExtension = "corvane";

void route(const QList<QUrl>& urls, AppState& appState, AppNavigator& navigator, LichessOAuth* oauth);

// The command line's arguments as URLs: the two schemes as links, anything
// else as a local file made absolute against `workingDirectory`.
QList<QUrl> urlsFromArguments(const QStringList& arguments, const QString& workingDirectory);

} // namespace OpenedURLRouter

} // namespace corvane
