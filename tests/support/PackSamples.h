// Small packs and plans for the suites that read, show or install packs.
#pragma once

#include "core/packs/CorvanePack.h"
#include "core/packs/PackInstallPlan.h"
#include "core/util/AtomicFile.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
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

// The pack written whole at that path; the path.
inline QString writePackFile(const QString& path, const CorvanePack& pack) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pack.encode()) < 0)
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// The disk full once `kept` files of that folder are synced (a pack's filing
// record and its first studies), for whichever thread writes the next; other
// folders' files sync as usual. Undone with fileDataSync().reset().
inline void fillDiskAfter(const QString& folder, int kept) {
    auto synced = std::make_shared<std::atomic<int>>(0);
    fileDataSync().install([synced, kept, folder = QFileInfo(folder).canonicalFilePath()](int fd) {
        if (QFileInfo(pathOfDescriptor(fd)).absolutePath() != folder || ++*synced <= kept)
            return ::fdatasync(fd);
        errno = ENOSPC;
        return -1;
    });
}

} // namespace corvane::test
