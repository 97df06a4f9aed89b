#pragma once

#include "app/state/LichessStudyImporter.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <stop_token>

namespace corvane {

class NetworkThread;
class SerialExecutor;

// The application's own download of a Lichess study, straight from the site.
namespace LichessStudyImporter {

// The study id in the user's text (an id, or a study's address); none otherwise.
std::optional<QString> parseStudyID(const QString& text);

// The games of a PGN text, at most 2,000; an unreadable text throws parseFailed.
Preview previewFromPGN(const QString& text, const QString& fallbackName);

// 10 MiB: the answer is held whole, as the Lichess client's are.
inline constexpr qint64 maxStudyBytes = 10'485'760;

struct Download {
    NetworkThread* network = nullptr;
    // The Lichess site's base address.
    QUrl site;
    // The accounts store's token; sent only to an https site or to this machine.
    std::optional<QString> token;
};
// Downloads the study `id` from the site (60 s) and previews it. Blocking,
// from a worker thread. Throws ImportError.
Preview fetchPreview(const QString& id, const Download& download, std::stop_token stop = {});

// The preview, or none and the error's French text.
using FetchDone = std::function<void(std::optional<Preview> preview, QString error)>;
// Starts the download of a study by id; `done` runs later on the UI thread.
using Fetcher = std::function<void(const QString& id, FetchDone done)>;
// Downloads one study at a time off the UI thread, on `background`. The site
// and the token are read when each download starts.
Fetcher backgroundFetcher(NetworkThread& network, SerialExecutor& background, std::function<QUrl()> site,
                          std::function<std::optional<QString>()> token);

} // namespace LichessStudyImporter

} // namespace corvane
