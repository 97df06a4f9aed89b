#pragma once

#include "concurrency/SerialExecutor.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVersionNumber>

#include <optional>

namespace corvane {

class NetworkThread;
class Settings;

// One release the update feed announces.
struct UpdateRelease {
    QVersionNumber version;
    // Its page, https only.
    QUrl link;
};

// The update feed: an RSS document whose items each give a version and a link.
namespace UpdateFeed {

inline constexpr qint64 maximumBytes = 1 << 20;
// The per-user override of the feed's address, removed at every start.
inline constexpr auto overrideKey = "updates.feedURL";
inline constexpr auto environmentVariable = "CORVANE_UPDATE_FEED_URL";

// The environment's address when set, else the build's.
QUrl configuredURL();
// The version the build was made from.
QVersionNumber runningVersion();
// https anywhere; http only to this machine, for tests.
bool allowedAddress(const QUrl& url);
// The highest version among the items, or the reason the document cannot be
// read (in French). An item without a version or an https link is left out.
struct Reading {
    std::optional<UpdateRelease> newest;
    QString error;
};
Reading read(const QByteArray& xml);

} // namespace UpdateFeed

// What a search found.
struct UpdateCheckOutcome {
    enum class Kind { upToDate, available, failed };
    Kind kind = Kind::failed;
    UpdateRelease release{};
    // Why it failed, in French.
    QString error;
};

struct UpdaterOptions {
    // None or invalid: no search can start.
    QUrl feedURL = UpdateFeed::configuredURL();
    QVersionNumber runningVersion = UpdateFeed::runningVersion();
};

// The software updates behind "Rechercher des mises à jour…". It reads the
// feed and says what it found; it never downloads nor runs anything: "Voir la
// page" opens the release page in the browser. No search happens unless the
// user asks for one.
class UpdaterManager : public QObject {
    Q_OBJECT
  public:
    using Options = UpdaterOptions;

    // Created once, at start-up, before any window. Removes the stored
    // override of the feed's address.
    UpdaterManager(Settings& settings, NetworkThread* network, Options options = {});
    // Stops a search in flight and joins its thread.
    ~UpdaterManager() override;

    const QUrl& feedURL() const { return options_.feedURL; }
    // A feed is set and no search is running.
    bool canCheckForUpdates() const;
    // Starts a search when one may start; does nothing otherwise. Its outcome
    // is announced, then shown in a dialog.
    void checkForUpdates();
    // The dialog of the last outcome while it is open.
    QMessageBox* dialog() const { return dialog_; }

    // The outcome of a feed's answer against the running version.
    static UpdateCheckOutcome outcome(const UpdateFeed::Reading& reading, const QVersionNumber& running);

  signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void checkFinished(const corvane::UpdateCheckOutcome& outcome);

  private:
    void finish(const UpdateCheckOutcome& outcome);
    void present(const UpdateCheckOutcome& outcome);

    Options options_;
    NetworkThread* network_;
    bool running_ = false;
    QPointer<QMessageBox> dialog_;
    SerialExecutor requests_{"updates"};
};

} // namespace corvane
