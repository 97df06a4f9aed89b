/*
 * Keeps only the local files among a drag's URLs, when the drag enters and again at the drop, then
 * hands them to a callback from the event loop. Nothing is stored between the two events. The
 * extension is not tested on this path, so the callback also receives other file types.
 */
#include "app/state/DroppedFiles.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>

namespace corvane {

// Null data gives an empty list. The test reads the URL's scheme, not the disk, so folders pass
// too.
QList<QUrl> DroppedFiles::localFiles(const QMimeData* data) {
    QList<QUrl> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.push_back(url);
    return files;
}

bool DroppedFiles::isPGN(const QString& path) {
    // Only the text after the last dot counts: "a.b.PGN" passes, "a.pgn.zip" does not.
    return QFileInfo(path).suffix().compare(QLatin1String("pgn"), Qt::CaseInsensitive) == 0;
}

void DroppedFiles::afterDrop(QObject* context, std::function<void()> work) {
    QTimer::singleShot(0, context, std::move(work));
}

void DroppedFiles::enter(QDragEnterEvent* event) {
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void DroppedFiles::drop(QDropEvent* event, QObject* context,
                        std::function<void(const QList<QUrl>& files)> open) {
    const QList<QUrl> files = localFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The list is captured by value because the event is over when this runs.
    afterDrop(context, [files, open = std::move(open)] { open(files); });
}

QString DroppedFiles::folderRefusal(const QString& path) {
    // A folder's URL may end with a slash, which leaves no file name.
    const QString clean = QDir::cleanPath(path);
    // "/x/Parties/" gives "Parties"; the root "/" has no name, so the path itself is shown.
    const QString name = QFileInfo(clean).fileName();
    return QStringLiteral(
               "« %1 » est un dossier : un dossier ne peut pas être ouvert ici, seulement un fichier PGN.")
        .arg(name.isEmpty() ? clean : name);
}

} // namespace corvane
