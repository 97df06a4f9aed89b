// Small packs and plans for the suites that read, show or install packs.
#pragma once

#include "core/packs/CorvanePack.h"
#include "core/packs/PackInstallPlan.h"
#include "core/util/AtomicFile.h"

#include <QDateTime>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <unistd.h>

namespace corvane::test {

inline QString samplePGN(const QString& event,
                         const QString& moves = QStringLiteral("1. e4 e5 2. Nf3 Nc6 *")) {
    return QStringLiteral("[Event \"%1\"]\n[White \"Anna\"]\n[Black \"Boris\"]\n[Result \"*\"]\n\n%2\n")
        .arg(event, moves);
}

inline PackItem sampleItem(PackItemKind kind, const QString& title, const QString& pgn,
                           std::optional<QUuid> folderID = std::nullopt, QList<QUuid> tagIDs = {}) {
    return PackItem::make(QUuid::createUuid(), kind, title, folderID, std::move(tagIDs), std::nullopt,
                          std::nullopt, 1, pgn);
}

inline PackMetadata sampleMetadata() {
    PackMetadata meta;
    meta.id = QUuid::fromString(QStringLiteral("{0E1D2C3B-4A59-4687-9A6B-7C8D9E0F1A2B}"));
    meta.version = 3;
    meta.name = QStringLiteral("Ouvertures du club");
    meta.author = QStringLiteral("Anna Martin");
    meta.createdAt = QDateTime(QDate(2025, 3, 14), QTime(9, 30), Qt::UTC);
    return meta;
}

inline CorvanePack samplePack(QList<PackItem> items, QList<PackFolder> folders = {},
                              QList<PackTag> tags = {}) {
    CorvanePack pack;
    pack.pack = sampleMetadata();
    pack.items = std::move(items);
    pack.folders = std::move(folders);
    pack.tags = std::move(tags);
    return pack;
}

// One entry as the planner would make it.
inline PackItemPlan sampleEntry(PackItemKind kind, PackItemVerdict verdict, const QString& title) {
    PackItemPlan entry;
    entry.item = sampleItem(kind, title, samplePGN(title));
    entry.verdict = verdict;
    entry.isIncluded = verdict != PackItemVerdict::identical;
    if (verdict == PackItemVerdict::update || verdict == PackItemVerdict::locallyModified)
        entry.existing = InstalledPackItem{{}, QStringLiteral("x"), kind, title, QUuid::createUuid()};
    return entry;
}

inline PackInstallPlan samplePlan(QList<PackItemPlan> entries) {
    PackInstallPlan plan;
    plan.metadata = sampleMetadata();
    plan.entries = std::move(entries);
    return plan;
}

// The disk full for the files this thread syncs, not for the other threads': a pack
// install's folders and tags, written on the UI thread once its items are,
// find it full. Undone with fileDataSync().reset().
inline void fillDiskForThisThread() {
    QThread* filled = QThread::currentThread();
    fileDataSync().install([filled](int fd) {
        if (QThread::currentThread() != filled)
            return ::fdatasync(fd);
        errno = ENOSPC;
        return -1;
    });
}

} // namespace corvane::test
