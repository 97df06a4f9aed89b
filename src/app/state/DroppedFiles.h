#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QObject;

namespace corvane {

// What the windows share in taking files dragged onto them from a file manager.
namespace DroppedFiles {

// The local files among the dropped URLs, in drop order.
QList<QUrl> localFiles(const QMimeData* data);
// A PGN file by its name: the extension "pgn" in any case.
bool isPGN(const QString& path);
// Runs `work` once the drop event has returned, while `context` lives. The
// window system is still answering the drag during the event: a window
// closed, hidden or opened inside it can pull the drag's widgets from under it.
void afterDrop(QObject* context, std::function<void()> work);
// A window's drop target for files: a drag that carries local files is
// accepted; their drop is taken and handed to `open` after the drop event.
void enter(QDragEnterEvent* event);
void drop(QDropEvent* event, QObject* context, std::function<void(const QList<QUrl>& files)> open);

// The toast of a dropped file that is no PGN file.
inline constexpr const char* notPGNMessage = "Format non supporté — seuls les .pgn sont acceptés ici";
// "« Parties » est un dossier : un dossier ne peut pas être ouvert ici, seulement un fichier PGN."
QString folderRefusal(const QString& path);

} // namespace DroppedFiles

} // namespace corvane
