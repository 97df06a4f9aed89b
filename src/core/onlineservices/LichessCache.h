#pragma once

#include "concurrency/Hook.h"
#include "concurrency/SerialExecutor.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <future>
#include <mutex>
#include <optional>

namespace corvane {

// Decoded Lichess answers kept on disk for 30 days, one small JSON file per
// key, so a position seen once costs neither a request nor a paced slot.
// Every failure is silent and reads as a miss. Thread-safe.
class LichessCache {
  public:
    enum class Category { openings, tablebases };

    static constexpr qint64 maxAgeSeconds = 2'592'000;

    // The folder the application chooses at launch; read once, on first use.
    static Hook<std::optional<QString>()>& rootDirectoryProvider();

    LichessCache();
    // Joins the purge.
    ~LichessCache();
    LichessCache(const LichessCache&) = delete;
    LichessCache& operator=(const LichessCache&) = delete;

    // The application object installs its own; nullptr goes back to the one made on first use.
    static LichessCache& shared();
    static void installShared(LichessCache* instance);

    // "openings", "tablebases": the sub-folders.
    static QString folderName(Category category);
    // The first 16 bytes of the key's SHA-256 in lower-case hex, then ".json".
    static QString fileName(const QString& key);
    // Whether a name is one that this cache writes: what the purge may delete.
    static bool isEntryFileName(const QString& name);

    // The provider's folder, else the temporary folder's "LichessCache";
    // fixed on first use, so a provider installed later waits for the next launch.
    QString rootDirectory();
    QString filePath(Category category, const QString& key);

    // The entry's bytes when it is younger than 30 days. Never deletes.
    std::optional<QByteArray> loadBytes(Category category, const QString& key);
    // Written atomically; the new modification time restarts the 30 days.
    void saveBytes(Category category, const QString& key, const QByteArray& bytes);

    template <class Record> std::optional<Record> load(Category category, const QString& key) {
        const auto bytes = loadBytes(category, key);
        if (!bytes)
            return std::nullopt;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        return Record::fromJson(document.object());
    }
    template <class Record> void save(const Record& record, Category category, const QString& key) {
        saveBytes(category, key, QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact));
    }

    // Waits for the purge that the first access started; the number of files
    // it deleted, 0 when none was started.
    int waitForPurge();

    // Deletes the entries under `root` at least 30 days old at `now`, leaving
    // hidden entries and files of other names alone. The number deleted.
    static int purgeExpired(const QString& root, const QDateTime& now);

  private:
    void startPurgeOnce();

    std::once_flag rootOnce_;
    QString root_;
    std::once_flag purgeOnce_;
    std::mutex purgeMutex_;
    std::shared_future<int> purge_;
    SerialExecutor executor_{"lichess-cache-purge"};
};

} // namespace corvane
