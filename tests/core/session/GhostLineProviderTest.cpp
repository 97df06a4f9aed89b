/*
 * Checks how suggested lines from the game tree, the engine, studies, folders, a mistake review
 * and a library collection are merged into one ordered list. The Provider fixture fills the
 * provider's public fields by hand, and shape() reduces a result to short strings so that a whole
 * order fits in one comparison. Other tests map positions in the merged list to tree choices and
 * back, and build the inspector section with its labels and badges. The last two tests work from a
 * library on disk and from a game session instead of the fixture.
 */
#include "core/session/GhostLineProvider.h"

#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/session/GameKeyCommands.h"
#include "core/session/GameSession.h"

#include "core/util/JsonCoding.h"
#include "support/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Kind = GhostSource::Kind;

// Plays space-separated SAN moves from the given node; empty parts are skipped, so a doubled space
// does not become a move.
MoveNode::Ptr line(GameDocument& doc, const MoveNode::Ptr& start, const QString& sans) {
    return doc.addMoves(sans.split(u' ', Qt::SkipEmptyParts), start);
}

EngineLine engineLine(QStringList moves, double cp) {
    return EngineLine{std::move(moves), cp, std::nullopt};
}

// "tree:e4" … : each line's source kind and first move, to compare orders at a glance.
QStringList shape(const std::optional<GhostLines>& lines) {
    QStringList out;
    // No result and an empty list both come out as an empty QStringList, so a test that cares
    // about the difference must compare with std::nullopt itself.
    if (!lines)
        return out;
    for (const GhostLine& l : *lines) {
        QString name = l.source.zoneKey();
        // A study's zone key holds the whole path; keeping the base name turns /studies/A.pgn into
        // "study:A".
        if (l.source.kind() == Kind::study)
            name = QStringLiteral("study:") + QFileInfo(l.source.url().path()).baseName();
        // value(0) gives an empty string for a line without moves, where plain indexing would be
        // out of range.
        out.append(name + u':' + l.line.moves.value(0));
    }
    return out;
}

// Each string is played from the root, so lines may share their first move: "Nf3 d5 g3" and "Nf3
// Nf6" later come out as two study lines that both begin with Nf3.
std::shared_ptr<GameDocument> studyOf(std::initializer_list<const char*> lines) {
    auto doc = std::make_shared<GameDocument>(chess::Position::standard(), GameTags());
    for (const char* sans : lines)
        line(*doc, doc->root(), QString::fromLatin1(sans));
    return doc;
}

// The start position of a game 1.e4 (1.d4), the engine's two lines, and
// studies A (e4 / c4), C (the open file: Nf3) and D (g3); B is never loaded.
class Provider : public ::testing::Test {
  protected:
    // Declared before the provider, so it is destroyed after the provider that was given its
    // root's children.
    GameDocument game{chess::Position::standard(), GameTags()};
    QUrl a = QUrl::fromLocalFile(QStringLiteral("/studies/A.pgn"));
    QUrl b = QUrl::fromLocalFile(QStringLiteral("/studies/B.pgn"));
    QUrl c = QUrl::fromLocalFile(QStringLiteral("/studies/C.pgn"));
    QUrl d = QUrl::fromLocalFile(QStringLiteral("/studies/D.pgn"));
    QUuid folderID = QUuid::createUuid();
    GhostLineProvider provider;

    void SetUp() override {
        line(game, game.root(), "e4 e5");
        line(game, game.root(), "d4");
        // Must follow the two line() calls above; the order of adding, e4 then d4, is the order
        // the tests expect from the tree.
        provider.treeChoices = game.root()->children();
        provider.enrichmentLines =
            std::vector<EngineLine>{engineLine({"e4", "e5"}, 30), engineLine({"d4"}, 20)};
        // B has no document here although the folder below lists it, so the folder has one entry
        // that cannot give lines.
        provider.repertoireDocs = {{a, studyOf({"e4 e5 Nf3", "c4 e5"})},
                                   {c, studyOf({"Nf3 d5 g3", "Nf3 Nf6"})},
                                   {d, studyOf({"g3 d5", "g3 g6"})}};
        provider.folderInfos.insert(
            folderID, {QStringLiteral("Mes ouvertures"),
                       {{a, QStringLiteral("A")}, {b, QStringLiteral("B")}, {c, QStringLiteral("C")}}});
        provider.currentStudyURL = c;
    }
    // Replaces the whole annotation, so a second call in the same test drops the earlier best
    // lines and classification.
    void blunder(std::vector<EngineLine> best) {
        MoveAnnotation annotation;
        annotation.classification = MoveClassification::blunder;
        annotation.bestLines = std::move(best);
        provider.annotation = annotation;
    }
};

TEST_F(Provider, NothingToShowIsNone) {
    GhostLineProvider empty;
    EXPECT_EQ(empty.combinedLines(GhostSource::engine(), {}), std::nullopt);
    // Study A has no document in this provider. Whether the book answers is not fixed by the test,
    // so the two calls are compared with each other instead of with a constant.
    EXPECT_EQ(empty.combinedLines(GhostSource::study(a), {GhostSource::book()}).has_value(),
              empty.sourceLines(GhostSource::book()).has_value()); // only a book could speak
    // An engine that answered with no lines at all counts like one that has not answered: the
    // result is std::nullopt, not an empty list.
    empty.enrichmentLines = std::vector<EngineLine>{};
    EXPECT_EQ(empty.combinedLines(GhostSource::folder(folderID), {}), std::nullopt);
    EXPECT_FALSE(empty.startsWithReview(GhostSource::engine(), {}));
}

TEST_F(Provider, SourcesComeInTheirFixedOrder) {
    const QStringList tree = {"tree:e4", "tree:d4"};
    const QStringList engine = {"engine:e4", "engine:d4"};
    const QStringList studyA = {"study:A:e4", "study:A:c4"};
    const QStringList studyD = {"study:D:g3", "study:D:g3"};
    struct Case {
        const char* name;
        GhostSource primary;
        QSet<GhostSource> extras;
        QStringList expected;
    };
    // Each row has at most one extra, so no expectation leans on the iteration order of QSet. For
    // example, primary D with extra A gives eight lines: two from the tree, two from D, two from
    // A, then the engine's two, which come last because the engine was not chosen.
    const std::vector<Case> cases = {
        {"tree first, engine last when not chosen", GhostSource::study(a), {}, tree + studyA + engine},
        {"tree chosen: once", GhostSource::tree(), {GhostSource::study(a)}, tree + studyA + engine},
        {"engine chosen: in its place",
         GhostSource::engine(),
         {GhostSource::study(d)},
         tree + engine + studyD},
        {"extras after the primary",
         GhostSource::study(d),
         {GhostSource::study(a)},
         tree + studyD + studyA + engine},
        {"the open study gives nothing", GhostSource::study(c), {}, tree + engine},
        {"a folder holding it does, skipping B",
         GhostSource::folder(folderID),
         {},
         tree + studyA + QStringList{"study:C:Nf3", "study:C:Nf3"} + engine},
        {"a folder without info", GhostSource::folder(QUuid::createUuid()), {}, tree + engine},
    };
    for (const Case& c : cases) {
        // The rows share one assertion, so the name is what tells a failing row from the others.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shape(provider.combinedLines(c.primary, c.extras)), c.expected);
    }
    // The folder's study lines carry the whole continuation.
    const auto folderLines = provider.taggedLines(GhostSource::folder(folderID));
    // Stops the test here if there is no result; the accesses below dereference the optional.
    ASSERT_TRUE(folderLines);
    // Study A supplies indices 0 and 1, so index 2 is the first line of C.
    EXPECT_EQ(folderLines->at(2).line.moves, QStringList({"Nf3", "d5", "g3"}));
    // Lines obtained through a folder are tagged with their own study, not with the folder.
    EXPECT_EQ(folderLines->back().source, GhostSource::study(c));
    EXPECT_FALSE(folderLines->back().line.evalCentipawns);

    // Acts as a "comes before" test: tree before engine, and folder before collection even when
    // both carry the same id.
    EXPECT_TRUE(GhostLineProvider::sourceOrder(GhostSource::tree(), GhostSource::engine()));
    EXPECT_TRUE(
        GhostLineProvider::sourceOrder(GhostSource::folder(folderID), GhostSource::collection(folderID)));
    // Two studies are not ranked by path: comparing A with B alphabetically would have given true.
    EXPECT_FALSE(GhostLineProvider::sourceOrder(GhostSource::study(a), GhostSource::study(b)));
}

TEST_F(Provider, AMistakePutsTheBestLineFirstOnce) {
    // Two best lines are given, but only the first one, c5, shows up in the lists below.
    blunder({engineLine({"c5", "Nf3"}, 40), engineLine({"e6"}, 10)});
    EXPECT_EQ(shape(provider.combinedLines(GhostSource::engine(), {})),
              QStringList({"review:c5", "tree:e4", "tree:d4", "engine:e4", "engine:d4"}));
    EXPECT_TRUE(provider.startsWithReview(GhostSource::engine(), {}));
    // Chosen as a source, the review line stays in its place.
    EXPECT_EQ(shape(provider.combinedLines(GhostSource::review(), {})),
              QStringList({"tree:e4", "tree:d4", "review:c5", "engine:e4", "engine:d4"}));
    // The review line is still present, but two tree lines precede it, so the list does not start
    // with it.
    EXPECT_FALSE(provider.startsWithReview(GhostSource::review(), {}));

    // The list is review c5, tree e4, tree d4, engine e4, engine d4. Index 2 is therefore tree
    // choice 1, index 3 belongs to the engine, and index 5 is past the end.
    const auto lines = *provider.combinedLines(GhostSource::engine(), {});
    EXPECT_EQ(GhostLineProvider::treeChoiceIndex(0, lines), std::nullopt); // the review line
    EXPECT_EQ(GhostLineProvider::treeChoiceIndex(2, lines), 1);
    EXPECT_EQ(GhostLineProvider::treeChoiceIndex(3, lines), std::nullopt);
    EXPECT_EQ(GhostLineProvider::treeChoiceIndex(5, lines), std::nullopt);
    // The reverse mapping: choice 1 sits at list index 2 because the review line shifts the tree
    // by one. With two choices, 2 and -1 are out of range and give nothing.
    EXPECT_EQ(provider.treeLineIndex(1, GhostSource::engine(), {}), 2);
    EXPECT_EQ(provider.treeLineIndex(2, GhostSource::engine(), {}), std::nullopt);
    EXPECT_EQ(provider.treeLineIndex(-1, GhostSource::engine(), {}), std::nullopt);

    // A good move, or a best line without moves, adds nothing.
    provider.annotation->classification = MoveClassification::good;
    EXPECT_EQ(provider.combinedLines(GhostSource::engine(), {})->front().source, GhostSource::tree());
    blunder({engineLine({}, 40)});
    EXPECT_EQ(provider.combinedLines(GhostSource::engine(), {})->front().source, GhostSource::tree());
    EXPECT_EQ(provider.sourceLines(GhostSource::review()), std::nullopt);
}

TEST_F(Provider, InspectorSectionNamesItsSources) {
    // Ties a title to A's path. D and C are not in this list, so their badges further down need
    // another name.
    const QList<StudyEntry> studies = {StudyEntry(QUuid::createUuid(), QStringLiteral("Italienne"), a.path(),
                                                  {}, std::nullopt, {}, std::nullopt)};
    // With the engine or the tree as primary and no extras there is no section at all, even though
    // both have lines.
    EXPECT_EQ(provider.inspectorInfo(GhostSource::engine(), {}, 0, -1, studies), std::nullopt);
    EXPECT_EQ(provider.inspectorInfo(GhostSource::tree(), {}, 0, -1, studies), std::nullopt);

    blunder({engineLine({"c5"}, 40)});
    // Combined: review, tree ×2, study A ×2, engine ×2; line 4 is A's second.
    auto one = provider.inspectorInfo(GhostSource::study(a), {}, 4, 3, studies);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->sourceLabel, QStringLiteral("ÉTUDE · Italienne"));
    ASSERT_EQ(one->lines.size(), 2u);
    EXPECT_EQ(one->lines[0].unifiedIndex, 3);
    EXPECT_EQ(one->lines[1].unifiedIndex, 4);
    // The active line is counted within the section: list index 4 minus the section's first index
    // 3 gives 1.
    EXPECT_EQ(one->activeLineIndex, 1);
    EXPECT_EQ(one->activeStepIndex, 3);
    // With a single study the heading already names the source, so the rows carry no badge.
    EXPECT_FALSE(one->lines[0].badge || one->lines[0].badgeIcon);
    // List index 1 is a tree line, outside this section, hence no active row.
    EXPECT_EQ(provider.inspectorInfo(GhostSource::study(a), {}, 1, -1, studies)->activeLineIndex, -1);

    const auto two = provider.inspectorInfo(GhostSource::study(a), {GhostSource::study(d)}, 0, -1, studies);
    ASSERT_TRUE(two);
    // Counts the primary and the extra, A and D; the tree, engine and review lines that are also
    // in the combined list do not add to it.
    EXPECT_EQ(two->sourceLabel, QStringLiteral("MULTI-SOURCE · 2 actives"));
    EXPECT_EQ(two->lines.front().badge, QStringLiteral("Étude · Italienne"));
    EXPECT_EQ(two->lines.back().badge, QStringLiteral("Étude · D")); // not listed: the file's name
    EXPECT_EQ(two->lines.back().badgeIcon, QStringLiteral("book"));

    // One folder is one source, so the heading names it, yet its rows are badged because they come
    // from different studies.
    const auto folder = provider.inspectorInfo(GhostSource::folder(folderID), {}, 0, -1, studies);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->sourceLabel, QStringLiteral("DOSSIER · Mes ouvertures"));
    EXPECT_EQ(folder->lines.back().badge, QStringLiteral("Étude · C"));

    struct Title {
        GhostSource source;
        bool compact;
        QString text;
    };
    // The full form is in capitals, the compact one is not. An unknown folder falls back to a
    // generic word, and so does the collection: it reuses the id of a known folder but does not
    // pick up that folder's name.
    const std::vector<Title> titles = {
        {GhostSource::engine(), false, "MOTEUR"},
        {GhostSource::book(), false, "LIVRE THÉORIQUE"},
        {GhostSource::book(), true, "Livre"},
        {GhostSource::review(), true, "Revue"},
        {GhostSource::tree(), false, "SUITES DE L'ÉTUDE"},
        {GhostSource::tree(), true, "Suite"},
        {GhostSource::folder(QUuid::createUuid()), false, "DOSSIER · Dossier"},
        {GhostSource::collection(folderID), true, "Collection · Collection"},
    };
    for (const Title& t : titles)
        EXPECT_EQ(provider.zoneTitle(t.source, t.compact, studies), t.text);
}

// The key is the badge, a bar, then the moves joined by spaces; without a badge it starts with the
// bar, so the same moves with and without a badge stay distinct.
TEST(TaggedGhostLineKey, BadgeThenBarThenMoves) {
    const auto tagged = [](std::optional<QString> badge, QStringList moves) {
        return TaggedGhostLine{engineLine(std::move(moves), 0), std::move(badge), std::nullopt,
                               GhostSource::engine(), 0};
    };
    EXPECT_EQ(tagged(std::nullopt, {"e4", "e5"}).listKey(), "|e4 e5");
    EXPECT_EQ(tagged(QStringLiteral("Livre"), {}).listKey(), "Livre|");
    // Another source or index is the same row for the list.
    TaggedGhostLine other = tagged(std::nullopt, {"e4", "e5"});
    other.source = GhostSource::book();
    other.unifiedIndex = 3;
    EXPECT_EQ(other.listKey(), tagged(std::nullopt, {"e4", "e5"}).listKey());
    EXPECT_NE(tagged(QStringLiteral("Livre"), {"e4"}).listKey(), tagged(std::nullopt, {"e4"}).listKey());
}

TEST(ProviderCollection, LinesOfALibraryFolderFollowThePlayer) {
    test::ScopedSettings scoped;
    // Declared before the library, so the directory outlives the library that works in it.
    test::TempDir dir;
    GameLibrary library(dir.filePath(QStringLiteral("Library")));
    library.load();
    const GameFolder folder = library.createFolder(QStringLiteral("Parties de club"));
    // Builds a game whose PGN and player fields agree; Zoé has Black in each, which leaves White
    // as the only side that varies.
    const auto game = [&folder](const QString& white, const QString& moves) {
        const QString pgn =
            QStringLiteral("[White \"%1\"]\n[Black \"Zoé\"]\n[Result \"*\"]\n\n%2 *\n").arg(white, moves);
        return LibraryGame(QUuid::createUuid(), folder.id(), {}, white, QStringLiteral("Zoé"), std::nullopt,
                           std::nullopt, std::nullopt, QStringLiteral("*"), std::nullopt, std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, pgn,
                           QDateTime::currentDateTimeUtc(), std::nullopt);
    };
    ASSERT_EQ(library.addGames({game("Alix", "1. e4 e5 2. Nf3 Nc6"), game("Bruno", "1. d4 d5")}).size(), 2);
    // Comes after the games are added and before the provider is asked for collection lines.
    library.ensurePositionIndexNow();

    GhostLineProvider provider;
    // A plain pointer without ownership; the library is declared earlier and so outlives the
    // provider.
    provider.gameLibrary = &library;
    const GhostSource collection = GhostSource::collection(folder.id());
    // The folder's id is new on each run, so the expected strings are built from the key instead
    // of written out.
    const QString zone = collection.zoneKey();
    // Equal counts: by SAN.
    EXPECT_EQ(shape(provider.combinedLines(collection, {})), QStringList({zone + ":d4", zone + ":e4"}));
    // The name is matched without regard to case: "alix" finds the games of "Alix" and leaves out
    // Bruno's d4.
    provider.collectionPlayer = QStringLiteral("alix");
    const auto alix = provider.lines(collection);
    ASSERT_TRUE(alix);
    ASSERT_EQ(alix->size(), 1u);
    EXPECT_EQ(alix->front().moves, QStringList({"e4", "e5", "Nf3", "Nc6"}));
    provider.collectionPlayerIsWhite = false; // Alix never had Black
    EXPECT_EQ(provider.combinedLines(collection, {}), std::nullopt);
    EXPECT_EQ(provider.zoneTitle(collection, false, {}), QStringLiteral("COLLECTION · Parties de club"));
    library.flush();
}

TEST(ProviderSession, TheSessionAloneGivesTreeAndEngineLines) {
    test::ScopedSettings scoped;
    // The session owns the document, so the reference below is valid only as long as the session
    // lives.
    GameSession session{std::make_unique<GameDocument>(chess::Position::standard(), GameTags())};
    GameDocument& doc = session.document();
    line(doc, doc.root(), "e4 e5");
    line(doc, doc.root(), "c4");
    // The choices are those at the current node; from the root they are e4 and c4.
    doc.goToStart();
    doc.setFileURL(QUrl::fromLocalFile(QStringLiteral("/studies/Own.pgn")));
    // A flipped board means looking from Black's side, which is what turns collectionPlayerIsWhite
    // to false below.
    session.gameVM().setBoardFlipped(true);
    const GhostLineProvider provider = GhostLineProvider::forSession(session);
    EXPECT_EQ(provider.treeChoices.size(), 2u);
    EXPECT_FALSE(provider.collectionPlayerIsWhite);
    EXPECT_EQ(provider.currentStudyURL, doc.fileURL());
    EXPECT_FALSE(provider.annotation); // the root has no move

    GameKeyCommands keys{session};
    const GhostLines lines = keys.lines();
    // No engine lines exist in this session, so the two tree lines are the whole list.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].line.moves, QStringList({"e4", "e5"}));
    EXPECT_EQ(lines[1].source, GhostSource::tree());
}

} // namespace
} // namespace corvane
