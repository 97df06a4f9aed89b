#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <utility>

namespace corvane {

// The analysis cache key of each downloaded online game, so that its analysis
// is found without parsing the game again. Kept in "onlineCacheKeys.json" in
// the data folder, written a moment after the last change. UI thread only.
class OnlineCacheKeyStore final : public QObject {
    Q_OBJECT

  public:
    static constexpr int saveDelayMs = 200;
    static inline const QString version = QStringLiteral("v46");

    // Loaded from the data folder on first use.
    static OnlineCacheKeyStore& shared();
    static QString defaultPath();
    // The application object installs its own; nullptr goes back to the one made on first use.
    static void installShared(OnlineCacheKeyStore* instance);

    // Reads the file at once; another version or a damaged file gives no keys.
    explicit OnlineCacheKeyStore(QString path, QObject* parent = nullptr);

    const QHash<QString, QString>& keys() const { return keys_; }
    // Stores the (online game id, cache key) pairs; saves later when one changed.
    void merge(const QList<std::pair<QString, QString>>& pairs);
    // Writes the keys now; errors are ignored.
    void save();
    // Writes a pending change now; nothing when none is pending.
    void flush();
    bool isSavePending() const { return timer_.isActive(); }

  private:
    QString path_;
    QHash<QString, QString> keys_;
    QTimer timer_;
};

} // namespace corvane
