/*
 * Reads PGN files on a worker thread and files their games in the library on the importer's own
 * thread. Each request is a Run held by both the queue and its job; the front one is being read,
 * and finishRun removes it and starts the next. The job fills the Run, then posts finishRun, so
 * the threads take turns with that data without a lock; the cancelled flag, written during the
 * read, is atomic.
 */
#include "core/gamelibrary/LibraryFileImport.h"

#include "core/model/GameDocument.h"
#include "core/util/CountText.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace corvane {

namespace {

// Unwinds the reader when the user stops the import.
struct ImportCancelled {};

} // namespace

struct LibraryFileImport::Run {
    QString path;
    bool openFirst = false;
    std::atomic<bool> cancelled{false};
    std::vector<GameLibrary::PreparedGame> prepared;
    // The source key of each document handed out, to find its library game.
    QHash<const GameDocument*, QString> keptKeys;
    Outcome outcome;
};

LibraryFileImport::LibraryFileImport(GameLibrary& library, QObject* parent)
    : QObject(parent), library_(library) {}

LibraryFileImport::~LibraryFileImport() {
    // The job in progress sees the flag at its next game and unwinds, which shortens the join
    // below.
    for (const auto& run : runs_)
        run->cancelled = true;
    // Joined here, while the object its job posts to is still whole.
    worker_.shutdown();
}

QString LibraryFileImport::fileName() const {
    return runs_.empty() ? QString() : QFileInfo(runs_.front()->path).fileName();
}

QString LibraryFileImport::truncationText(const Outcome& outcome) {
    const PGNDocumentImporter::FileCounts& counts = outcome.counts;
    const qint64 added = outcome.added.size();
    if (added == counts.kept)
        return PGNDocumentImporter::truncationWarning(counts);
    // heldIDs also counts the games just added: 2 000 held less 1 200 added leaves 800 already
    // there. The floor of 0 covers games that could not be found again.
    const qint64 present = std::max<qint64>(outcome.heldIDs.size() - added, 0);
    const QString read =
        QStringLiteral("Fichier tronqué : seules les %1 premières parties sur %2 ont été lues")
            .arg(groupedNumber(counts.kept), groupedNumber(counts.total));
    // Said only when each kept game was found; with 2 000 kept, none added and 1 990 found, the
    // wording below is used.
    if (added == 0 && present >= counts.kept)
        return read + QStringLiteral(", toutes déjà dans la bibliothèque : aucune partie ajoutée");
    QString text = read + QStringLiteral(" ; ") +
                   (added == 0 ? QStringLiteral("aucune partie ajoutée")
                               : countText(added, u"partie ajoutée", u"parties ajoutées"));
    if (present > 0)
        text += QStringLiteral(", ") + groupedNumber(present) + QStringLiteral(" déjà dans la bibliothèque");
    return text;
}

QString LibraryFileImport::progressText(qint64 done, qint64 total) {
    if (total <= 0)
        return QStringLiteral("Importation…");
    return QStringLiteral("Importation… %1 / %2 parties").arg(groupedNumber(done), groupedNumber(total));
}

void LibraryFileImport::start(const QString& path, bool openFirst, QObject* origin) {
    auto run = std::make_shared<Run>();
    run->path = path;
    run->openFirst = openFirst;
    run->outcome.origin = origin;
    runs_.push_back(run);
    if (runs_.size() == 1) {
        emit runningChanged();
        startNext();
    }
}

void LibraryFileImport::cancel() {
    // The front run stays queued until its job comes back through finishRun, which reports it as
    // cancelled.
    for (const auto& run : runs_)
        run->cancelled = true;
    // Those not started yet end at once, in order, after the one being read.
    if (runs_.size() > 1) {
        // Out of the queue before any signal, so a slot may call start or cancel without
        // disturbing this loop.
        std::deque<std::shared_ptr<Run>> waiting(runs_.begin() + 1, runs_.end());
        runs_.erase(runs_.begin() + 1, runs_.end());
        for (const auto& run : waiting) {
            run->outcome.path = run->path;
            run->outcome.cancelled = true;
            emit finished(run->outcome);
        }
    }
}

void LibraryFileImport::setProgress(qint64 done, qint64 total) {
    if (done == done_ && total == total_)
        return;
    done_ = done;
    total_ = total;
    emit progressChanged();
}

void LibraryFileImport::startNext() {
    if (runs_.empty())
        return;
    setProgress(0, 0);
    std::shared_ptr<Run> run = runs_.front();
    QThread* home = thread();
    // The job may use this because the destructor joins the worker first; the captured Run stays
    // alive even when the queue drops it.
    worker_.post([this, run, home] {
        const auto report = [this, run](qint64 done, qint64 total) {
            QMetaObject::invokeMethod(
                this,
                [this, run, done, total] {
                    if (!runs_.empty() && runs_.front() == run)
                        setProgress(done, total);
                },
                Qt::QueuedConnection);
        };
        Outcome& outcome = run->outcome;
        outcome.path = run->path;
        outcome.openFirst = run->openFirst;
        try {
            const QUrl url = QUrl::fromLocalFile(run->path);
            // Capped because the read stops at maxGames: with a limit of 2 000, a file of 10 000
            // shows a total of 2 000.
            const qint64 total =
                std::min<qint64>(PGNDocumentImporter::countGames(url), PGNDocumentImporter::maxGames);
            report(0, total);
            const QDateTime now = QDateTime::currentDateTime();
            qint64 done = 0;
            PGNDocumentImporter::importFileEach(
                url, PGNDocumentImporter::maxGames,
                [&](std::shared_ptr<GameDocument> document) {
                    if (run->cancelled)
                        throw ImportCancelled{};
                    run->prepared.push_back(GameLibrary::prepareGame(*document, now));
                    // Without openFirst only the first document is kept. With it, they pile up to
                    // keptDocuments + 1: the 201st shows that the file is too long, and the list
                    // is then cut to the first. A file of exactly 200 keeps them all.
                    if (!outcome.firstDocument ||
                        (run->openFirst && outcome.documents.size() <= keptDocuments)) {
                        // Addresses serve as keys: outcome holds these documents during the read,
                        // so none of their addresses can be reused.
                        run->keptKeys.insert(document.get(), run->prepared.back().sourceKey);
                        // Shown on the UI thread, where its signals must be delivered.
                        document->moveToThread(home);
                        if (!outcome.firstDocument)
                            outcome.firstDocument = document;
                        if (run->openFirst)
                            outcome.documents.push_back(std::move(document));
                    }
                    // A file of 120 games reports at 50 and 100, then 120 after the loop. The
                    // maximum keeps done from passing a total counted too low.
                    if (++done % progressStep == 0)
                        report(done, std::max(total, done));
                },
                &outcome.counts);
            report(done, std::max(total, done));
            if (outcome.documents.size() > keptDocuments)
                outcome.documents.resize(1);
        } catch (const ImportCancelled&) {
            outcome.cancelled = true;
        } catch (...) {
            outcome.error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this, [this, run] { finishRun(run); }, Qt::QueuedConnection);
    });
}

void LibraryFileImport::finishRun(const std::shared_ptr<Run>& run) {
    if (runs_.empty() || runs_.front() != run)
        return;
    Outcome& outcome = run->outcome;
    // A cancel may come after the last game was read, before this runs.
    outcome.cancelled = outcome.cancelled || run->cancelled;
    // All or nothing: games prepared before a stop or an error never reach the library.
    if (outcome.cancelled || outcome.error) {
        outcome.firstDocument.reset();
        outcome.documents.clear();
        run->prepared.clear();
    } else {
        // Each game of the file, by the library game that holds it.
        QList<QString> keys;
        keys.reserve(qsizetype(run->prepared.size()));
        // Copied first, since the records are moved into the library next.
        for (const auto& prepared : run->prepared)
            keys.push_back(prepared.sourceKey);
        outcome.added = library_.addPreparedGames(std::move(run->prepared));
        for (const QString& key : keys)
            if (const auto id = library_.gameIDForSourceKey(key))
                outcome.heldIDs.push_back(*id);
        // A game opened from the file is the library's game: edited, it is still filed once.
        const auto bind = [&](const std::shared_ptr<GameDocument>& document) {
            // document is null when the file gave no game; looking up null finds nothing, as only
            // real documents were inserted.
            if (const auto key = run->keptKeys.constFind(document.get());
                document && key != run->keptKeys.cend())
                document->setLibraryGameID(library_.gameIDForSourceKey(*key));
        };
        bind(outcome.firstDocument);
        for (const auto& document : outcome.documents)
            bind(document);
    }
    // The posted call still holds the Run, so outcome outlives this pop.
    runs_.pop_front();
    emit finished(outcome);
    if (runs_.empty()) {
        setProgress(0, 0);
        emit runningChanged();
    } else {
        startNext();
    }
}

} // namespace corvane
