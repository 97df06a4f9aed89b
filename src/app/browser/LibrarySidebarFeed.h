#pragma once

#include "app/browser/SidebarCounts.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>

namespace corvane {

class AllGamesBrowserViewModel;
class AppState;
class BrowserSidebarView;
struct BrowserSidebarInputs;

// Keeps a sidebar fed from the application's library and accounts: folders,
// tags and saved views with their counts, the unfiled games and the ticked
// accounts, refreshed as the stores and the browser's filters change.
class LibrarySidebarFeed : public QObject {
    Q_OBJECT
  public:
    // Sets the callbacks the browser answers itself (its dialogs, sheets and drops).
    using Actions = std::function<void(BrowserSidebarInputs&)>;

    LibrarySidebarFeed(AppState& appState, AllGamesBrowserViewModel& vm, BrowserSidebarView& sidebar,
                       Actions actions = {}, QObject* parent = nullptr);

    // What the sidebar is given now.
    BrowserSidebarInputs inputs();
    void refresh();

    // The library's games per folder, per tag and at the root; counted again
    // only once the library changed.
    const LibrarySidebarCounts& sidebarCounts();
    const SmartFolderCounter& smartFolderCounter() const { return counter_; }

  private:
    std::vector<BrowserSidebarInputs::SmartFolderItem> smartFolderRows();

    AppState& appState_;
    AllGamesBrowserViewModel& vm_;
    QPointer<BrowserSidebarView> sidebar_;
    Actions actions_;
    SmartFolderCounter counter_;
    // The library's content revision the counts were made at.
    std::optional<qint64> countedAt_;
    LibrarySidebarCounts libraryCounts_;
};

} // namespace corvane
