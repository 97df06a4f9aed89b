/*
 * Turns a PGN file, or a folder of them, into numbered exercises stored together in one study
 * folder, and can take up an import that was cut short. Reading yields a Source whose key is a
 * hash of the content; openLot() looks for unfinished records with that key and otherwise creates
 * a folder. writeLot() saves a pending record for each target before writing its file, and
 * fileLot() files the records whose files were both written and listed. The order in
 * importSource() matters: records, files, listing, filing, then removal of the records.
 */
#include "core/studies/ExerciseImporter.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImportError.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/studies/StudiesStore.h"
#include "core/util/AtomicFile.h"
#include "core/util/FileNameSanitizer.h"

#include <QCollator>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace corvane {

namespace {

// Gives written and listed paths one spelling so that they can be compared as set keys. It works
// on the text alone and does not resolve symbolic links.
QString standardised(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Shared by the numbering of a folder's files and the sorting of titles, so both follow the same
// order.
QCollator fileBrowserCollator() {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// "01" … "99", then "100".
QString gameNumber(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

bool nameTaken(const QString& path) {
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, whose name is nevertheless occupied.
    return info.exists() || info.isSymLink();
}

// uniqueFileURL, the names in `reserved` counting as taken too.
QString freePath(const QString& fileName, const QDir& folder, const QSet<QString>& reserved) {
    const QFileInfo name(fileName);
    const QString stem = name.completeBaseName();
    const QString extension = name.suffix().isEmpty() ? QString() : u'.' + name.suffix();
    QString candidate = fileName;
    // Only the last suffix is set apart: "a.b.pgn" becomes "a.b (2).pgn", then "a.b (3).pgn".
    // Nothing is created, so a caller choosing several names must add each to `reserved`.
    for (int k = 2; reserved.contains(candidate) || nameTaken(folder.filePath(candidate)); ++k)
        candidate = stem + QStringLiteral(" (") + QString::number(k) + u')' + extension;
    return folder.filePath(candidate);
}

// Thrown to leave the PGN reader or the hashing loop from inside; readFile() and readFolder()
// catch it and report `stopped`.
struct Stopped {};

// Adds the file's bytes; false when it cannot be read.
bool addFile(QCryptographicHash& hash, const QString& path, const std::stop_token& stop) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        // Checked before each chunk of 1 MiB, so even a large file can be abandoned quickly.
        if (stop.stop_requested())
            throw Stopped{};
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0)
            return false;
        if (read == 0)
            return true;
        hash.addData(QByteArrayView(chunk.constData(), read));
    }
}

} // namespace

ExerciseImporter::Read ExerciseImporter::readFile(const QString& filePath, std::stop_token stop,
                                                  const Progress& progress) {
    // Returned without a source when there is nothing to import; `stopped` and `refusal` tell the
    // two special cases from an empty or unreadable file.
    Read read;
    const QString base = QFileInfo(filePath).completeBaseName();
    Source source{base, {}, {}};
    try {
        PGNDocumentImporter::importFileEach(
            QUrl::fromLocalFile(filePath), PGNDocumentImporter::maxGames,
            [&](std::shared_ptr<GameDocument> game) {
                // Numbers follow the order of the games in the file. A resumed import finds its
                // missing exercises by them, which works because an equal key means equal bytes.
                const int n = int(source.exercises.size()) + 1;
                const QString number = gameNumber(n);
                QString event = game->tags().event;
                // "?" is PGN's mark for an unknown value. The third game of "Tactics.pgn" with
                // that event is titled "03 — Tactics".
                if (event.isEmpty() || event == u"?")
                    event = base;
                const QString title = number + QStringLiteral(" — ") + event;
                game->mutateTags([&](GameTags& tags) { tags.event = title; });
                game->setStudy(true);
                // The game is turned into text at once, after its tags were changed, so the new
                // title is in the export and the Source holds no GameDocument.
                source.exercises.push_back(
                    {n,
                     title,
                     number + QStringLiteral(" - ") + sanitizedFileName(event) + QStringLiteral(".pgn"),
                     PGNExporter::exportGame(*game, nullptr, true),
                     {}});
                if (progress)
                    progress(n);
            },
            nullptr,
            [&stop] {
                if (stop.stop_requested())
                    throw Stopped{};
            });
        QCryptographicHash hash(QCryptographicHash::Sha1);
        // The file is read a second time for its hash. The name takes no part in it, so a renamed
        // copy still matches an import that was cut short.
        if (source.exercises.empty() || !addFile(hash, filePath, stop))
            return read;
        source.key = QString::fromLatin1(hash.result().toHex());
    } catch (const Stopped&) {
        read.stopped = true;
        return read;
    } catch (const PGNDocumentImportError& error) {
        // Only an oversized file brings a message to show; other import errors give the same empty
        // result as a file without games.
        if (error.kind() == PGNDocumentImportError::Kind::fileTooLarge)
            read.refusal = error.errorDescription();
        return read;
    } catch (const std::exception&) {
        return read;
    }
    read.source = std::move(source);
    return read;
}

ExerciseImporter::Read ExerciseImporter::readFolder(const QString& folderPath, std::stop_token stop) {
    Read read;
    const QDir folder(folderPath);
    QFileInfoList files;
    // Subfolders are not entered, and the suffix matches in any case, ".PGN" included.
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (info.suffix().toLower() == u"pgn")
            files.append(info);
    }
    if (files.isEmpty())
        return read;
    const QCollator collator = fileBrowserCollator();
    // This order decides the exercise numbers, so it has to come out the same when the folder is
    // read again to resume.
    std::stable_sort(files.begin(), files.end(), [&](const QFileInfo& a, const QFileInfo& b) {
        return compareAsFileBrowsers(collator, a.fileName(), b.fileName()) < 0;
    });
    Source source{folder.dirName(), {}, {}};
    QCryptographicHash key(QCryptographicHash::Sha1);
    try {
        for (const QFileInfo& file : files) {
            const int n = int(source.exercises.size()) + 1;
            // The text stays empty and the source path is set, which makes writeLot() copy the
            // file as it is instead of writing exported text.
            source.exercises.push_back({n, file.fileName(), file.fileName(), {}, file.absoluteFilePath()});
            // Each file by its name and content: a file that cannot be read has its name alone.
            QCryptographicHash content(QCryptographicHash::Sha1);
            addFile(content, file.absoluteFilePath(), stop);
            key.addData(file.fileName().toUtf8());
            // A file name cannot contain a zero byte, so it marks where the name ends and the
            // digest begins.
            key.addData(QByteArrayView("\0", 1));
            key.addData(content.result());
        }
    } catch (const Stopped&) {
        read.stopped = true;
        return read;
    }
    source.key = QString::fromLatin1(key.result().toHex());
    read.source = std::move(source);
    return read;
}

std::optional<ExerciseImporter::CutLot> ExerciseImporter::cutLot(const Source& source,
                                                                 const QList<PendingFiling>& waiting) {
    std::optional<CutLot> lot;
    for (const PendingFiling& record : waiting) {
        // The first match fixes the folder; records of the same source that point to another
        // folder are left out, so a lot never spans two.
        if (!record.cut || !record.importedFrom || !record.folderID ||
            record.importedFrom->sourceKey != source.key || (lot && lot->folderID != *record.folderID))
            continue;
        if (!lot)
            lot = CutLot{*record.folderID, {}};
        lot->records.append(record);
    }
    return lot;
}

ExerciseImporter::Lot ExerciseImporter::openLot(const Source& source, const QList<PendingFiling>& waiting,
                                                StudiesStore& store) {
    // When the folder of the cut import is gone from the store, no match is returned and a new
    // folder is made without `cut`, so the whole source is written again.
    if (std::optional<CutLot> cut = cutLot(source, waiting))
        for (const StudyFolder& folder : store.studyFolders())
            if (folder.id == cut->folderID)
                return {folder, std::move(cut)};
    return {store.createFolder(source.lotName, std::nullopt), std::nullopt};
}

ExerciseImporter::Written ExerciseImporter::writeLot(const Source& source, const Lot& lot,
                                                     const QString& storeFolder, std::stop_token stop,
                                                     const Progress& progress) {
    Written written;
    const QDir folder(storeFolder);
    // Exercise number to the file name it was given before. If records remain for 4 and 5 out of
    // five, only those two are written below.
    QHash<int, QString> lacking;
    if (lot.cut)
        for (const PendingFiling& record : lot.cut->records)
            lacking.insert(record.importedFrom->number, record.fileName);
    // The lot's own waiting names are not reserved; otherwise a resumed "04 - X.pgn" would find
    // itself taken and become "04 - X (2).pgn".
    const QSet<QString> ownNames(lacking.cbegin(), lacking.cend());
    // A name another record waits to write is not free, even while its file is not there yet.
    QSet<QString> reserved;
    for (const PendingFiling& record : StudiesStore::pendingFiling(storeFolder))
        if (!ownNames.contains(record.fileName))
            reserved.insert(record.fileName);
    std::vector<std::pair<const Exercise*, QString>> targets;
    for (const Exercise& exercise : source.exercises) {
        if (lot.cut && !lacking.contains(exercise.number))
            continue;
        // A lacking exercise keeps the name it was given when its name is still free.
        const QString path =
            freePath(lot.cut ? lacking.value(exercise.number) : exercise.fileName, folder, reserved);
        const QString name = QFileInfo(path).fileName();
        // No file exists yet, so the name is reserved at once: a second exercise with the same
        // file name then gets " (2)".
        reserved.insert(name);
        targets.emplace_back(&exercise, path);
        written.records.append({name,
                                std::nullopt,
                                {},
                                lot.folder.id,
                                PendingFiling::ImportedFrom{source.key, exercise.number},
                                false});
    }
    // Before any file: an interruption then leaves none outside its lot.
    if (!StudiesStore::replacePendingFiling(storeFolder, lot.cut ? lot.cut->records : QList<PendingFiling>(),
                                            written.records, written.error)) {
        // No exercise file has been written at this point. Without its records the lot has nothing
        // to file, and the caller gets the error with a count of zero.
        written.records.clear();
        return written;
    }
    int done = 0;
    for (const auto& [exercise, path] : targets) {
        // Reports the files already attempted, failures included: three targets give 0, 1, 2 and,
        // after the loop, 3.
        if (progress)
            progress(done);
        // Tested between files, so one being written is finished first. The records of all targets
        // are still returned, those not reached included.
        if (stop.stop_requested()) {
            written.stopped = true;
            return written;
        }
        ++done;
        // Something may have taken the name since: what stands there is not written over.
        const bool ok = !nameTaken(path) &&
                        (exercise->copiedFile.isEmpty() ? writeFileAtomically(path, exercise->text.toUtf8())
                                                        : QFile::copy(exercise->copiedFile, path));
        if (ok) {
            written.paths.insert(standardised(path));
            ++written.imported;
        } else {
            // The path is not added to `paths`, which keeps listedRecords() from filing this
            // record.
            written.failed.append(exercise->title);
        }
    }
    if (progress)
        progress(done);
    return written;
}

QList<PendingFiling> ExerciseImporter::listedRecords(const QString& storeFolder, const Written& written,
                                                     const StudiesStore::Listing& listing) {
    QSet<QString> listed;
    for (const StudyEntry& entry : listing.entries)
        listed.insert(standardised(entry.fileURL));
    QList<PendingFiling> records;
    for (const PendingFiling& record : written.records) {
        const QString path = standardised(QDir(storeFolder).filePath(record.fileName));
        // Both tests are needed: a failed target's name may be listed because another file holds
        // it, and a written file may be absent from the listing.
        if (written.paths.contains(path) && listed.contains(path))
            records.append(record);
    }
    return records;
}

ExerciseImporter::Result ExerciseImporter::fileLot(StudiesStore& store, const Lot& lot,
                                                   const Written& written,
                                                   const StudiesStore::Listing& listing) {
    store.fileRecords(listedRecords(store.folder(), written, listing));
    return resultOf(lot, written);
}

ExerciseImporter::Result ExerciseImporter::resultOf(const Lot& lot, const Written& written) {
    // The fourth value tells whether this lot resumed an earlier import.
    return {lot.folder, written.imported, written.failed, lot.cut.has_value(), written.error};
}

namespace {

std::optional<ExerciseImporter::Result> importSource(const ExerciseImporter::Read& read,
                                                     StudiesStore& store) {
    // Leaves before the store is touched, so an unreadable or empty source creates no folder.
    if (!read.source)
        return std::nullopt;
    const ExerciseImporter::Lot lot =
        ExerciseImporter::openLot(*read.source, StudiesStore::pendingFiling(store.folder()), store);
    const ExerciseImporter::Written written = ExerciseImporter::writeLot(*read.source, lot, store.folder());
    // One listing of the new files, filed before the store takes it.
    StudiesStore::Listing listing = StudiesStore::list(store.listingBase());
    ExerciseImporter::Result result = ExerciseImporter::fileLot(store, lot, written, listing);
    store.adopt(std::move(listing));
    QString error;
    // The records go last, those of failed files included; until here an interruption still leaves
    // them in the store's folder.
    StudiesStore::replacePendingFiling(store.folder(), written.records, {}, error);
    return result;
}

} // namespace

std::optional<ExerciseImporter::Result> ExerciseImporter::importFile(const QString& filePath,
                                                                     StudiesStore& store) {
    return importSource(readFile(filePath), store);
}

std::optional<ExerciseImporter::Result> ExerciseImporter::importFolder(const QString& folderPath,
                                                                       StudiesStore& store) {
    return importSource(readFolder(folderPath), store);
}

QString ExerciseImporter::uniqueFileURL(const QString& fileName, const QString& folderPath) {
    // The name is free only at the time of the call; nothing holds it until the caller creates the
    // file.
    return freePath(fileName, QDir(folderPath), {});
}

QString ExerciseImporter::sanitizedFileName(const QString& text) {
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString name = text;
    for (QChar& c : name) {
        // One character for one, so "1/2" becomes "1-2" and the length stays the same until the
        // final cleaning.
        if (refused.contains(c))
            c = u'-';
    }
    return sanitizeFileName(name.trimmed(), QStringLiteral("Exercice"), FileNameCharacters::any, 60);
}

void sortExercisesByTitle(std::vector<StudyEntry>& entries) {
    const QCollator collator = fileBrowserCollator();
    std::stable_sort(entries.begin(), entries.end(), [&](const StudyEntry& a, const StudyEntry& b) {
        // Entries with an index come first, by index, and the rest follow by title: index 2,
        // "Alpha" without one and index 1 come out as 1, 2, "Alpha". Mixed pairs must be decided
        // by the index alone, or the comparison would contradict itself and std::stable_sort would
        // have no valid order to work with.
        if (a.sortIndex || b.sortIndex) {
            if (a.sortIndex && b.sortIndex)
                return *a.sortIndex < *b.sortIndex;
            return a.sortIndex.has_value();
        }
        return compareAsFileBrowsers(collator, a.title, b.title) < 0;
    });
}

} // namespace corvane
