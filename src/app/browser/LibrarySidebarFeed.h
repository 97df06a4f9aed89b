#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <optional>

namespace corvane {

class AppState;
class BrowserSidebarView;
struct BrowserSidebarInputs;

// Keeps a sidebar fed from the application's library and accounts: folders
// and saved views with their counts, the unfiled games and the ticked
// accounts, refreshed as the stores change. Games dropped on a folder or on
// the library are filed there.
class LibrarySidebarFeed : public QObject {
    Q_OBJECT
  public:
    LibrarySidebarFeed(AppState& appState, BrowserSidebarView& sidebar, QObject* parent = nullptr);

    // What the sidebar is given now.
    BrowserSidebarInputs inputs();
    void refresh();

  private:
    void fileGames(const QList<QUuid>& gameIDs, const std::optional<QUuid>& folderID);

    AppState& appState_;
    QPointer<BrowserSidebarView> sidebar_;
    bool filing_ = false;
};

} // namespace corvane
