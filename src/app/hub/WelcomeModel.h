#pragma once

#include "concurrency/SerialExecutor.h"
#include "core/analysisstore/AnalyzedGameRow.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/library/LibraryGame.h"
#include "core/online/OnlineAccount.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>
#include <utility>

namespace corvane {

class AnalysisDB;
class Navigator;
class AppState;

struct LibraryStats {
    int analyzed = 0;
    double avgAccuracy = 0.0;
    bool operator==(const LibraryStats&) const = default;
};

// The welcome hub's state, without widgets: hover, the library figures, the
// choice between the tour and the hub, and the texts of its two large cards.
class WelcomeModel : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* onboardingSeenKey = "tessalt.onboarding.seen";

    // The statistics pass starts once the event loop runs. Without a
    // database the library has no analysed game.
    WelcomeModel(AppState& appState, Navigator* navigator, AnalysisDB* analyses, QObject* parent = nullptr);
    ~WelcomeModel() override;

    const std::optional<QString>& hoveredCardID() const { return hoveredCardID_; }
    // Leaving clears only an id still held, so enter and leave may arrive in either order.
    void setHovered(bool inside, const QString& id);
    bool isHovered(const QString& id) const { return hoveredCardID_ == id; }

    const LibraryStats& libraryStats() const { return libraryStats_; }
    QString statsTaskID() const;
    static QString statsTaskID(qint64 revision, const QList<OnlineAccount>& accounts);
    // Mean over the accuracies above 0; a game with none still counts.
    static LibraryStats statsOf(const QList<AnalyzedGameRow>& keptRows);
    // The whole pass at once: marks brought up to date, rows read, kept and averaged.
    static LibraryStats computeLibraryStats(const QList<LibraryGame>& games,
                                            const QList<OnlineAccount>& accounts,
                                            LibraryAnalysisStatus* status, AnalysisDB* analyses);
    // The database half of the pass, off the UI thread: rows read, kept and averaged.
    static LibraryStats statsFromDatabase(const QList<LibraryGame>& games,
                                          const QList<OnlineAccount>& accounts, AnalysisDB* analyses);
    // Starts the pass whatever the key; the result file reads run off the UI
    // thread and statsPassFinished tells when the figures are in. A request
    // during a pass runs once that pass is done.
    void refreshLibraryStats();
    bool isStatsPassRunning() const { return passRunning_; }
    int statsPasses() const { return statsPasses_; }

    bool showsTour() const;
    void finishOnboarding();

    int gameCount() const;
    int total() const;
    static QString statsSubtitle(int total);
    static QString openGamesStatus(int analyzed, int total);
    // The statistics card's figure of analysed games, number and noun apart.
    static std::pair<QString, QString> analysedFigure(int analyzed);
    static QString accuracyText(double mean);

  signals:
    void hoveredCardIDChanged();
    void libraryStatsChanged();
    void statsPassFinished();
    void showsTourChanged();
    void gameCountChanged();

  private:
    struct PassInput {
        QList<LibraryGame> games;
        QList<OnlineAccount> accounts;
        // The marks' revision when the pass began: a newer publication wins.
        std::optional<qint64> statusRevision;
    };
    void keyMayHaveChanged();
    void startPass();
    void finishPass(const PassInput& input, LibraryAnalysisStatus::KnownKeysScan scan, LibraryStats stats);

    AppState& appState_;
    QPointer<Navigator> navigator_;
    AnalysisDB* analyses_;
    std::optional<QString> hoveredCardID_;
    LibraryStats libraryStats_;
    std::optional<QString> lastRunKey_;
    int statsPasses_ = 0;
    // Several changes in one turn of the event loop make one pass.
    QTimer statsTask_;
    bool passRunning_ = false;
    bool rerunWanted_ = false;
    bool rerunForced_ = false;
    // Last, so it is joined before the rest goes.
    SerialExecutor statsReader_{"hub-statistics"};
};

} // namespace corvane
