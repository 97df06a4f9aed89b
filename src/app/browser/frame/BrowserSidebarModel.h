#pragma once

#include "app/browser/frame/DropTargets.h"
#include "app/look/AppTooltip.h"
#include "core/library/BrowserPlace.h"
#include "core/library/TagColor.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

// What the caller hands the sidebar, whole, on every change. A callback left
// unset hides the control or drop target that would call it.
struct BrowserSidebarInputs {
    struct FolderItem {
        QUuid id;
        QString name;
        std::optional<QUuid> parentID; // carried, never shown: every folder stands at one level
        qint64 count = 0;
        bool operator==(const FolderItem&) const = default;
    };
    struct SmartFolderItem {
        QUuid id;
        QString name;
        qint64 count = 0;
        bool operator==(const SmartFolderItem&) const = default;
    };
    struct TagItem {
        QUuid id;
        QString name;
        qint64 count = 0;
        TagColor color = TagColor::gray;
        bool operator==(const TagItem&) const = default;
    };
    using IDAction = std::function<void(const QUuid&)>;

    std::vector<FolderItem> folders;
    std::vector<SmartFolderItem> smartFolders;
    std::vector<TagItem> tags;
    qint64 rootCount = 0;
    // Accounts ticked in the accounts menu; it words the online row's tooltip.
    qint64 onlineAccountCount = 0;
    // The "Position" row exists only while a search is active.
    std::optional<PositionQuery> positionQuery;
    qint64 positionCount = 0;

    std::function<void()> onCreateFolder;
    IDAction onRenameFolder;
    IDAction onDeleteFolder;
    IDAction onTrainFolder;
    IDAction onTrainSmartFolder;
    // The title of an extra training entry for a folder or saved view; none, no entry.
    std::function<std::optional<QString>(const BrowserPlace&)> trainDisplayedTitle;
    std::function<void(const BrowserPlace&)> onTrainDisplayed;
    std::function<void()> onCreateSmartFolder;
    IDAction onEditSmartFolder;
    IDAction onRenameSmartFolder;
    IDAction onDeleteSmartFolder;
    std::function<void()> onCreateTag;
    IDAction onRenameTag;
    IDAction onDeleteTag;
    DropGamesCallback onDropGames;
    DropGamesToTagCallback onDropGamesToTag;
};

size_t qHash(const BrowserSidebarInputs::FolderItem& item, size_t seed = 0);
size_t qHash(const BrowserSidebarInputs::SmartFolderItem& item, size_t seed = 0);
size_t qHash(const BrowserSidebarInputs::TagItem& item, size_t seed = 0);

// The sidebar's rows, one flat list: the places, then each section's header
// and rows. Headers are not selectable. Rebuilt from the inputs; when only
// texts or counts changed the rows are updated in place.
class BrowserSidebarModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum class Kind { header, place, folder, tag, smartFolder };
    enum class Section { places, library, tags, smartFolders };
    // Which of the sidebar's drop fields a row answers to.
    enum class DropRole { none, folder, tag, library, unfiled, header };

    struct Row {
        Kind kind = Kind::place;
        Section section = Section::places;
        std::optional<BrowserPlace> place; // none for headers
        QUuid id;                          // folder, tag or saved view
        QString title;
        QString symbol;
        std::optional<qint64> count;
        std::optional<TagColor> color;
        QString tooltip;    // also the accessible name; empty: none
        QString identifier; // accessibility identifier of a place row
        QString buttonText; // a header's "+" button, empty while its callback is unset
        DropRole drop = DropRole::none;
        bool firstWithID = true; // an id listed twice is selected and targeted on its first row
    };

    enum Roles {
        KindRole = Qt::UserRole + 1,
        SymbolRole,
        CountTextRole,
        TagColorRole,
        IdentifierRole,
        ButtonTextRole,
    };

    explicit BrowserSidebarModel(QObject* parent = nullptr);

    // Tooltips shown only while these allow them; none: always.
    void setTooltips(AppTooltips* tooltips) { tooltips_ = tooltips; }
    void setInputs(const BrowserSidebarInputs& inputs);

    const std::vector<Row>& rows() const { return rows_; }
    const Row& rowAt(int row) const { return rows_[size_t(row)]; }
    // The first row carrying the place; -1 when none does.
    int rowOf(const BrowserPlace& place) const;
    int headerRow(Section section) const;

    static QString onlineTooltip(qint64 accountCount);
    static QString countText(qint64 count);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  signals:
    // The rows were rebuilt (not merely updated); header buttons must be placed again.
    void rowsRebuilt();

  private:
    std::vector<Row> rows_;
    QPointer<AppTooltips> tooltips_;

    static std::vector<Row> buildRows(const BrowserSidebarInputs& inputs);
};

} // namespace corvane
