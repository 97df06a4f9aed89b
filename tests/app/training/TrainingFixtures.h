#pragma once

#include "chess/Square.h"
#include "concurrency/Channel.h"
#include "core/engine/EngineJob.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/TrainingController.h"

#include <functional>
#include <memory>
#include <vector>

namespace corvane::test {

inline chess::Square sq(const char* name) {
    return *chess::parseSquare(name);
}

// A study read from its movetext, from the standard start or from `fen`.
inline std::shared_ptr<GameDocument> trainingStudy(const QString& moves, const QString& fen = {},
                                                   const QString& event = QStringLiteral("Étude")) {
    QString pgn = QStringLiteral("[Event \"%1\"]\n[Type \"Study\"]\n").arg(event);
    if (!fen.isEmpty())
        pgn += QStringLiteral("[SetUp \"1\"]\n[FEN \"%1\"]\n").arg(fen);
    return PGNDocumentImporter::parse(pgn + QStringLiteral("\n") + moves + QStringLiteral("\n"));
}

// The controller's waits, run when the test says so, and an engine that
// records its jobs and answers each at once with `answer` (nothing by default).
struct TrainingClock {
    std::shared_ptr<std::vector<std::function<void()>>> pending =
        std::make_shared<std::vector<std::function<void()>>>();
    std::shared_ptr<std::vector<EngineJob>> jobs = std::make_shared<std::vector<EngineJob>>();
    std::shared_ptr<std::vector<EngineLine>> answer = std::make_shared<std::vector<EngineLine>>();

    TrainingController::Services services() const {
        TrainingController::Services services;
        services.schedule = [pending = pending](std::chrono::milliseconds, std::function<void()> step) {
            pending->push_back(std::move(step));
        };
        services.submitEngineJob = [jobs = jobs, answer = answer](EngineJob job) {
            auto [sender, receiver] = Channel<EngineJobUpdate>::make();
            if (!answer->empty())
                sender.send({job.id, 12, *answer, false});
            jobs->push_back(std::move(job));
            return std::move(receiver);
        };
        return services;
    }
    // Runs what is due, and what that schedules, until nothing waits.
    void runPending() const {
        while (!pending->empty()) {
            auto steps = std::move(*pending);
            pending->clear();
            for (auto& step : steps)
                step();
        }
    }
};

inline TrainingController::Setup setupFor(std::shared_ptr<GameDocument> document) {
    TrainingController::Setup setup;
    setup.document = std::move(document);
    setup.mode = TrainingMode::inOrder;
    return setup;
}

// Each document a study of a folder drill, trained from White.
inline TrainingController::Setup folderSetupFor(const std::vector<std::shared_ptr<GameDocument>>& documents,
                                                bool exercises = false) {
    TrainingController::Setup setup = setupFor(documents.front());
    std::vector<TrainingController::TrainingSource> sources;
    for (const auto& document : documents) {
        TrainingController::TrainingSource source;
        source.document = document;
        source.studyID = QUuid::createUuid();
        sources.push_back(source);
    }
    setup.sources = std::move(sources);
    setup.isExerciseSession = exercises;
    return setup;
}

} // namespace corvane::test
