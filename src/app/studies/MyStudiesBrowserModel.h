#pragma once

#include "app/look/Alert.h"
#include "chess/Position.h"
#include "core/model/NotationStyle.h"
#include "core/studies/StudyEntry.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvane {

class RepertoirePerformance;
class Settings;
class StudiesStore;
struct StudyFolder;

// What the studies browser shows of the studies store, and the state its
// regions share: folder choice, selection, search, sort, list metadata and
// the main-line preview. Lives as long as the screen; only the sort key and
// the board theme outlive it, in the settings.
class MyStudiesBrowserModel : public QObject {
    Q_OBJECT
  public:
    struct SelectedFolder {
        enum class Kind { all, orphan, folder };
        Kind kind = Kind::all;
        QUuid id; // for `folder` only

        static SelectedFolder all() { return {}; }
        static SelectedFolder orphan() { return {Kind::orphan, {}}; }
        static SelectedFolder folder(const QUuid& id) { return {Kind::folder, id}; }
        bool operator==(const SelectedFolder& other) const {
            return kind == other.kind && (kind != Kind::folder || id == other.id);
        }
    };

    enum class SortKey { recent, title, color };
    static QString rawValue(SortKey key);
    // Nothing for any text but the three raw values.
    static std::optional<SortKey> sortKeyFromRaw(const QString& raw);

    static constexpr auto sortKeySetting = "myStudies.sortKey";
    static constexpr auto boardThemeSetting = "tessalt.board.theme";

    struct StudyMetadata {
        int mainLineCount = 0;
        int variationCount = 0;
        QString firstMovesPreview;
        std::optional<chess::Position> previewPosition;
        bool previewFlipped = false;
        // Never: older than any study.
        QDateTime computedAt = never();

        static QDateTime never() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }
        bool isFreshFor(const StudyEntry& study) const { return computedAt >= study.modifiedAt; }
    };

    struct MainLinePreview {
        QUuid studyID;
        std::vector<chess::Position> positions; // one more than labels
        QStringList labels;
        QList<std::pair<int, int>> moveSquares; // from, to
        bool flipped = false;
        bool isTruncated = false;
    };
    static constexpr int previewPlies = 80;
    static constexpr int defaultPreviewPly = 10;

    struct DrillSummary {
        qint64 totalAttempts = 0;
        double successRate = 0;
    };

    // Asked through the view; tests answer through their own runner.
    using AlertRequest = corvane::AlertRequest;
    using AlertAnswer = corvane::AlertAnswer;
    using AlertRunner = corvane::AlertRunner;

    // Set to true to cancel a pending metadata or main-line task.
    using Cancel = std::shared_ptr<bool>;

    MyStudiesBrowserModel(StudiesStore& store, Settings& settings, RepertoirePerformance& performance,
                          QObject* parent = nullptr);

    StudiesStore& store() const { return store_; }

    const SelectedFolder& selectedFolder() const { return selectedFolder_; }
    // Empties the selection when the choice changes.
    void setSelectedFolder(const SelectedFolder& folder);
    const QSet<QUuid>& selectedStudyIDs() const { return selectedStudyIDs_; }
    void setSelectedStudyIDs(const QSet<QUuid>& ids);
    // The table's copy of the selection, kept equal to `selectedStudyIDs`.
    const QSet<QUuid>& listSelection() const { return listSelection_; }
    void setListSelection(const QSet<QUuid>& ids);
    const std::optional<SelectedFolder>& hoveredDropTarget() const { return hoveredDropTarget_; }
    void setHoveredDropTarget(const std::optional<SelectedFolder>& target);
    const QSet<QUuid>& collapsedFolders() const { return collapsedFolders_; }
    void setCollapsedFolders(const QSet<QUuid>& folders);
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    // Read from the settings at each use.
    QString sortKey() const;
    void setSortKey(const QString& raw);
    QString boardThemeRaw() const;
    NotationStyle::Style notationStyle() const { return notationStyle_; }
    void setNotationStyle(NotationStyle::Style style) { notationStyle_ = style; }

    // The study of the detail pane: exactly one selected id naming a study of the store.
    std::optional<StudyEntry> detailStudy() const;

    QList<StudyEntry> filteredStudies() const;
    int orphanCount() const;
    QString folderTitle() const;
    // (folder id, "A / B"), ordered as a file browser orders names.
    QList<std::pair<QUuid, QString>> folderChoices() const;
    std::optional<QString> studyFolderPath(const StudyEntry& study) const;

    // Fresh metadata from the screen's cache, else the placeholder; computes nothing.
    StudyMetadata cachedMetadata(const StudyEntry& study) const;
    // Computes the study's metadata on a later turn of the event loop unless
    // fresh metadata is there by then or the task was cancelled.
    Cancel ensureMetadata(const StudyEntry& study);
    // The store's fresh record, else the study file, whose facts go back to the store.
    StudyMetadata computeMetadata(const StudyEntry& study);

    const std::optional<MainLinePreview>& mainLine() const { return mainLine_; }
    // Resets the preview of the detail pane before a new study is loaded.
    void clearMainLine();
    Cancel loadMainLine(const StudyEntry& study);
    std::optional<int> previewPly() const { return previewPly_; }
    void setPreviewPly(std::optional<int> ply);
    void stepPreview(int step);
    std::optional<chess::Position> boardPosition(const StudyMetadata& metadata) const;
    // Left and right arrows step the preview only while a line with moves is loaded.
    bool canStepPreview() const { return mainLine_ && !mainLine_->labels.isEmpty(); }

    DrillSummary drillSummary(const QUuid& studyID) const;

    // Without a runner every question counts as cancelled.
    void setAlertRunner(AlertRunner runner) { alertRunner_ = std::move(runner); }
    AlertAnswer runAlert(const AlertRequest& request) const;

    // Spaces and tabs only: a line break typed in the field stays.
    static QString trimSpacesAndTabs(const QString& text);
    void promptNewFolder(const std::optional<QUuid>& parentID);
    void promptRenameFolder(const StudyFolder& folder);
    void confirmDeleteFolder(const StudyFolder& folder);

    void clearSelection();
    // Every selected id, shown or not; the selection ends empty even when nothing moved.
    void moveSelectedStudies(const std::optional<QUuid>& folderID);
    // The selected studies the table shows, in table order.
    std::vector<StudyEntry> selectedStudiesInTableOrder() const;

  signals:
    void selectedFolderChanged();
    void selectionChanged();
    void hoveredDropTargetChanged();
    void collapsedFoldersChanged();
    void searchTextChanged();
    void sortKeyChanged();
    // The listed studies may differ: the store's studies or folders changed.
    void storeChanged();
    void metadataChanged(const QUuid& studyID);
    // Drills were recorded: the drill figures read anew.
    void drillStatesChanged();
    void mainLineChanged();
    void previewPlyChanged();

  private:
    void buildMainLine(const StudyEntry& study);

    StudiesStore& store_;
    Settings& settings_;
    RepertoirePerformance& performance_;
    SelectedFolder selectedFolder_;
    QSet<QUuid> selectedStudyIDs_;
    QSet<QUuid> listSelection_;
    std::optional<SelectedFolder> hoveredDropTarget_;
    QSet<QUuid> collapsedFolders_;
    QString searchText_;
    NotationStyle::Style notationStyle_;
    QHash<QUuid, StudyMetadata> metadataCache_;
    std::optional<MainLinePreview> mainLine_;
    std::optional<int> previewPly_;
    AlertRunner alertRunner_;
    bool drillRefreshPending_ = false;
};

} // namespace corvane
