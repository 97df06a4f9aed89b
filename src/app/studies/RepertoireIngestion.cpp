/*
 * Matches the library's games against one study and records which of its keys were hit or missed,
 * in short slices on the event loop so the window stays responsive. A run goes through begin,
 * collect, step and finish. collect and step repost themselves with a timer until their work is
 * done. Handled games are stamped with the match time, which lets later runs skip them until the
 * study changes. The object deletes itself after emitting finished.
 */
#include "app/studies/RepertoireIngestion.h"

#include "app/state/AppState.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/studies/RepertoirePerformance.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

#include <algorithm>

namespace corvane {

namespace {

// Long enough to cover a few matched games, short enough for a smooth window.
constexpr qint64 stepBudgetMs = 8;
// How often the last marks look whether the library's save is over.
constexpr int savePollMs = 25;

} // namespace

// Asking again for a study whose run is still going returns that run and drops the new sources.
// The finished_ test is needed because a finished run stays a child of the owner until its
// deferred deletion.
RepertoireIngestion* RepertoireIngestion::join(QObject& owner, const StudyEntry& study, Sources sources) {
    for (RepertoireIngestion* running : owner.findChildren<RepertoireIngestion*>(Qt::FindDirectChildrenOnly))
        if (!running->finished_ && running->study_.id == study.id)
            return running;
    return new RepertoireIngestion(study, std::move(sources), &owner);
}

// The sources hold plain pointers into the app state, which must therefore outlive the run.
// Missing accounts yield no names, and begin then ends the run at once.
RepertoireIngestion::Sources RepertoireIngestion::sourcesOf(AppState& appState) {
    Sources sources;
    sources.library = &appState.gameLibrary();
    sources.ownNames = [accounts = appState.services().onlineAccounts] {
        return accounts ? accounts->normalizedUsernames() : QSet<QString>();
    };
    sources.performance = &appState.studiesStore().drillState();
    sources.loadStudy = [store = &appState.studiesStore()](const StudyEntry& entry) {
        return store->parseStudyFile(entry);
    };
    return sources;
}

QString RepertoireIngestion::progressText(qsizetype candidates) {
    return QStringLiteral("Ingestion de ") + QString::number(candidates) + QStringLiteral(" parties…");
}

RepertoireIngestion::RepertoireIngestion(const StudyEntry& study, Sources sources, QObject* parent)
    : QObject(parent), study_(study), sources_(std::move(sources)) {
    // Starting from the event loop gives the caller time to connect, since begin may already emit
    // finished.
    QTimer::singleShot(0, this, &RepertoireIngestion::begin);
}

void RepertoireIngestion::begin() {
    ownNames_ = sources_.ownNames ? sources_.ownNames() : QSet<QString>();
    if (!sources_.library || !sources_.performance || ownNames_.isEmpty()) {
        finish();
        return;
    }
    // Held only while the candidates are gathered, a few steps at most.
    games_ = sources_.library->games();
    candidates_.reserve(size_t(games_.size()));
    collect();
}

void RepertoireIngestion::collect() {
    QElapsedTimer clock;
    clock.start();
    // Names repeat across a library: each distinct one is lower-cased once.
    const auto isOwn = [this](const QString& name) {
        auto it = ownByName_.constFind(name);
        if (it == ownByName_.cend())
            it = ownByName_.insert(name, ownNames_.contains(name.toLower()));
        return *it;
    };
    while (scanned_ < games_.size() && clock.elapsed() < stepBudgetMs) {
        // The clock is read only between batches. 600 games go as 0–255, 256–511 and 512–599.
        const qsizetype end = std::min(games_.size(), scanned_ + 256);
        for (; scanned_ < end; ++scanned_) {
            const LibraryGame& game = games_.at(scanned_);
            // A study modified at 10:00 skips games matched at 10:00 or later. Those matched
            // earlier or never are taken.
            if (game.lastMatchedAt && *game.lastMatchedAt >= study_.modifiedAt)
                continue;
            // A game without an own name stays a candidate with no copy: it is not matched, only
            // marked. If both names are own, white is used.
            Candidate candidate{game.id(), nullptr, chess::Color::white};
            if (isOwn(game.white)) {
                candidate.game = std::make_unique<LibraryGame>(game);
            } else if (isOwn(game.black)) {
                candidate.game = std::make_unique<LibraryGame>(game);
                candidate.color = chess::Color::black;
            }
            candidates_.push_back(std::move(candidate));
        }
    }
    if (scanned_ < games_.size()) {
        QTimer::singleShot(0, this, &RepertoireIngestion::collect);
        return;
    }
    games_ = {};
    ownByName_.clear();
    if (candidates_.empty()) {
        finish();
        return;
    }
    // Without its own study no game could ever count for it: marking them
    // would hide them from every later run.
    try {
        // A missing loader, a null document and an exception all end the run with nothing marked.
        if (sources_.loadStudy)
            studyDocument_ = sources_.loadStudy(study_);
    } catch (...) {
        studyDocument_.reset();
    }
    if (!studyDocument_) {
        finish();
        return;
    }
    progress_ = progressText(qsizetype(candidates_.size()));
    emit progressChanged();
    QTimer::singleShot(0, this, &RepertoireIngestion::step);
}

void RepertoireIngestion::step() {
    QElapsedTimer clock;
    clock.start();
    const QList<StudyEntry> studies{study_};
    // Hands the matcher the document already loaded, so the study is not parsed again for each
    // game.
    const auto loader = [document = studyDocument_](const StudyEntry&) { return document; };
    const QDateTime now = sources_.now ? sources_.now() : QDateTime::currentDateTimeUtc();
    bool progressed = false;
    // At least one candidate is handled per slice, so a slow game cannot stall the run.
    while (next_ < candidates_.size() && (!progressed || clock.elapsed() < stepBudgetMs)) {
        progressed = true;
        const Candidate& candidate = candidates_[next_++];
        if (candidate.game) {
            for (const RepertoireMatcher::MatchResult& result :
                 RepertoireMatcher::matchGames(*candidate.game, studies, loader, candidate.color)) {
                if (result.studyID != study_.id)
                    continue;
                for (const QString& key : result.hitKeys)
                    sources_.performance->recordHit(key, study_.id);
                for (const QString& key : result.missKeys)
                    sources_.performance->recordMiss(key, study_.id);
            }
        }
        unmarked_.append(candidate.id);
    }
    const bool ingested = next_ >= candidates_.size();
    // Started once, when the last candidate is done. Later polls must not restart it, or the limit
    // would never be reached.
    if (ingested && !markWait_.isValid())
        markWait_.start();
    // A change while the library's save holds its games copies all of them,
    // which alone would hold the loop too long: the marks wait for that save,
    // though not forever (a suspended save stays pending).
    const bool saveHoldsGames = sources_.library->hasPendingChanges() &&
                                !(ingested && markWait_.elapsed() >= sources_.markWaitLimit.count());
    if (!unmarked_.isEmpty() && !saveHoldsGames) {
        sources_.library->setLastMatchedAt(unmarked_, now);
        unmarked_.clear();
    }
    // Three ways on: more candidates take another slice, marks still held back poll for the save,
    // and otherwise the run ends.
    if (!ingested)
        QTimer::singleShot(0, this, &RepertoireIngestion::step);
    else if (!unmarked_.isEmpty())
        QTimer::singleShot(savePollMs, this, &RepertoireIngestion::step);
    else
        finish();
}

void RepertoireIngestion::finish() {
    candidates_.clear();
    studyDocument_.reset();
    // Set before the signals, so a slot that calls join gets a new run instead of this one.
    finished_ = true;
    if (progress_) {
        progress_.reset();
        emit progressChanged();
    }
    emit finished();
    // Deferred because this runs inside the object's own timer call.
    deleteLater();
}

} // namespace corvane
