#pragma once

#include "app/explorer/PositionExplorerModel.h"
#include "core/onlineservices/OnlinePositionGames.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>

namespace corvane {

class GameLibrary;
class LibraryGame;
class StudiesStore;

// The explorer's frame as data: the source button's text, the popover's
// choices and the opening statistics' line.
namespace ExplorerChoices {

// What the source button reads.
QString sourceBadgeText(const PositionExplorerModel& model);
// Every study folder with its path, as file browsers order paths ("Lignes 2" before "Lignes 10").
QList<std::pair<QUuid, QString>> studyFolderOptions(const StudiesStore& studies);

// One line of the source popover.
struct PickerLine {
    enum class Kind { header, separator, choice };
    Kind kind = Kind::choice;
    QString title;
    bool selected = false;
    // The stored choice written when the line is chosen, and its value.
    QString key;
    QString value;

    friend bool operator==(const PickerLine&, const PickerLine&) = default;
};
QList<PickerLine> pickerLines(const PositionExplorerModel& model);
// Writes the line's stored choice; headers and separators write nothing.
void choose(Settings& settings, const PickerLine& line);

// "12 345 parties · 1er coup le plus joué (46%)".
QString openingStatsText(const OpeningStats& stats);

} // namespace ExplorerChoices

// One entry under an unfolded move: a library game, a study or a Lichess game.
struct ExplorerItem {
    enum class Kind { libraryGame, study, lichessGame };
    Kind kind = Kind::libraryGame;
    // Its place in the row's list of its kind.
    int index = 0;
    QString icon;
    QString title;
    // The result, or a study's folder path.
    QString detail;
    QString year;
    // Hover help and accessible text; empty for none.
    QString tooltip;
    bool clickable = true;
    bool hasMenu = false;
    // A Lichess game that cannot be fetched reads in the secondary colour.
    bool dimmed = false;
};

// What the items of an unfolded row open.
struct ExplorerItemActions {
    std::function<void(const LibraryGame& game, int ply, const std::optional<QString>& path)>
        openLibraryGame{};
    std::function<void(const StudyEntry& study, std::optional<qint64> ply,
                       const std::optional<QString>& path)>
        openStudy{};
    // A Lichess game with a page opens from it; a masters game from its PGN.
    std::function<void(const QString& pageURL)> openGamePage;
    std::function<void(const OnlineGameHit& hit, const OnlineGamePGNSource& source)> openMastersGame;
    std::function<void(const OnlineGamePGNSource& source)> addGameToLibrary;
    QString lichessSiteRoot;
};

namespace ExplorerItems {

inline const QString variationTooltip = QStringLiteral("Dans une variante de cette partie");
inline const QString openOnlineTooltip =
    QStringLiteral("Ouvrir cette partie (elle n'entre pas dans votre bibliothèque)");
inline const QString noIdentifierTooltip =
    QStringLiteral("Lichess ne donne pas d'identifiant pour cette partie — son PGN n'est pas récupérable.");

// The items of a row in order: its games, its studies, then (Lichess sources only) its Lichess games.
QList<ExplorerItem> itemsOf(const ExplorerRow& row, ExplorerSource source, const StudiesStore* studies);
OnlineGameHit hitOf(const ExplorerRow& row, const ExplorerItem& item, ExplorerSource source);
// The click: opens what the item names; `fen` is the explored position.
void activate(const ExplorerRow& row, const ExplorerItem& item, ExplorerSource source, const QString& fen,
              StudiesStore* studies, const ExplorerItemActions& actions);
// "Ajouter à Mes parties" on a Lichess item.
void addToLibrary(const ExplorerRow& row, const ExplorerItem& item, ExplorerSource source,
                  const ExplorerItemActions& actions);

} // namespace ExplorerItems

// The items under the unfolded row, built when it unfolds.
class ExplorerItemsModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { iconRole = Qt::UserRole + 1, detailRole, yearRole, clickableRole, dimmedRole };

    ExplorerItemsModel(ExplorerRow row, ExplorerSource source, const StudiesStore* studies,
                       QObject* parent = nullptr);

    const ExplorerRow& row() const { return row_; }
    ExplorerSource source() const { return source_; }
    const QList<ExplorerItem>& items() const { return items_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    ExplorerRow row_;
    ExplorerSource source_;
    QList<ExplorerItem> items_;
};

} // namespace corvane
