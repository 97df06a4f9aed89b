#include "core/studies/ExerciseImporter.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/studies/StudiesStore.h"
#include "core/util/AtomicFile.h"
#include "core/util/FileNameSanitizer.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace corvane {

namespace {

QString standardised(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QCollator fileBrowserCollator() {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// "01" … "99", then "100".
QString gameNumber(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// One reload lists the new files; only then can their entries be filed.
ExerciseImporter::Result fileWritten(StudiesStore& store, ExerciseImporter::Result result,
                                     const QSet<QString>& written) {
    store.reload();
    std::vector<QUuid> ids;
    for (const StudyEntry& entry : store.entries()) {
        if (written.contains(standardised(entry.fileURL)))
            ids.push_back(entry.id);
    }
    for (const QUuid& id : ids)
        store.moveStudy(result.folder.id, id);
    return result;
}

bool nameTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

std::optional<ExerciseImporter::Result> ExerciseImporter::importFile(const QString& filePath,
                                                                     StudiesStore& store) {
    std::vector<std::shared_ptr<GameDocument>> games;
    try {
        games = PGNDocumentImporter::importFile(QUrl::fromLocalFile(filePath));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (games.empty())
        return std::nullopt;
    const QString base = QFileInfo(filePath).completeBaseName();
    Result result{.folder = store.createFolder(base, std::nullopt), .imported = 0, .failed = {}};
    QSet<QString> written;
    int n = 0;
    for (const auto& game : games) {
        const QString number = gameNumber(++n);
        QString event = game->tags().event;
        if (event.isEmpty() || event == u"?")
            event = base;
        const QString title = number + QStringLiteral(" — ") + event;
        game->mutateTags([&](GameTags& tags) { tags.event = title; });
        game->setStudy(true);
        const QString destination =
            uniqueFileURL(number + QStringLiteral(" - ") + sanitizedFileName(event) + QStringLiteral(".pgn"),
                          store.folder());
        game->setFileURL(QUrl::fromLocalFile(destination));
        const QString text = PGNExporter::exportGame(*game, nullptr, true);
        if (writeFileAtomically(destination, text.toUtf8())) {
            written.insert(standardised(destination));
            ++result.imported;
        } else {
            result.failed.append(title);
        }
    }
    return fileWritten(store, std::move(result), written);
}

std::optional<ExerciseImporter::Result> ExerciseImporter::importFolder(const QString& folderPath,
                                                                       StudiesStore& store) {
    const QDir folder(folderPath);
    QFileInfoList files;
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (info.suffix().toLower() == u"pgn")
            files.append(info);
    }
    if (files.isEmpty())
        return std::nullopt;
    const QCollator collator = fileBrowserCollator();
    std::stable_sort(files.begin(), files.end(), [&](const QFileInfo& a, const QFileInfo& b) {
        return compareAsFileBrowsers(collator, a.fileName(), b.fileName()) < 0;
    });
    Result result{.folder = store.createFolder(folder.dirName(), std::nullopt), .imported = 0, .failed = {}};
    QSet<QString> written;
    for (const QFileInfo& file : files) {
        const QString destination = uniqueFileURL(file.fileName(), store.folder());
        if (QFile::copy(file.absoluteFilePath(), destination)) {
            written.insert(standardised(destination));
            ++result.imported;
        } else {
            result.failed.append(file.fileName());
        }
    }
    return fileWritten(store, std::move(result), written);
}

QString ExerciseImporter::uniqueFileURL(const QString& fileName, const QString& folderPath) {
    const QDir folder(folderPath);
    QString candidate = folder.filePath(fileName);
    const QFileInfo name(fileName);
    const QString stem = name.completeBaseName();
    const QString extension = name.suffix().isEmpty() ? QString() : u'.' + name.suffix();
    for (int k = 2; nameTaken(candidate); ++k)
        candidate = folder.filePath(stem + QStringLiteral(" (") + QString::number(k) + u')' + extension);
    return candidate;
}

QString ExerciseImporter::sanitizedFileName(const QString& text) {
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString name = text;
    for (QChar& c : name) {
        if (refused.contains(c))
            c = u'-';
    }
    return sanitizeFileName(name.trimmed(), QStringLiteral("Exercice"), FileNameCharacters::any, 60);
}

void sortExercisesByTitle(std::vector<StudyEntry>& entries) {
    const QCollator collator = fileBrowserCollator();
    std::stable_sort(entries.begin(), entries.end(), [&](const StudyEntry& a, const StudyEntry& b) {
        if (a.sortIndex || b.sortIndex) {
            if (a.sortIndex && b.sortIndex)
                return *a.sortIndex < *b.sortIndex;
            return a.sortIndex.has_value();
        }
        return compareAsFileBrowsers(collator, a.title, b.title) < 0;
    });
}

} // namespace corvane
