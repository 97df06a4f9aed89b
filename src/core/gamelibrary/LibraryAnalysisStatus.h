#pragma once

#include "core/analysisstore/AnalysisCache.h"
#include "core/library/LibraryGame.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace corvane {

// Which library games are analysed, how far, with what accuracies and how
// many brilliant and excellent moves, read from the analysis cache through
// each game's cache key. Keys derived from a game's PGN are remembered in
// "analysisStatusKeys.json" so a game is parsed once, also across launches.
// UI thread only.
class LibraryAnalysisStatus final : public QObject {
    Q_OBJECT

  public:
    struct Accuracy {
        double white = 0;
        double black = 0;
        bool operator==(const Accuracy&) const = default;
    };
    // The refresh job gives way to other UI work after this many keyed games.
    static constexpr int yieldEvery = 80;

    static LibraryAnalysisStatus& shared();
    // The application object installs its own; nullptr goes back to the one made on first use.
    static void installShared(LibraryAnalysisStatus* instance);
    static QString defaultKeysPath();

    // Reads the remembered keys; another version or a damaged file gives none.
    explicit LibraryAnalysisStatus(QString keysPath, QObject* parent = nullptr);
    ~LibraryAnalysisStatus() override;

    const QHash<QUuid, AnalysisCache::PartialCoverage>& partialByGameID() const { return partialByGameID_; }
    const QSet<QUuid>& analyzedGameIDs() const { return analyzedGameIDs_; }
    qint64 revision() const { return revision_; }
    const QHash<QUuid, Accuracy>& accuracyByGameID() const { return accuracyByGameID_; }
    // Only games with at least one brilliant or excellent move.
    const QHash<QUuid, AnalysisCache::SpecialCounts>& specialCountsByGameID() const {
        return specialCountsByGameID_;
    }
    const QHash<QUuid, QString>& cacheKeyByGameID() const { return cacheKeyByGameID_; }

    // At once, over the games whose record holds a key; the keys file is not written.
    void refreshFromKnownKeys(const QList<LibraryGame>& games);

    // The same pass in two halves, so the result files can be read off the UI thread.
    struct Working {
        QHash<QUuid, AnalysisCache::PartialCoverage> partial;
        QSet<QUuid> analyzed;
        QHash<QUuid, Accuracy> accuracy;
        QHash<QUuid, AnalysisCache::SpecialCounts> specials;
    };
    struct KnownKeysScan {
        Working working;
        QHash<QUuid, QString> keys;
    };
    // Any thread: reads the analysis cache only. A stop leaves the scan short.
    static KnownKeysScan scanKnownKeys(const QList<LibraryGame>& games, std::stop_token stop = {});
    // UI thread: the remembered keys are kept beside the scanned ones.
    void publishKnownKeys(KnownKeysScan scan);
    // Cancels a running refresh and starts one over every game on the UI
    // thread, deriving missing keys; publishes and saves the keys when done.
    void refresh(const QList<LibraryGame>& games);
    bool isRefreshing() const;
    void saveKeys();

    // For each (game id, PGN) whose main line equals the longest analysed
    // line of a complete result named in `keys`, that result's key.
    static QHash<QUuid, QString> recoverCacheKeys(const QList<std::pair<QUuid, QString>>& games,
                                                  const QSet<QString>& keys);

  signals:
    void partialByGameIDChanged();
    void analyzedGameIDsChanged();
    void revisionChanged();
    void accuracyByGameIDChanged();
    void specialCountsByGameIDChanged();

  private:
    struct RefreshJob;

    static void examine(const QUuid& id, const QString& key, Working& working);
    static void runRefresh(const std::shared_ptr<RefreshJob>& job);
    void publish(Working&& working, QHash<QUuid, QString> keys);

    QString keysPath_;
    QHash<QUuid, AnalysisCache::PartialCoverage> partialByGameID_;
    QSet<QUuid> analyzedGameIDs_;
    qint64 revision_ = 0;
    QHash<QUuid, Accuracy> accuracyByGameID_;
    QHash<QUuid, AnalysisCache::SpecialCounts> specialCountsByGameID_;
    QHash<QUuid, QString> cacheKeyByGameID_;
    // The keys as the file holds them, once read or written by this object.
    std::optional<QHash<QUuid, QString>> keysOnDisk_;
    std::shared_ptr<RefreshJob> refreshTask_;
};

} // namespace corvane
