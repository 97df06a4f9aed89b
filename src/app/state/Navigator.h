#pragma once

#include "app/state/MainWindowMode.h"
#include "core/gamelibrary/RecentFilesManager.h"
#include "core/library/SmartFolderCriteria.h"
#include "core/positions/PositionQuery.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace corvane {

// What the screens ask of the navigator: the requests they leave for the
// games browser and the windows they lead to. The screens see this much only,
// so that they build below the windows that hold them. Main thread only.
class Navigator : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    virtual const std::optional<SmartFolderCriteria>& pendingAllGamesFilter() const = 0;
    virtual void setPendingAllGamesFilter(const std::optional<SmartFolderCriteria>& criteria) = 0;
    virtual const std::optional<PositionQuery>& pendingPositionSearch() const = 0;
    virtual void setPendingPositionSearch(const std::optional<PositionQuery>& query) = 0;
    virtual const std::optional<PositionQuery>& activePositionSearch() const = 0;
    virtual void setActivePositionSearch(const std::optional<PositionQuery>& query) = 0;
    virtual bool positionPlaceIsCurrent() const = 0;
    virtual void setPositionPlaceIsCurrent(bool current) = 0;
    virtual int recentProjectsVersion() const = 0;
    virtual void setRecentProjectsVersion(int version) = 0;
    virtual bool showOnboardingTour() const = 0;
    virtual void setShowOnboardingTour(bool show) = 0;

    virtual void showHub() = 0;
    virtual void openMainWindow(const MainWindowMode& mode) = 0;
    virtual void resumeFocusedSession() = 0;
    virtual void openRecent(const RecentFilesManager::RecentFile& file) = 0;
    virtual void openPGNFileWithPanel() = 0;
    virtual void openPGNFileFromHub(const QString& path) = 0;
    virtual void closePackComposerWindow() = 0;
    virtual void closePackInstallWindow() = 0;

    // Opens or brings forward the settings window, once there is one; the
    // tour's account buttons stay disabled without it.
    std::function<void()> openSettingsWindow;

  signals:
    void pendingAllGamesFilterChanged();
    void pendingPositionSearchChanged();
    void activePositionSearchChanged();
    void positionPlaceIsCurrentChanged();
    void recentProjectsVersionChanged();
    void showOnboardingTourChanged();
};

} // namespace corvane
