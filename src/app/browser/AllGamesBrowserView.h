#pragma once

#include "app/browser/AllGamesBrowserReactions.h"
#include "app/browser/AllGamesBrowserViewModel.h"
#include "app/browser/BrowserToolbarControls.h"
#include "app/browser/EmptyStateView.h"
#include "app/browser/GamesBrowserBars.h"
#include "app/browser/GamesTableSection.h"
#include "app/browser/LibraryGamesTable.h"
#include "app/browser/PlaceContents.h"
#include "app/browser/frame/AddAccountPopover.h"
#include "app/browser/frame/BrowserEmptyState.h"
#include "app/browser/frame/BrowserShellView.h"
#include "app/browser/frame/BrowserSidebarView.h"
#include "app/browser/positionsearch/PositionOnlineSection.h"
#include "app/browser/positionsearch/PositionSearchBanner.h"
#include "app/browser/sheets/SmartFolderEditorDialog.h"
#include "app/browser/sheets/TagEditorSheet.h"
#include "core/library/BrowserPlace.h"
#include "core/library/SmartFolderCriteria.h"
#include "core/online/OnlineGame.h"

#include <QList>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QToolButton>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class AllGamesBrowserScreenPort;
class LibrarySidebarFeed;
class Navigator;
class AppState;

// The games browser, framed by the browser shell: the screen's one holder
// of state. The areas it hands the shell are its member functions below.
class AllGamesBrowserView : public BrowserShellView {
    Q_OBJECT
  public:
    AllGamesBrowserView(AppState& appState, std::function<void()> onReturnToHub, QWidget* parent = nullptr);
    ~AllGamesBrowserView() override;
    // The sidebar shown now; null while it is hidden.
    BrowserSidebarView* sidebar() const { return qobject_cast<BrowserSidebarView*>(sidebarView()); }

    // Identities of the selected rows; the shell counts them.
    const QSet<QString>& selectedIDs() const { return selectedIDs_; }
    void setSelectedIDs(QSet<QString> ids);
    void clearSelection();
    bool sidebarVisible() const { return sidebarVisible_; }
    void setSidebarVisible(bool visible);
    const BrowserPlace& place() const { return place_; }
    void setPlace(const BrowserPlace& place);
    // The footer's count follows the place, the filters and the games.
    void refreshCounts();
    // What the footer and the banner say of the online load; `emptyState`:
    // the one shown in the table's place, if any.
    void showOnlineState(std::optional<BrowserEmptyState> emptyState);

    // The areas handed to the shell.
    QWidget* toolbarLeadingItems();
    QWidget* toolbarTrailingItems();
    QWidget* sidebarColumn();
    QWidget* gamesTableSection();
    // The batch bar for the selection as last resolved.
    QWidget* batchActions();

    // Opens the popover that names a new online account, under `anchor`.
    void showAddAccountPopover(QWidget* anchor);
    AddAccountPopover* addAccountPopover() const { return addAccountPopover_; }

    // Filters, orders, online games and the merged list; a change of the
    // number of its online games starts a summaries pass.
    AllGamesBrowserViewModel& vm() { return vm_; }

    // The library games' analysis state, from the keys their records hold.
    void refreshLibraryAnalysisStatus();
    void startOnlineAnalysisSummaries();

    // Which saved view the editor sheet is open for.
    struct SmartFolderEditingID {
        enum class Kind { creating, existing };
        Kind kind = Kind::creating;
        QUuid id;
        // What the sheet is presented under: "new", else the saved view's id.
        QString identity() const;
        bool operator==(const SmartFolderEditingID& other) const {
            return kind == other.kind && (kind == Kind::creating || id == other.id);
        }
    };

    // Which tag editor sheet is open: a new tag, or a rename of the tag with `id`.
    struct TagEditing {
        enum class Kind { creating, renaming };
        Kind kind = Kind::creating;
        QUuid id;
        // What the sheet is presented under: "create", else the tag's id.
        QString identity() const;
        bool operator==(const TagEditing& other) const {
            return kind == other.kind && (kind == Kind::creating || id == other.id);
        }
    };

    // The sidebar's dialogs. Each asks first; only its first button acts,
    // and a name left blank does nothing.
    void promptNewFolder();
    void promptRenameFolder(const QUuid& id);
    void confirmDeleteFolder(const QUuid& id);
    void promptRenameSmartFolder(const QUuid& id);
    void confirmDeleteSmartFolder(const QUuid& id);
    void confirmDeleteTag(const QUuid& id);
    const std::optional<TagEditing>& tagEditing() const { return tagEditing_; }

    // The selected games among those the place draws from, in display order.
    QList<UnifiedGameItem> selectedItems();
    // Queues the games for analysis and empties the selection.
    void enqueueAnalysis(const QList<UnifiedGameItem>& items, bool force);
    // The browser's own row order; the table's column sort is dropped.
    void selectSidebarSort(const QString& id);

    // The toolbar's menus and popovers.
    BrowserViewFilters viewFilters() const { return {analysisFilterID_, place_}; }
    QToolButton* makeFiltersMenuButton();
    QToolButton* makeMonthMenuButton();
    QToolButton* makeAccountsMenuButton();
    QToolButton* makeSaveViewButton();
    QToolButton* makeAnalysisQueueButton();
    QToolButton* makeImportMenuButton();
    QToolButton* makeViewMenuButton();
    // Opens the popover proposing a name for the current filters, under `anchor`.
    void showSaveViewPopover(QWidget* anchor);
    SaveViewPopover* saveViewPopover() const { return saveViewPopover_; }
    // A blank name (line breaks included) saves nothing and leaves the popover open.
    void saveCurrentView(const QString& name);
    void openBatchQueue();

    // "all", "analyzed" or "notAnalyzed".
    const QString& analysisFilterID() const { return analysisFilterID_; }
    void setAnalysisFilterID(const QString& id);
    // The filter the statistics handed over, on top of the toolbar's.
    const std::optional<SmartFolderCriteria>& externalPrefilter() const { return externalPrefilter_; }
    void setExternalPrefilter(std::optional<SmartFolderCriteria> criteria);
    const std::optional<SmartFolderEditingID>& editingSmartFolderID() const { return editingSmartFolderID_; }

    // The month's name and year in the user's language, capitalised ("Mars 2024").
    static QString monthTitle(qint64 year, qint64 month);
    // `consult`: for this launch only, never saved.
    void addOrConsultAccount(OnlinePlatform platform, const QString& username, bool consult);
    // Every month is asked again, from the current one back.
    void refreshOnlineGames();
    // Whether the toolbar's filters or the search narrow the list.
    bool hasActiveFilters() const;
    // The same, or the statistics' filter.
    bool hasAnyFilter() const;
    void editSavedView(const QUuid& id);

    // Where the position search and the settings window are reached; none in some tests.
    void setNavigator(Navigator* navigator);
    // The position search in progress; none until one has results.
    const std::optional<PositionSearchResult>& positionResult() const { return positionResult_; }
    bool positionSearchRestored() const { return positionSearchRestored_; }
    bool editingPositionQuery() const { return editingPositionQuery_; }
    void leavePositionSearch();
    void editPositionQuery();
    // Opens the study at the match and brings its window to the front.
    void openStudyMatch(const StudyMatch& match);
    void openAccountsSettings();
    void clearExternalPrefilter();

    // What narrows the merged list to the current place's rows.
    PlaceFilter placeFilter() const;
    DisplayedItems displayedItems();
    // The position place's banner (hidden elsewhere, refreshed with the
    // counts) and its Lichess games under the table.
    QWidget* positionSearchHeader(qsizetype shown, qsizetype total);
    PositionSearchBanner* positionSearchBanner() const { return positionBanner_; }
    QWidget* positionOnlinePanel();
    PositionOnlineSection* positionOnlineSection() const { return positionOnlineSection_; }
    // A game without a PGN source does nothing; the tasks report their own failures.
    void openOnlineHit(const OnlineGameHit& hit);
    void addOnlineHitToLibrary(const OnlineGameHit& hit);

    // ---- The selection and its batch actions (AllGamesBrowserBatchActions.cpp) ----
    // Fills `menu` with the root, then the library's folders as a flat list.
    void addToMyGamesMenu(const QList<UnifiedGameItem>& items, QMenu& menu);
    void addToMyGames(const QList<UnifiedGameItem>& items, const std::optional<QUuid>& folderID);
    // A library record of an online game, added now, in the folder.
    static LibraryGame makeLibraryGame(const OnlineGame& game, const std::optional<QUuid>& folderID);
    // The library ids a drop acts on: the dragged library games the library
    // holds, and the dragged online games, added to it (in the folder) when
    // it has no copy yet; with the number added.
    struct EnsuredGames {
        QSet<QUuid> ids;
        qsizetype importedCount = 0;
    };
    EnsuredGames ensureLibraryGames(const QList<QUuid>& localIDs, const QStringList& onlineIDs,
                                    const std::optional<QUuid>& folderID);
    void tagsMenu(const QList<UnifiedGameItem>& items, QMenu& menu);
    void addTagToItems(const QUuid& tagID, const QList<UnifiedGameItem>& items);
    // Asks first, window-modally; only the library games go.
    void deleteItems(const QList<UnifiedGameItem>& items);
    QMessageBox* deletionAlert() const { return deletionAlert_; }
    void exportCombinedPDF(const QList<UnifiedGameItem>& items);

    // The empty state of the current place, and what chooses it.
    EmptyStateInputs emptyStateInputs() const;
    BrowserEmptyState emptyState() const { return corvane::emptyState(emptyStateInputs()); }
    // `anchor`: the button the consult popover hangs from.
    void runEmptyStateAction(EmptyStateAction::Kind kind, QWidget* anchor);
    // Month, time classes, results, the two toggles, the search and the
    // analysis filter; the statistics' filter stays.
    void resetFilters();
    void showAllGames();
    // The name popover, for Lichess, under `anchor`; its flag drops when it closes.
    void consultFromEmptyState(QWidget* anchor);
    bool showConsultPseudoFromEmptyState() const { return showConsultPseudoFromEmptyState_; }
    void importPGNFile();
    // The bar of the saved view shown; hidden on other places.
    void refreshSavedViewBar();

    // A double-click: a library game opens in its session (at the position found, on the
    // position place), an online one from its PGN.
    void openItem(const UnifiedGameItem& item);
    // Files dropped from a file manager, in order: each PGN file opens as from
    // the File menu, a folder or another file is refused in French.
    void openDroppedFiles(const QList<QUrl>& urls);
    // What a drag of rows carries: the library games' ids and the online games'.
    static std::unique_ptr<QMimeData> pasteboardItem(const QList<const UnifiedGameItem*>& items);
    // The menu of a right-clicked row: the games row menu unless another is given.
    void setRowMenuProvider(std::function<QMenu*(const UnifiedGameItem&)> provider);

    // ---- The sidebar's actions (AllGamesBrowserSidebarActions.cpp) ----
    // The callbacks the sidebar's controls and drop targets call.
    void setSidebarActions(BrowserSidebarInputs& in);
    // The name of the folder or saved view the place shows; none for other places.
    std::optional<QString> placeTitle(const BrowserPlace& place) const;
    // Offered only for the current folder or saved view while a filter narrows it.
    std::optional<QString> trainDisplayedTitle(const BrowserPlace& place);
    void trainOnDisplayed(const BrowserPlace& place);
    // Online games are imported first, into the folder; none is the root.
    void dropGamesOnFolder(const LibraryGameDragPayload& payload, const std::optional<QUuid>& folderID);
    // Online games are imported at the root first.
    void dropGamesOnTag(const LibraryGameDragPayload& payload, const QUuid& tagID);
    // The sheets are shown while these are set; they never close themselves.
    void setEditingSmartFolderID(std::optional<SmartFolderEditingID> id);
    void setTagEditing(std::optional<TagEditing> editing);
    SmartFolderEditorDialog* smartFolderEditor() const { return smartFolderEditor_; }
    TagEditorSheet* tagEditorSheet() const { return tagEditorSheet_; }

    GamesTableSection* tableSection() const { return tableSection_; }
    GamesTableFooter* tableFooter() const { return tableFooter_; }
    SavedViewBar* savedViewBar() const { return savedViewBar_; }
    EmptyStateView* emptyStateView() const { return emptyStateView_; }
    StatisticsFilterBanner* statisticsFilterBanner() const { return statisticsBanner_; }
    RateLimitBanner* rateLimitBanner() const { return rateLimitBanner_; }
    OnlineErrorBanner* onlineErrorBanner() const { return onlineErrorBanner_; }

    // ---- Reactions, position tasks and persisted choices (AllGamesBrowserScreen.cpp) ----
    AllGamesBrowserReactions& reactions() { return *reactions_; }
    const PositionOnlineState& positionOnline() const { return positionOnline_; }
    static constexpr const char* positionOnlineExpandedKey = "position.enLigneDeplie";
    static constexpr const char* positionOnlineHeightKey = "position.enLigneHauteur";
    bool positionOnlineExpanded() const;
    void setPositionOnlineExpanded(bool expanded);
    double positionOnlineHeight() const;
    void setPositionOnlineHeight(double height);
    // The position search's key: its query, the library's and the studies' state.
    QString positionSearchTaskID() const;
    // The active query's key on the position place, else empty.
    QString onlinePositionTaskID() const;

  signals:
    // The saved-view editor is asked for (or dismissed).
    void editingSmartFolderIDChanged();
    void selectedIDsChanged();
    void sidebarVisibleChanged();
    void analysisFilterIDChanged();
    void placeChanged();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // Another filter, order or place: the counts, and the list from its first row.
    void showNewList();
    // Rebuilds the selection's count and bar from the games it resolves to now.
    void refreshSelectionBar();
    // The header's title: the saved view shown, else "Toutes les parties".
    void refreshTitle();
    void presentSmartFolderEditor();
    void presentTagEditor();
    friend class AllGamesBrowserScreenPort;
    void wireReactions();
    void watchNavigator();
    void reactToChange();
    void setPositionOnline(const PositionOnlineState& state);
    void refreshPositionOnlineSection();

    AppState& appState_;
    QPointer<AddAccountPopover> addAccountPopover_;
    QPointer<SaveViewPopover> saveViewPopover_;
    QSet<QString> selectedIDs_;
    // What the shell's bar shows: the selected games the place still resolves
    // and their kinds. The buttons read the selection when pressed, so the bar
    // depends on nothing else.
    struct SelectionShape {
        qint64 count = 0;
        bool hasOnline = false;
        bool hasLibrary = false;
        bool operator==(const SelectionShape&) const = default;
    };
    SelectionShape shownSelection_;
    bool sidebarVisible_ = true;
    // Set by showNewList for the next refresh of the counts, which waits while held.
    bool newList_ = false;
    bool holdingNewList_ = false;
    BrowserPlace place_ = BrowserPlace::all();
    AllGamesBrowserViewModel vm_;
    QString analysisFilterID_ = QStringLiteral("all");
    std::optional<SmartFolderCriteria> externalPrefilter_;
    std::optional<SmartFolderEditingID> editingSmartFolderID_;
    std::optional<TagEditing> tagEditing_;
    QPointer<Navigator> navigator_;
    std::optional<PositionSearchResult> positionResult_;
    bool positionSearchRestored_ = false;
    bool editingPositionQuery_ = false;
    QPointer<GamesTableFooter> tableFooter_;
    QPointer<StatisticsFilterBanner> statisticsBanner_;
    QPointer<PositionSearchBanner> positionBanner_;
    QPointer<PositionOnlineSection> positionOnlineSection_;
    QPointer<LibrarySidebarFeed> sidebarFeed_;
    // The search and count the sidebar's "Position" row was last given.
    std::pair<std::optional<QString>, qsizetype> sidebarPosition_;
    QPointer<RateLimitBanner> rateLimitBanner_;
    QPointer<OnlineErrorBanner> onlineErrorBanner_;
    std::optional<BrowserEmptyState> shownEmptyState_;
    QPointer<QMessageBox> deletionAlert_;
    QPointer<SavedViewBar> savedViewBar_;
    QPointer<EmptyStateView> emptyStateView_;
    QPointer<LibraryGamesTable> gamesTable_;
    QPointer<GamesTableSection> tableSection_;
    std::function<QMenu*(const UnifiedGameItem&)> rowMenuProvider_;
    QPointer<SmartFolderEditorDialog> smartFolderEditor_;
    QPointer<TagEditorSheet> tagEditorSheet_;
    bool showConsultPseudoFromEmptyState_ = false;
    PositionOnlineState positionOnline_;
    std::unique_ptr<AllGamesBrowserPort> screenPort_;
    std::unique_ptr<AllGamesBrowserReactions> reactions_;
};

size_t qHash(const AllGamesBrowserView::TagEditing& editing, size_t seed = 0);
size_t qHash(const AllGamesBrowserView::SmartFolderEditingID& editing, size_t seed = 0);

} // namespace corvane
