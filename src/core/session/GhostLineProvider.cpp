/*
 * Gathers the continuations that can be previewed from one position and arranges them in a single
 * indexed list. sourceLines fetches raw lines for a source, taggedLines attaches their origin and
 * expands folders, selectedSourceLines joins the chosen sources with tree and engine, and
 * combinedLines may put a review line in front. Order matters, because treeLineIndex and
 * treeChoiceIndex translate between positions in that list and tree choices. forSession fills the
 * inputs that come from the session, but not the repertoire documents, folder infos, library or
 * book.
 */
#include "core/session/GhostLineProvider.h"

#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/openings/PolyglotBook.h"
#include "core/session/GameSession.h"
#include "core/studies/RepertoireProjection.h"

#include <QFileInfo>

#include <algorithm>

namespace corvane {

namespace {

using Kind = GhostSource::Kind;

// Rank used by sourceOrder to arrange the extras. The return after the switch only serves a value
// outside the enumeration.
int orderRank(Kind kind) {
    switch (kind) {
    case Kind::tree:
        return 0;
    case Kind::engine:
        return 1;
    case Kind::book:
        return 2;
    case Kind::study:
        return 3;
    case Kind::folder:
        return 4;
    case Kind::collection:
        return 5;
    case Kind::review:
        return 6;
    }
    return 7;
}

// The classes of move for which combinedLines adds a review line that nobody selected.
bool isReviewClass(MoveClassification classification) {
    return classification == MoveClassification::inaccuracy ||
           classification == MoveClassification::mistake || classification == MoveClassification::missed ||
           classification == MoveClassification::blunder;
}

GhostLines tagged(const std::vector<EngineLine>& lines, const GhostSource& source) {
    GhostLines out;
    out.reserve(lines.size());
    for (const EngineLine& line : lines)
        out.push_back(GhostLine{line, source});
    return out;
}

// Takes the lines by value so they can be moved out. An absent result adds nothing, which lets
// callers chain sources without testing each one.
void append(GhostLines& to, std::optional<GhostLines> lines) {
    if (lines)
        to.insert(to.end(), std::make_move_iterator(lines->begin()), std::make_move_iterator(lines->end()));
}

bool hasKind(const GhostLines& lines, Kind kind) {
    return std::any_of(lines.begin(), lines.end(),
                       [kind](const GhostLine& l) { return l.source.kind() == kind; });
}

// The primary source, then the extras in source order. Extras of one kind
// are put in zone-key order first, so the result does not follow the set's hashing.
std::vector<GhostSource> sourceList(const GhostSource& primary, const QSet<GhostSource>& extras) {
    std::vector<GhostSource> sorted(extras.begin(), extras.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const GhostSource& a, const GhostSource& b) { return a.zoneKey() < b.zoneKey(); });
    // Must be stable, or the key order from the first sort would be lost within a kind. Two
    // studies and a book come out as the book, rank 2, then the studies, rank 3, by key.
    std::stable_sort(sorted.begin(), sorted.end(), &GhostLineProvider::sourceOrder);
    // Inserted after sorting, so the primary leads whatever its rank.
    sorted.insert(sorted.begin(), primary);
    return sorted;
}

} // namespace

std::optional<std::vector<EngineLine>> GhostLineProvider::sourceLines(const GhostSource& source) const {
    switch (source.kind()) {
    case Kind::study: {
        // As a direct source the open study gives nothing; its continuations already come through
        // treeChoices. taggedLines does not apply this test to folder members.
        if (currentStudyURL && *currentStudyURL == source.url())
            return std::nullopt;
        const auto document = repertoireDocs.value(source.url());
        if (!document)
            return std::nullopt;
        return RepertoireProjection::continuations(*document, QString::fromStdString(position.fen()));
    }
    // A folder's lines need the study each came from, which a plain EngineLine cannot carry, so
    // taggedLines builds them.
    case Kind::folder:
        return std::nullopt;
    case Kind::collection: {
        if (!gameLibrary)
            return std::nullopt;
        const PositionMatches stats = gameLibrary->moveStats(
            QString::fromStdString(position.fen()), source.id(), collectionPlayer, collectionPlayerIsWhite);
        std::vector<RepertoireProjection::CollectionMove> moves;
        // Only the first few become lines: their games are the only ones parsed.
        const qsizetype taken =
            std::min<qsizetype>(stats.moves.size(), RepertoireProjection::collectionMovesTaken);
        for (qsizetype i = 0; i < taken; ++i) {
            const MoveStat& stat = stats.moves[i];
            RepertoireProjection::CollectionMove move{stat.san, 0, {}};
            qsizetype chosen = 0;
            // Looks for a game that has the move on its main line. Flags false, false, true give
            // index 2; if all three are false the loop stops at 3, the size, and the first game is
            // used instead.
            while (chosen < stat.sources.size() && !stat.sources.isMainLineAt(chosen))
                ++chosen;
            if (chosen == stat.sources.size())
                chosen = 0;
            if (!stat.sources.isEmpty()) {
                move.ply = stat.sources.plyAt(chosen);
                // Holds the parse back until the function is called. It captures the library and
                // the game by themselves, not the loop's stat, and the library must still exist
                // when it runs.
                move.document = [library = gameLibrary, game = stat.sources.gameAt(chosen)] {
                    return library->parsedDocument(game);
                };
            }
            moves.push_back(std::move(move));
        }
        return RepertoireProjection::collectionLines(moves);
    }
    case Kind::engine:
        return enrichmentLines;
    case Kind::book:
        if (!book)
            return std::nullopt;
        return RepertoireProjection::bookLines(position, *book);
    case Kind::review:
        // The checks on bestLines and its moves come before front() is used, so an annotation
        // without a playable best line counts as no review.
        if (annotation && !annotation->bestLines.empty() && !annotation->bestLines.front().moves.isEmpty())
            return std::vector<EngineLine>{annotation->bestLines.front()};
        return std::nullopt;
    case Kind::tree:
        return RepertoireProjection::treeLines(treeChoices);
    }
    return std::nullopt;
}

std::optional<GhostLines> GhostLineProvider::taggedLines(const GhostSource& source) const {
    if (source.kind() != Kind::folder) {
        const auto raw = sourceLines(source);
        if (!raw)
            return std::nullopt;
        return tagged(*raw, source);
    }
    const auto info = folderInfos.constFind(source.id());
    if (info == folderInfos.cend())
        return std::nullopt;
    const QString fen = QString::fromStdString(position.fen());
    GhostLines out;
    // The open study is not left out here: as a folder member it has its say.
    for (const FolderSourceInfo::Member& member : info->members) {
        const auto document = repertoireDocs.value(member.url);
        // A member whose document is not in repertoireDocs is passed over, and the other members
        // still contribute.
        if (!document)
            continue;
        if (const auto lines = RepertoireProjection::continuations(*document, fen))
            for (GhostLine& line : tagged(*lines, GhostSource::study(member.url))) {
                // zoneKey() reads the folder first, so lines from several studies share one zone
                // while each keeps its own study as source.
                line.folder = source;
                out.push_back(std::move(line));
            }
    }
    // A folder without any line reports nullopt, the same as an unknown folder, and not an empty
    // list.
    if (out.empty())
        return std::nullopt;
    return out;
}

// Goes through taggedLines and then drops the tags, so it also works for a folder, where
// sourceLines returns nullopt.
std::optional<std::vector<EngineLine>> GhostLineProvider::lines(const GhostSource& source) const {
    const auto all = taggedLines(source);
    if (!all)
        return std::nullopt;
    std::vector<EngineLine> out;
    out.reserve(all->size());
    for (const GhostLine& line : *all)
        out.push_back(line.line);
    return out;
}

bool GhostLineProvider::sourceOrder(const GhostSource& a, const GhostSource& b) {
    return orderRank(a.kind()) < orderRank(b.kind());
}

std::optional<GhostLines> GhostLineProvider::selectedSourceLines(const GhostSource& primary,
                                                                 const QSet<GhostSource>& extras) const {
    const std::vector<GhostSource> sources = sourceList(primary, extras);
    GhostLines out;
    // Tree lines lead whatever was chosen, and the loop skips the tree so that they are not added
    // twice.
    append(out, taggedLines(GhostSource::tree()));
    bool engineChosen = false;
    for (const GhostSource& source : sources) {
        engineChosen = engineChosen || source.kind() == Kind::engine;
        if (source.kind() != Kind::tree)
            append(out, taggedLines(source));
    }
    // The engine closes the list unless it was chosen, in which case it already stands at its own
    // place. A study as primary with a book as extra gives tree, study, book, engine.
    if (!engineChosen)
        append(out, taggedLines(GhostSource::engine()));
    if (out.empty())
        return std::nullopt;
    return out;
}

std::optional<GhostLines> GhostLineProvider::combinedLines(const GhostSource& primary,
                                                           const QSet<GhostSource>& extras) const {
    auto selected = selectedSourceLines(primary, extras);
    GhostLines out = selected ? std::move(*selected) : GhostLines{};
    // The review is added only for a doubtful move, only if it has a best line, and only if no
    // review line is there already. The tests on bestLines also guarantee that review->front()
    // below exists.
    if (annotation && isReviewClass(annotation->classification) && !annotation->bestLines.empty() &&
        !annotation->bestLines.front().moves.isEmpty() && !hasKind(out, Kind::review)) {
        if (const auto review = lines(GhostSource::review()))
            out.insert(out.begin(), GhostLine{review->front(), GhostSource::review()});
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

bool GhostLineProvider::startsWithReview(const GhostSource& primary, const QSet<GhostSource>& extras) const {
    const auto all = combinedLines(primary, extras);
    return all && all->front().source.kind() == Kind::review;
}

std::optional<int> GhostLineProvider::treeLineIndex(int choice, const GhostSource& primary,
                                                    const QSet<GhostSource>& extras) const {
    if (choice < 0)
        return std::nullopt;
    const auto all = combinedLines(primary, extras);
    if (!all)
        return std::nullopt;
    // Counts tree lines only. In review, tree, tree, engine, choice 1 passes index 1 with seen at
    // 0 and is found at index 2.
    int seen = 0;
    for (int i = 0; i < static_cast<int>(all->size()); ++i) {
        if ((*all)[i].source.kind() != Kind::tree)
            continue;
        if (seen == choice)
            return i;
        ++seen;
    }
    return std::nullopt;
}

std::optional<int> GhostLineProvider::treeChoiceIndex(int lineIndex, const GhostLines& lines) {
    if (lineIndex < 0 || lineIndex >= static_cast<int>(lines.size()) ||
        lines[lineIndex].source.kind() != Kind::tree)
        return std::nullopt;
    // The reverse of treeLineIndex, provided lines is the same combined list: in review, tree,
    // tree, engine, index 2 has one tree line before it and gives choice 1.
    return static_cast<int>(std::count_if(lines.begin(), lines.begin() + lineIndex,
                                          [](const GhostLine& l) { return l.source.kind() == Kind::tree; }));
}

QString GhostLineProvider::zoneTitle(const GhostSource& source, bool compact,
                                     const QList<StudyEntry>& studies) const {
    const auto titled = [compact](const QString& header, const QString& shortForm, const QString& name) {
        return (compact ? shortForm : header) + name;
    };
    switch (source.kind()) {
    case Kind::engine:
        return compact ? QStringLiteral("Moteur") : QStringLiteral("MOTEUR");
    case Kind::book:
        return compact ? QStringLiteral("Livre") : QStringLiteral("LIVRE THÉORIQUE");
    case Kind::review:
        return compact ? QStringLiteral("Revue") : QStringLiteral("REVUE");
    case Kind::tree:
        return compact ? QStringLiteral("Suite") : QStringLiteral("SUITES DE L'ÉTUDE");
    case Kind::study: {
        const auto entry = std::find_if(studies.begin(), studies.end(), [&source](const StudyEntry& e) {
            // Entries hold a local path and sources a URL, so the path is converted before
            // comparing.
            return QUrl::fromLocalFile(e.fileURL) == source.url();
        });
        // A study not in the list is named after its file. Only the last suffix is dropped, so
        // a.b.pgn gives a.b.
        const QString title =
            entry != studies.end() ? entry->title : QFileInfo(source.url().path()).completeBaseName();
        return titled(QStringLiteral("ÉTUDE · "), QStringLiteral("Étude · "), title);
    }
    case Kind::folder: {
        const auto info = folderInfos.constFind(source.id());
        // A folder without info still gets a generic name, so the title is not left blank after
        // its prefix.
        const QString name = info != folderInfos.cend() ? info->name : QStringLiteral("Dossier");
        return titled(QStringLiteral("DOSSIER · "), QStringLiteral("Dossier · "), name);
    }
    case Kind::collection: {
        const auto folder = gameLibrary ? gameLibrary->folderWithID(source.id()) : std::nullopt;
        const QString name = folder ? folder->name : QStringLiteral("Collection");
        return titled(QStringLiteral("COLLECTION · "), QStringLiteral("Collection · "), name);
    }
    }
    return {};
}

std::optional<GhostInspectorInfo> GhostLineProvider::inspectorInfo(const GhostSource& primary,
                                                                   const QSet<GhostSource>& extras,
                                                                   int lineIndex, int stepIndex,
                                                                   const QList<StudyEntry>& studies) const {
    const int reviewOffset = startsWithReview(primary, extras) ? 1 : 0;
    const int active = lineIndex - reviewOffset;
    const auto selected = selectedSourceLines(primary, extras);
    if (!selected)
        return std::nullopt;
    GhostInspectorInfo info;
    std::vector<GhostSource> distinct;
    for (int i = 0; i < static_cast<int>(selected->size()); ++i) {
        const GhostLine& line = (*selected)[i];
        // Skipped lines still advance i, so i is not the row number: in tree, tree, book, engine
        // the book has i at 2 but becomes row 0.
        if (line.source.kind() == Kind::tree || line.source.kind() == Kind::engine)
            continue;
        if (i == active)
            info.activeLineIndex = static_cast<int>(info.lines.size());
        info.lines.push_back(TaggedGhostLine{line.line, std::nullopt, std::nullopt, line.source,
                                             i + reviewOffset, line.folder});
        // Compares the line's own source and not its zone, so two studies of one folder count as
        // two.
        if (std::find(distinct.begin(), distinct.end(), line.source) == distinct.end())
            distinct.push_back(line.source);
    }
    if (info.lines.empty())
        return std::nullopt;
    // A folder as primary shows badges even with a single study, because the label then names the
    // folder and only the badge names the study.
    const bool badges = primary.kind() == Kind::folder || distinct.size() > 1;
    if (primary.kind() == Kind::folder)
        info.sourceLabel = zoneTitle(primary, false, studies);
    else if (distinct.size() == 1)
        info.sourceLabel = zoneTitle(distinct.front(), false, studies);
    else
        info.sourceLabel =
            QStringLiteral("MULTI-SOURCE · ") + QString::number(distinct.size()) + QStringLiteral(" actives");
    if (badges) {
        for (TaggedGhostLine& row : info.lines) {
            row.badge = zoneTitle(row.source, true, studies);
            row.badgeIcon = row.source.symbolName();
        }
    }
    // Passed on even when activeLineIndex is -1, so readers must check the line index first.
    info.activeStepIndex = stepIndex;
    return info;
}

// The current node is dereferenced without a test, so the document must have one.
GhostLineProvider GhostLineProvider::forSession(const GameSession& session) {
    const GameDocument& document = session.document();
    const GameViewModel& vm = session.gameVM();
    const MoveNode::Ptr& current = document.currentNode();
    GhostLineProvider provider;
    provider.position = document.currentPosition();
    provider.enrichmentLines = session.analysisVM().enrichmentLines();
    // The root has no move leading to it, so there is no annotation to look up.
    if (!current->isRoot())
        provider.annotation = session.analysisVM().annotation(*current);
    // Preview variations, such as those exploreGhostLine adds, are left out, so exploring a line
    // does not create a new tree choice.
    for (const MoveNode::Ptr& child : current->children())
        if (!child->isEphemeral())
            provider.treeChoices.push_back(child);
    provider.collectionPlayer = vm.ghostCollectionPlayer();
    // The chosen player is taken to have the side at the bottom of the board, so flipping the
    // board asks for the games with the other colour.
    provider.collectionPlayerIsWhite = !vm.isBoardFlipped();
    provider.currentStudyURL = document.fileURL();
    return provider;
}

} // namespace corvane
