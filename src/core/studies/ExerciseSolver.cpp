/*
 * Solves one exercise by chaining asynchronous steps: solve parses the file, bestLines runs the
 * search, writeSolution edits the parsed document and the store saves it. The callbacks own what
 * they need after solve has returned, except the store, which is only watched, and the
 * coordinator, which is borrowed. Each path through solve ends in one call of `done`.
 */
#include "core/studies/ExerciseSolver.h"

#include "core/gameanalysis/AnalysisCoordinating.h"
#include "core/model/GameDocument.h"
#include "core/studies/ExerciseSolution.h"
#include "core/studies/StudiesStore.h"

#include <QPointer>

#include <exception>
#include <memory>

namespace corvane::ExerciseSolver {

namespace {

const QString themeTag = QStringLiteral("Theme");
const QString uniquenessTag = QStringLiteral("Uniqueness");

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

} // namespace

void bestLines(const chess::Position& position, AnalysisCoordinating& coordinator,
               std::function<void(std::vector<EngineLine>)> done) {
    struct Cells {
        std::vector<EngineLine> latest;
        bool answered = false;
    };
    // Shared by both callbacks, which outlive this call. Each update replaces the previous lines,
    // so the last one is what gets handed over.
    auto cells = std::make_shared<Cells>();
    coordinator.startLiveAnalysis(
        position, lineCount, searchDepth, std::nullopt,
        [cells](const std::vector<EngineLine>& lines, int) { cells->latest = lines; },
        [cells, done = std::move(done)](bool) {
            // The caller is answered once, whatever the coordinator does.
            if (cells->answered)
                return;
            // Set before the call, so that a second end signal raised from within `done` is
            // ignored as well.
            cells->answered = true;
            done(std::move(cells->latest));
        });
}

// The moves are played before the tags are touched, so an early return leaves no label or margin
// behind.
bool writeSolution(GameDocument& document, const std::vector<EngineLine>& lines) {
    const QStringList moves = ExerciseSolution::solutionMoves(lines);
    if (moves.isEmpty())
        return false;
    // Stops at the first move that cannot be read or played; what came before stays.
    if (!document.addMoves(moves, document.root()))
        return false;
    const std::optional<QString> label = ExerciseSolution::mateLabel(lines);
    const int margin = ExerciseSolution::margin(lines);
    document.mutateTags([&](GameTags& tags) {
        // A theme the user wrote wins, even one of spaces.
        if (label && tags.other.value(themeTag).isEmpty())
            tags.other.insert(themeTag, *label);
        // Unlike the theme, the margin is overwritten each time, as it belongs to the lines just
        // played.
        tags.other.insert(uniquenessTag, QString::number(margin));
    });
    document.markChanged(true, true);
    document.setStudy(true);
    return true;
}

void solve(const StudyEntry& entry, StudiesStore& store, AnalysisCoordinating& coordinator, Done done,
           std::stop_token stop) {
    std::shared_ptr<GameDocument> document;
    try {
        document = store.parseStudyFile(entry);
    } catch (const std::exception& error) {
        done(Outcome::failed, errorText(error));
        return;
    }
    // A single move under the root counts as solved, whoever entered it. Here `done` runs before
    // solve returns, so callers must be ready for that.
    if (!document->root()->children().empty()) {
        done(Outcome::solved, {});
        return;
    }
    const chess::Position start = document->root()->position();
    // The callback shares ownership of the document, keeping it alive during the search. The store
    // is held through a QPointer, which turns null if the store is destroyed meanwhile; the
    // exercise then fails with an empty text.
    bestLines(start, coordinator,
              [store = QPointer(&store), document, done = std::move(done),
               stop = std::move(stop)](std::vector<EngineLine> lines) {
                  // The lines of a search cut short are no solution.
                  if (stop.stop_requested()) {
                      // Tested first because bestLines ignores the end flag and hands over
                      // whatever lines it had, even from an interrupted search.
                      done(Outcome::stopped, {});
                      return;
                  }
                  if (!store) {
                      done(Outcome::failed, {});
                      return;
                  }
                  if (!writeSolution(*document, lines)) {
                      done(Outcome::notFound, {});
                      return;
                  }
                  try {
                      store->save(*document, true);
                  } catch (const std::exception& error) {
                      done(Outcome::failed, errorText(error));
                      return;
                  }
                  done(Outcome::solved, {});
              });
}

} // namespace corvane::ExerciseSolver
