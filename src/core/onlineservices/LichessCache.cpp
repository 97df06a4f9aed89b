/*
 * Keeps Lichess answers as files named by a hash of their key and judges their age by modification
 * time. A load or save first starts the purge, once per instance, on the cache's own executor,
 * then works on the caller's thread. The root folder is settled once, before the purge is queued,
 * and both sides use the same value. Reads skip expired files and leave their deletion to the
 * purge.
 */
#include "core/onlineservices/LichessCache.h"

#include "core/util/AtomicFile.h"
#include "core/util/SHA256Portable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace corvane {

namespace {

SharedInstance<LichessCache>& sharedSlot() {
    static SharedInstance<LichessCache> slot;
    return slot;
}

// A file whose time cannot be read is kept by the purge, while loadBytes treats it as a miss. At
// exactly 2,592,000 seconds an entry is expired for both.
bool isExpired(const QFileInfo& info, const QDateTime& now) {
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return false;
    return modified.secsTo(now) >= LichessCache::maxAgeSeconds;
}

} // namespace

Hook<std::optional<QString>()>& LichessCache::rootDirectoryProvider() {
    static Hook<std::optional<QString>()> hook;
    return hook;
}

LichessCache::LichessCache() = default;

LichessCache::~LichessCache() {
    executor_.shutdown();
}

LichessCache& LichessCache::shared() {
    return sharedSlot().getOr([] { return new LichessCache; });
}

void LichessCache::installShared(LichessCache* instance) {
    sharedSlot().install(instance);
}

QString LichessCache::folderName(Category category) {
    return category == Category::openings ? QStringLiteral("openings") : QStringLiteral("tablebases");
}

// isEntryFileName has to accept each name made here, or the purge would leave such entries on disk
// for good.
QString LichessCache::fileName(const QString& key) {
    return SHA256Portable::hexDigest(key.toUtf8()).left(32) + QStringLiteral(".json");
}

bool LichessCache::isEntryFileName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}\\.json$"));
    return pattern.match(name).hasMatch();
}

QString LichessCache::rootDirectory() {
    // root_ is not written again after this call, so returning it without a lock is sound.
    // startPurgeOnce gets here from inside its own call_once, which works because the two flags
    // are distinct.
    std::call_once(rootOnce_, [this] {
        const auto provided = rootDirectoryProvider().callOr(std::optional<QString>());
        root_ = provided && !provided->isEmpty()
                    ? *provided
                    : QDir(QDir::tempPath()).filePath(QStringLiteral("LichessCache"));
        QDir().mkpath(root_);
    });
    return root_;
}

QString LichessCache::filePath(Category category, const QString& key) {
    return QDir(rootDirectory()).filePath(folderName(category) + QLatin1Char('/') + fileName(key));
}

std::optional<QByteArray> LichessCache::loadBytes(Category category, const QString& key) {
    startPurgeOnce();
    const QFileInfo info(filePath(category, key));
    if (!info.isFile())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    // An expired entry is never opened; the purge of a later launch removes it.
    if (!modified.isValid() || modified.secsTo(QDateTime::currentDateTimeUtc()) >= maxAgeSeconds)
        return std::nullopt;
    return readWholeFile(info.filePath());
}

void LichessCache::saveBytes(Category category, const QString& key, const QByteArray& bytes) {
    startPurgeOnce();
    const QString path = filePath(category, key);
    QDir().mkpath(QFileInfo(path).path());
    writeFileAtomically(path, bytes);
}

void LichessCache::startPurgeOnce() {
    std::call_once(purgeOnce_, [this] {
        // waitForPurge reads purge_ without going through the once flag, so the mutex is what
        // orders that read with this write.
        std::lock_guard lock(purgeMutex_);
        purge_ = executor_
                     .submit([root = rootDirectory()] {
                         return purgeExpired(root, QDateTime::currentDateTimeUtc());
                     })
                     .share();
    });
}

int LichessCache::waitForPurge() {
    std::shared_future<int> purge;
    {
        // The future is copied under the lock and waited for outside it; being shared, it lets
        // several callers read the same count.
        std::lock_guard lock(purgeMutex_);
        purge = purge_;
    }
    if (!purge.valid())
        return 0;
    try {
        return purge.get();
    } catch (...) {
        // Dropped at shutdown before it ran.
        return 0;
    }
}

int LichessCache::purgeExpired(const QString& root, const QDateTime& now) {
    int removed = 0;
    // Without QDir::Hidden, hidden files and folders are neither listed nor entered.
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // isFile() is also true for a link to a file, hence the separate symlink test.
        const QFileInfo info = it.nextFileInfo();
        // A wrong root must not cost the user files of their own: only our entries go.
        if (info.isSymLink() || !info.isFile() || !isEntryFileName(info.fileName()))
            continue;
        // An entry that cannot be removed is not counted, and the walk goes on.
        if (isExpired(info, now) && QFile::remove(info.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace corvane
