#pragma once

#include "core/library/LibraryGame.h"
#include "core/library/SmartFolderEditor.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// The texts behind the games browser's sidebar: the openings a saved view
// can pick from, and what a drop of games says.
namespace SidebarActions {

// An opening's name without the moves some sources append ("… 4. Bg5",
// "…..."), its white space folded, at most 60 characters then "…".
QString cleanOpeningName(const QString& name);

// One entry per cleaned name, letter case aside, most played first: the first
// spelling seen stays, and an entry without a code takes the first one found.
QList<SmartFolderEditor::OpeningOption> collectOpenings(const QList<LibraryGame>& games);

// "2 parties rangées dans Tactique (1 importée)"; none when nothing was imported,
// a plain move needing no word.
std::optional<QString> folderDropMessage(qsizetype games, qsizetype imported, const QString& target);

// "Tag « Ouvertures » ajouté à 3 parties", with " (2 importées dans Mes parties)"
// when some came from the online accounts.
QString tagDropMessage(const QString& tagName, qsizetype games, qsizetype imported);

} // namespace SidebarActions

} // namespace corvane
