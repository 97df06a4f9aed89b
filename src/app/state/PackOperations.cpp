// The AppState operations that feed the pack windows, and the pack flow's entry points.
#include "app/state/AppState.h"
#include "app/state/PackFlow.h"

#include "core/packs/PackContentHash.h"
#include "core/packs/PackError.h"
#include "core/util/AtomicFile.h"
#include "core/util/ToastSink.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cmath>

namespace corvane {

QHash<QUuid, QString> AppState::packFolderNames() {
    QHash<QUuid, QString> names;
    for (StudiesStore* store : {&studiesStore_, &exercisesStore_})
        for (const StudyFolder& folder : store->studyFolders())
            names.insert(folder.id, store->folderPath(folder.id));
    for (const GameFolder& folder : gameLibrary_.folders())
        names.insert(folder.id(), folder.name);
    return names;
}

QHash<QUuid, PackComposerStudyMeta> AppState::packStudyMetas() {
    QHash<QUuid, PackComposerStudyMeta> metas;
    for (StudiesStore* store : {&studiesStore_, &exercisesStore_})
        for (const StudyEntry& entry : store->entries())
            if (const auto record = store->metaRecord(entry)) {
                const auto first = record->firstMove.value_or(StudyMetaRecord::FirstMove{});
                metas.insert(entry.id, {record->mainLineCount, record->variationCount, record->firstMoves,
                                        first.side, first.number});
            }
    return metas;
}

void requestPackExport(AppState& appState, const std::vector<StudyEntry>& studies,
                       const std::vector<StudyEntry>& exercises, const QList<LibraryGame>& games,
                       const QString& sourceName) {
    Q_UNUSED(appState);
    Q_UNUSED(sourceName);
    // Building and writing the pack comes with the export sheet.
    if (studies.empty() && exercises.empty() && games.isEmpty())
        toastInfo(QStringLiteral("Rien à mettre dans un paquet"));
}

QString packSizeText(qint64 bytes) {
    if (bytes < 1000)
        return bytes == 1 ? QStringLiteral("1 octet") : QStringLiteral("%1 octets").arg(bytes);
    static constexpr std::array units{"ko", "Mo", "Go", "To"};
    double value = double(bytes) / 1000;
    size_t unit = 0;
    // Rounded first, so 999 960 bytes read "1,0 Mo" rather than "1000,0 ko".
    while (unit + 1 < units.size() && std::round(value * 10) / 10 >= 1000) {
        value /= 1000;
        ++unit;
    }
    QLocale french(QLocale::French, QLocale::France);
    french.setNumberOptions(QLocale::OmitGroupSeparator);
    return french.toString(value, 'f', 1) + QChar(u' ') + QLatin1String(units[unit]);
}

namespace {

QString tooBig(qint64 bytes) {
    return QStringLiteral("Ce paquet fait ") + packSizeText(bytes) +
           QStringLiteral(" : c'est trop gros pour être un paquet Corvane (limite 100 Mo).");
}

QString unreadable(const QString& reason) {
    return QStringLiteral("Impossible de lire ce fichier : ") + reason;
}

} // namespace

PackFileBytes readPackFileBytes(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        return {{}, unreadable(QStringLiteral("c'est un dossier."))};
    // Only a plain file's size is worth believing; anything else is bounded by the read below.
    if (info.isFile() && info.size() > packFileMaxBytes)
        return {{}, tooBig(info.size())};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {{}, unreadable(file.errorString())};
    QByteArray bytes;
    if (info.isFile())
        bytes.reserve(std::min(info.size(), packFileMaxBytes) + 1);
    while (bytes.size() <= packFileMaxBytes) {
        const QByteArray chunk = file.read(std::min<qint64>(1 << 20, packFileMaxBytes + 1 - bytes.size()));
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                return {{}, unreadable(file.errorString())};
            break;
        }
        bytes += chunk;
    }
    if (bytes.size() > packFileMaxBytes)
        return {{}, tooBig(bytes.size())};
    return {bytes, std::nullopt};
}

void AppState::openPackPanel() {
    if (const auto path = panels_.openPack ? panels_.openPack() : std::nullopt)
        readPackFile(QUrl::fromLocalFile(*path));
}

void AppState::readPackFile(const QUrl& url) {
    if (!url.isLocalFile()) {
        ui_.presentError(unreadable(QStringLiteral("ce n'est pas un fichier local.")));
        return;
    }
    const PackFileBytes read = readPackFileBytes(url.toLocalFile());
    if (read.error) {
        ui_.presentError(*read.error);
        return;
    }
    CorvanePack pack;
    try {
        pack = CorvanePack::decode(read.bytes);
    } catch (const PackError& error) {
        ui_.presentError(error.description());
        return;
    } catch (...) {
        ui_.presentError(QStringLiteral("Ce paquet est illisible."));
        return;
    }
    ui_.setPackInstallPlan(PackInstallPlanner::plan(pack, collectPackLocalState()));
    emit packInstallWindowRequested();
}

PackLocalState AppState::collectPackLocalState() {
    PackLocalState local;
    const auto add = [&](const QString& text, PackItemKind kind, const QString& title, const QUuid& id) {
        const QString hash = PackContentHash::compute(text);
        local.knownContentHashes.insert(hash);
        if (const auto marks = PackPGNMarks::read(text))
            local.installed.push_back({*marks, hash, kind, title, id});
    };
    const std::array<std::pair<StudiesStore*, PackItemKind>, 2> stores{
        {{&studiesStore_, PackItemKind::study}, {&exercisesStore_, PackItemKind::exercise}}};
    for (const auto& [store, kind] : stores) {
        for (const StudyEntry& entry : store->entries()) {
            const std::optional<QByteArray> bytes = readWholeFile(entry.fileURL);
            if (!bytes)
                continue;
            QStringDecoder utf8(QStringConverter::Utf8);
            const QString text = utf8(*bytes);
            if (utf8.hasError())
                continue;
            add(text, kind, entry.title, entry.id);
        }
    }
    for (const LibraryGame& game : gameLibrary_.games())
        add(game.pgn, PackItemKind::game, game.white + QStringLiteral(" — ") + game.black, game.id());
    return local;
}

} // namespace corvane
