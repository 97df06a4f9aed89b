#include "app/studies/RepertoireIngestion.h"

#include "app/state/AppState.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/studies/RepertoirePerformance.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

namespace corvane {

namespace {

// Long enough to cover a few matched games, short enough for a smooth window.
constexpr qint64 stepBudgetMs = 8;

} // namespace

RepertoireIngestion* RepertoireIngestion::join(QObject& owner, const StudyEntry& study, Sources sources) {
    for (RepertoireIngestion* running : owner.findChildren<RepertoireIngestion*>(Qt::FindDirectChildrenOnly))
        if (!running->finished_ && running->study_.id == study.id)
            return running;
    return new RepertoireIngestion(study, std::move(sources), &owner);
}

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
    QTimer::singleShot(0, this, &RepertoireIngestion::begin);
}

void RepertoireIngestion::begin() {
    const QSet<QString> names = sources_.ownNames ? sources_.ownNames() : QSet<QString>();
    if (!sources_.library || !sources_.performance || names.isEmpty()) {
        finish();
        return;
    }
    // Names repeat across a library: each distinct one is lower-cased once.
    QHash<QString, bool> own;
    const auto isOwn = [&](const QString& name) {
        auto it = own.constFind(name);
        if (it == own.cend())
            it = own.insert(name, names.contains(name.toLower()));
        return *it;
    };
    for (const LibraryGame& game : sources_.library->games()) {
        if (game.lastMatchedAt && *game.lastMatchedAt >= study_.modifiedAt)
            continue;
        Candidate candidate{game.id(), std::nullopt, chess::Color::white};
        if (isOwn(game.white)) {
            candidate.game = game;
        } else if (isOwn(game.black)) {
            candidate.game = game;
            candidate.color = chess::Color::black;
        }
        candidates_.push_back(std::move(candidate));
    }
    if (candidates_.empty()) {
        finish();
        return;
    }
    // Without its own study no game could ever count for it: marking them
    // would hide them from every later run.
    try {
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
    const auto loader = [document = studyDocument_](const StudyEntry&) { return document; };
    const QDateTime now = sources_.now ? sources_.now() : QDateTime::currentDateTimeUtc();
    QList<QUuid> marked;
    while (next_ < candidates_.size() && (marked.isEmpty() || clock.elapsed() < stepBudgetMs)) {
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
        marked.append(candidate.id);
    }
    for (const QUuid& id : marked)
        sources_.library->setLastMatchedAt(id, now);
    if (next_ < candidates_.size())
        QTimer::singleShot(0, this, &RepertoireIngestion::step);
    else
        finish();
}

void RepertoireIngestion::finish() {
    candidates_.clear();
    studyDocument_.reset();
    finished_ = true;
    if (progress_) {
        progress_.reset();
        emit progressChanged();
    }
    emit finished();
    deleteLater();
}

} // namespace corvane
