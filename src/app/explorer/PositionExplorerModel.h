#pragma once

#include "app/state/KeyedTask.h"
#include "core/library/PositionMatches.h"
#include "core/model/MoveNode.h"
#include "core/onlineservices/OnlinePositionGames.h"
#include "core/openings/ExplorerRecords.h"
#include "core/studies/StudyEntry.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace corvane {

class GameLibrary;
class Settings;
class StudiesStore;

// Where the explorer's moves come from, in the picker's order.
enum class ExplorerSource { library, studies, lichessMasters, lichessAllPlayers };

namespace ExplorerSources {
inline constexpr ExplorerSource all[] = {ExplorerSource::library, ExplorerSource::studies,
                                         ExplorerSource::lichessMasters, ExplorerSource::lichessAllPlayers};
QString rawValue(ExplorerSource source);
QString label(ExplorerSource source);
std::optional<ExplorerSource> fromRaw(const QString& raw);
bool isLichess(ExplorerSource source);
} // namespace ExplorerSources

// One move played from the position, identified by its stored SAN; the
// library's games that end at the position come as one row without a SAN.
struct ExplorerRow {
    QString san;
    qint64 count = 0;
    qint64 whiteWins = 0;
    qint64 draws = 0;
    qint64 blackWins = 0;
    MoveSources sources{};
    QList<StudyEntry> studyEntries{};
    std::vector<ExplorerGameRef> lichessGames{};

    bool hasContent() const { return !sources.isEmpty() || !studyEntries.isEmpty() || !lichessGames.empty(); }
    bool isEnding() const { return san.isEmpty(); }
    qint64 resultsTotal() const { return whiteWins + draws + blackWins; }
};

// What the explorer shows for the position: a message, rows, or a waiting line.
struct ExplorerContent {
    enum class Kind { message, rows, loading };
    Kind kind = Kind::loading;
    QString text;
    qint64 total = 0;
    QList<ExplorerRow> rows;

    static ExplorerContent message(QString text) { return {Kind::message, std::move(text), 0, {}}; }
    static ExplorerContent withRows(qint64 total, QList<ExplorerRow> rows) {
        return {Kind::rows, {}, total, std::move(rows)};
    }
    static ExplorerContent loading() { return {}; }
};

namespace ExplorerTexts {
inline const QString emptyLibrary =
    QStringLiteral("Aucune partie dans la bibliothèque.\nImportez des parties pour explorer vos positions.");
inline const QString notInLibrary =
    QStringLiteral("Cette position n'apparaît dans aucune partie de la bibliothèque.");
// The row of the games that end at the position.
inline const QString endingRow = QStringLiteral("Fin de partie");
inline const QString emptyScope = QStringLiteral(
    "Aucune étude dans ce périmètre.\nImportez ou créez des études pour explorer votre répertoire.");
inline const QString notInStudies =
    QStringLiteral("Cette position n'apparaît dans aucune étude du périmètre.");
inline const QString notInLichess =
    QStringLiteral("Cette position n'apparaît pas dans la base Lichess sélectionnée.");
inline const QString lichessNeedsToken =
    QStringLiteral("Configurez un token API Lichess dans les Réglages (Ctrl+,) pour utiliser l'explorateur "
                   "Lichess.\nC'est gratuit et instantané.");
inline const QString lichessFailed =
    QStringLiteral("Échec de la connexion à Lichess. Réessayez dans un instant.");
} // namespace ExplorerTexts

// What the explorer reads and asks: the stores, and the Lichess explorer,
// whose answer comes back on the UI thread.
struct PositionExplorerServices {
    // Both outlive every panel: the application state owns them.
    GameLibrary* library = nullptr;
    StudiesStore* studies = nullptr;
    std::function<void(const QString& fen, LichessExplorerDB db, std::stop_token stop,
                       std::function<void(ExplorerResult)> done)>
        lichessExplorer{};
    // Opens the games browser's "Position" place on a FEN.
    std::function<void(const QString& fen)> openPositionSearch{};
    // A listed Lichess game: opened from its page, or from the masters PGN, or imported.
    std::function<void(const QString& pageURL)> openGamePage{};
    std::function<void(const OnlineGameHit& hit, const OnlineGamePGNSource& source)> openMastersGame{};
    std::function<void(const OnlineGamePGNSource& source)> addGameToLibrary{};
    QString lichessSiteRoot{};
};

// The explorer's data for one position: the chosen source (kept in the
// settings, shared by every panel), its content, and the two keyed tasks
// (the Lichess lookup and the refresh of the studies' index). `changed`
// tells the view to read `content` again. UI thread only.
class PositionExplorerModel : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* sourceKey = "explorerSource";
    static constexpr const char* collectionIDKey = "explorerCollectionID";
    static constexpr const char* studyFolderIDKey = "explorerStudyFolderID";

    PositionExplorerModel(Settings& settings, PositionExplorerServices services, QObject* parent = nullptr);

    const PositionExplorerServices& services() const { return services_; }
    Settings& settings() const { return settings_; }

    // Each restarts the tasks whose key changed.
    void setNode(MoveNode::Ptr node);
    void setCollapsed(bool collapsed);
    void setMeasurementOnly(bool measuring);
    // Hidden: the tasks stop; shown again, they start afresh.
    void appear();
    void disappear();

    const MoveNode::Ptr& node() const { return node_; }
    bool collapsed() const { return collapsed_; }
    // The node's position with all six fields; empty without a node.
    QString fen() const;

    QString sourceRaw() const;
    // An unknown stored value reads as the library.
    ExplorerSource source() const;
    QString collectionIDString() const;
    QString studyFolderIDString() const;

    ExplorerContent content() const;
    QList<StudyEntry> scopedStudies() const;
    std::optional<QUuid> selectedCollectionID() const;
    QString studyScopeKey() const;
    QString lichessTaskKey() const;
    void refreshStudyIndex();

    const std::optional<ExplorerResult>& lichessResult() const { return lichessResult_; }
    bool lichessLoading() const { return lichessLoading_; }

  signals:
    void changed();

  private:
    ExplorerContent libraryContent() const;
    ExplorerContent studiesContent() const;
    ExplorerContent lichessContent() const;
    void syncTasks();
    void runLichess(const KeyedTask::Run& run);
    void watchStores();

    Settings& settings_;
    PositionExplorerServices services_;
    MoveNode::Ptr node_;
    bool collapsed_ = false;
    bool measuring_ = false;
    bool shown_ = true;
    std::optional<ExplorerResult> lichessResult_;
    bool lichessLoading_ = false;
    KeyedTask lichessTask_;
    KeyedTask studyIndexTask_;
};

// The rows of the content, one per move; the view shows them and folds
// open the one whose SAN is `expandedMove`.
class ExplorerRowsModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        sanRole = Qt::UserRole + 1,
        countRole,
        whiteWinsRole,
        drawsRole,
        blackWinsRole,
        hasContentRole,
        expandedRole,
    };

    explicit ExplorerRowsModel(QObject* parent = nullptr);

    // Replaces the rows; the unfolded SAN stays, so a later list with it shows it unfolded.
    void setRows(QList<ExplorerRow> rows);
    const QList<ExplorerRow>& rows() const { return rows_; }
    const ExplorerRow& row(int index) const { return rows_.at(index); }
    // Shown SAN in French letters unless the notation is English.
    void setFrenchNotation(bool french);

    const std::optional<QString>& expandedMove() const { return expandedMove_; }
    // A row without content folds nothing open; another row folds the open one.
    void toggle(int index);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

  signals:
    void expandedMoveChanged();

  private:
    QList<ExplorerRow> rows_;
    std::optional<QString> expandedMove_;
    bool french_ = true;
};

} // namespace corvane
