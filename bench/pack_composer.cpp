// Builds the composer's catalogues for 10,000 studies in 200 folders, 2,000
// exercises in 20 lots and 100,000 games in 50 folders (half with an opening,
// names with accents), then filters the games once. Prints the median
// milliseconds of each.
#include "core/packs/composer/PackComposerState.h"

#include "support/BenchFixtures.h"

#include <cstdio>
#include <vector>

using namespace corvane;

namespace {

// Each run works on what the run before it left, and the durations come back in run order. Callers
// take their median, so one slow run, such as a cold first one, does not set the printed figure.
std::vector<double> timed(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
        times.push_back(bench::msOf(work));
    return times;
}

} // namespace

int main() {
    PackComposerInputs inputs;
    std::vector<QUuid> folders;
    // The 270 folders are shared out by index: 0 to 199 for studies, 200 to 219 for exercises, 220
    // to 269 for games. A larger folder count below needs a larger total here, or the index runs
    // past the vector.
    for (int i = 0; i < 270; ++i) {
        folders.push_back(QUuid::createUuid());
        inputs.folderNames.insert(folders.back(), QStringLiteral("Répertoire / Dossier %1").arg(i));
    }
    // Spreads entries in turn over the range that starts at folderBase: exercise 45, with base 200
    // and count 20, gets folder 200 + 45 % 20 = 205.
    const auto entry = [&](int i, int folderBase, int folderCount) {
        return StudyEntry(QUuid::createUuid(), QStringLiteral("Étude %1 — Défense Française").arg(i),
                          QStringLiteral("/tmp/%1.pgn").arg(i), QDateTime(),
                          folders[size_t(folderBase + i % folderCount)], {}, chess::Color::white);
    };
    for (int i = 0; i < 10'000; ++i) {
        inputs.studies.push_back(entry(i, 0, 200));
        // The summary is keyed by the id of the entry just appended, so the push has to come
        // first.
        inputs.studyMetas.insert(inputs.studies.back().id, {20, 3, {"e4", "e6", "d4", "d5"}});
    }
    for (int i = 0; i < 2'000; ++i)
        inputs.exercises.push_back(entry(i, 200, 20));
    inputs.games.reserve(100'000);
    // Since 997 and 991 are both prime, a pair of player names would recur only after 988,027
    // games, so no two games here share one. Days stop at 28 to be valid in February too: game 13
    // is dated 14 February. Odd games carry the opening, which makes 50,000 of them.
    for (int i = 0; i < 100'000; ++i) {
        LibraryGame game(
            QUuid::createUuid(), folders[size_t(220 + i % 50)], {}, QStringLiteral("Joueur %1").arg(i % 997),
            QStringLiteral("Adversaire %1").arg(i % 991), 2000 + i % 500, 1900 + i % 400, std::nullopt,
            i % 3 == 0 ? "1-0" : "1/2-1/2", QDateTime(QDate(2020, 1 + i % 12, 1 + i % 28), QTime(12, 0)),
            i % 2 ? std::optional<QString>("C11") : std::nullopt,
            i % 2 ? std::optional<QString>("Défense Française, variante classique") : std::nullopt,
            i % 2 ? std::optional<QString>("Défense Française") : std::nullopt, std::nullopt,
            QStringLiteral("lichess"), std::nullopt, QString(), QDateTime(), std::nullopt);
        inputs.games.push_back(std::move(game));
    }

    PackComposerState state;
    const auto builds = timed(5, [&] { state.setInputs(inputs); });
    std::printf(
        "catalogues of 10,000 studies, 2,000 exercises and 100,000 games: %.0f ms (median of 5; aim under "
        "300)\n",
        bench::median(builds));

    state.setNature(PackComposerNature::games);
    // Among the games, the word stands only in the opening names of the odd ones.
    state.setSearchText(QStringLiteral("  Française "));
    state.applyQuery();
    size_t shown = 0;
    // The query is applied before the clock starts, so the figure covers visibleItems() alone. The
    // size is kept so that the result of the last pass reaches the printed line.
    const auto filters = timed(20, [&] { shown = state.visibleItems().size(); });
    std::printf("one filtering pass of 100,000 games (%zu kept): %.1f ms (median of 20; aim under 30)\n",
                shown, bench::median(filters));
    return 0;
}
