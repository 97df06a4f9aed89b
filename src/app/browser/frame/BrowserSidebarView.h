#pragma once

#include "app/browser/frame/BrowserSidebarModel.h"

#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QToolButton;
class QTreeView;

namespace corvane {

// The sidebar of the games browser: the places, the library's folders, the
// tags and the saved views, with their counts, context menus and drop targets.
// It holds no data: the caller hands it the inputs and the current place, and
// hears of the user's choice through `placeChanged`, the only write it makes.
class BrowserSidebarView : public QWidget {
    Q_OBJECT
  public:
    using FolderItem = BrowserSidebarInputs::FolderItem;
    using SmartFolderItem = BrowserSidebarInputs::SmartFolderItem;
    using TagItem = BrowserSidebarInputs::TagItem;
    using Section = BrowserSidebarModel::Section;

    static constexpr int sidebarWidth = 220;

    // Which row lies under a drag: the sidebar's only state of its own.
    struct DropTargetState {
        std::optional<QUuid> folderID;
        bool isHeader = false;
        bool isLibrary = false;
        bool isUnfiled = false;
        std::optional<QUuid> tagID;
        bool operator==(const DropTargetState&) const = default;
    };

    explicit BrowserSidebarView(AppTooltips* tooltips = nullptr, QWidget* parent = nullptr);
    ~BrowserSidebarView() override;

    void setInputs(BrowserSidebarInputs inputs);
    const BrowserSidebarInputs& inputs() const { return inputs_; }

    // The caller's side of the binding; sends no signal.
    void setPlace(const BrowserPlace& place);
    const BrowserPlace& place() const { return place_; }

    QTreeView* list() const { return list_; }
    BrowserSidebarModel* model() const { return model_; }
    const DropTargetState& dropTargetState() const { return dropTargets_; }
    // Whether the row is drawn with the drop highlight now.
    bool isRowHighlighted(int row) const;
    // The "+" button of a section's header while its callback is set.
    QToolButton* headerButton(Section section) const;
    // A new menu for the row, owned by the caller; nullptr when it would be empty.
    QMenu* contextMenuForRow(int row) const;
    // The menu opened by the last right-click, while it is open.
    QMenu* openMenu() const { return openMenu_; }

  signals:
    // The user picked another place.
    void placeChanged(const corvane::BrowserPlace& place);

  private:
    friend class BrowserSidebarList;
    struct Target {
        BrowserSidebarModel::DropRole role = BrowserSidebarModel::DropRole::none;
        QUuid id;
        bool operator==(const Target&) const = default;
    };

    void applySelection();
    void selectionChanged();
    void placeHeaderButtons();
    Target targetAt(const QPoint& viewportPos) const;
    void setTargeted(const Target& target, bool targeted);
    void showContextMenu(const QPoint& viewportPos);
    void dragEntered(QDragEnterEvent* event);
    void dragMoved(QDragMoveEvent* event);
    void dragLeft();
    void dropped(QDropEvent* event);

    QPointer<AppTooltips> tooltips_;
    BrowserSidebarInputs inputs_;
    BrowserPlace place_ = BrowserPlace::all();
    QTreeView* list_ = nullptr;
    BrowserSidebarModel* model_ = nullptr;
    DropTargetState dropTargets_;
    Target hovered_;
    bool syncingSelection_ = false;
    QMap<Section, QPointer<QToolButton>> headerButtons_;
    QPointer<QMenu> openMenu_;
};

} // namespace corvane
