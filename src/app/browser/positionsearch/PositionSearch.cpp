/*
 * Matches a searched position against the library's games and the studies, and words the outcome
 * for the banner. computePositionSearch asks the studies' index to refresh, gathers one target per
 * game, then passes that index's hits to studyMatches, which joins them to the listed entries and
 * sorts them. The title and hint functions work from counts alone and hold no state.
 */
#include "app/browser/positionsearch/PositionSearch.h"
#include "core/util/CountText.h"

#include "core/gamelibrary/GameLibrary.h"
#include "core/studies/StudiesStore.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace corvane {

QList<StudyMatch> studyMatches(const QList<StudyPositionIndex::StudyHit>& hits,
                               const QList<StudyEntry>& entries) {
    // Points into `entries`, which must stay unchanged until the loop below has copied each
    // matched entry.
    QHash<QUuid, const StudyEntry*> byID;
    for (const StudyEntry& entry : entries)
        byID.insert(entry.id, &entry);
    QList<StudyMatch> matches;
    // A hit whose study is no longer listed looks up a null pointer and is dropped; two hits in
    // one study give two matches.
    for (const StudyPositionIndex::StudyHit& hit : hits)
        if (const StudyEntry* entry = byID.value(hit.studyID))
            matches.append({.entry = *entry, .ply = hit.ply, .path = hit.path});
    QCollator collator{QLocale(QLocale::French)};
    collator.setNumericMode(true);
    // Stable, so matches with equal titles keep the order of the index's hits.
    std::stable_sort(matches.begin(), matches.end(), [&collator](const StudyMatch& a, const StudyMatch& b) {
        return collator.compare(a.entry.title, b.entry.title) < 0;
    });
    return matches;
}

PositionSearchResult computePositionSearch(const PositionQuery& query, GameLibrary& library,
                                           StudiesStore& studies) {
    // Its flags drive the empty state meanwhile; the result follows them through the key.
    studies.positionIndex().refresh(studies.entries());
    PositionSearchResult result{.query = query, .targets = {}, .studies = {}};
    // The first hit of a game wins and later ones are skipped. A hit without a move in `san` is a
    // game that ends at the position, so afterMove is false.
    for (const GameLibrary::PositionHit& hit : library.searchPosition(query.fen))
        if (!result.targets.contains(hit.game.id()))
            result.targets.insert(hit.game.id(),
                                  {.ply = hit.ply, .path = hit.path, .afterMove = !hit.san.isEmpty()});
    result.studies = studyMatches(studies.positionIndex().hits(query.fen), studies.entries());
    return result;
}

QString positionSearchTitle(qsizetype games, qsizetype studies) {
    QString title = countText(games, u"partie", u"parties");
    if (studies > 0)
        title += QStringLiteral(" · ") + countText(studies, u"étude", u"études");
    return title;
}

std::optional<QString> positionSearchHint(qsizetype shown, qsizetype total, qsizetype found) {
    // With 500 shown of 1200 the cut is reported, whatever `found` is; with 150 of 150 shown and
    // 230 found, the general advice comes instead.
    if (shown < total)
        return QStringLiteral(
                   "Position très fréquente — %1 parties affichées sur %2. Affinez avec les filtres.")
            .arg(shown)
            .arg(total);
    if (found >= 200)
        return QStringLiteral("Position très fréquente — affinez avec les filtres pour vous y retrouver.");
    return std::nullopt;
}

QString positionSearchHintLine(qsizetype shown, qsizetype total, qsizetype found) {
    return positionSearchHint(shown, total, found)
        .value_or(QStringLiteral("Transpositions comprises — dans votre bibliothèque et vos études"));
}

} // namespace corvane
