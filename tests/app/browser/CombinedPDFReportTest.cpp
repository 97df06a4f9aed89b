/*
 * Runs the combined PDF export from selected games to the file on disk, with the save panel and
 * the renderer replaced by recorders. The fixture wires a fake exporter, a toast centre and a
 * one-line opening book into AppState. Each export test then checks how far the run got: whether
 * the panel was asked, what the renderer received, which toast appeared and what was written.
 * Another test skips the export and inspects the entries built from a cached analysis.
 */
#include "app/browser/CombinedPDFReport.h"

#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/openings/ECODatabase.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "support/PGNFixtures.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::pgnGame;

// Records what it was asked to render; answers bytes or a failure.
class FakeExporter : public BatchPDFExporter {
  public:
    // The call is recorded before the failure check, so a render that fails is still counted in
    // calls.
    Outcome buildDocument(const std::vector<Entry>& entries, const QDateTime& exportedAt) override {
        calls.push_back(entries);
        lastDate = exportedAt;
        if (failure)
            return Failure{*failure};
        return QByteArray("%PDF-1.7 fake");
    }
    std::vector<std::vector<Entry>> calls;
    QDateTime lastDate;
    std::optional<QString> failure;
};

// Every call draws a new id, so two items with the same PGN share nothing but their text. The
// players' names here are fixed and independent of the PGN's tags.
UnifiedGameItem localItem(const QString& pgn) {
    return UnifiedGameItem::local(
        LibraryGame(QUuid::createUuid(), std::nullopt, {}, "Ana", "Bo", std::nullopt, std::nullopt,
                    std::nullopt, "*", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                    std::nullopt, std::nullopt, pgn, QDateTime::currentDateTimeUtc(), std::nullopt));
}

UnifiedGameItem onlineItem(const QString& id, const QString& pgn) {
    OnlineGame game;
    game.id = id;
    game.white = "Cyr";
    game.black = "Dan";
    game.result = "*";
    game.url = QUrl("https://lichess.org/" + id);
    game.pgn = pgn;
    return UnifiedGameItem::online(game, "cyr");
}

const QString unreadable = QStringLiteral("xyz");

class CombinedPDFReportTest : public ::testing::Test {
  protected:
    CombinedPDFReportTest() {
        // The services are fetched, changed and set back as a whole. The toast centre and the
        // opening book go in as plain pointers to fixture members, while the exporter is shared.
        AppServices services = state.services();
        services.toasts = &toasts;
        services.batchPDFExporter = exporter;
        services.openings = &openings;
        state.setServices(services);
        // The lambda captures the fixture and reads answer at call time, so a test can change the
        // reply between exports. An answer of nullopt plays a cancelled panel.
        state.panels().save = [this](const QString& title, const QString& name, const QString& extension) {
            asked.push_back({title, name, extension});
            return answer;
        };
    }

    struct Asked {
        QString title, name, extension;
    };
    // Declaration order matters: dir must exist before data and answer, whose initialisers use its
    // path, and data is in place before AppState is constructed.
    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder data{dir.path()};
    AppState state;
    ToastCenter toasts;
    std::shared_ptr<FakeExporter> exporter = std::make_shared<FakeExporter>();
    // The only known line is 1. e4 e5, so a game either gets C20 or has no opening at all.
    ECODatabase openings = *ECODatabase::parse("eco\tname\tpgn\nC20\tKing's Pawn Game\t1. e4 e5\n");
    std::vector<Asked> asked;
    std::optional<QString> answer = dir.filePath("sortie.pdf");
};

TEST_F(CombinedPDFReportTest, UnreadableGamesAreLeftOutOfTheCountAndTheFile) {
    // Five items, of which the second and fourth cannot be parsed: three remain, the number
    // expected in the file name, the entries and the toast.
    const QList<UnifiedGameItem> items{localItem(pgnGame("A", "B")), localItem(unreadable),
                                       onlineItem("g1", pgnGame("C", "D")), localItem(unreadable),
                                       localItem(pgnGame("E", "F", "?", {}, "1. d4 d5 *"))};

    EXPECT_TRUE(CombinedPDFReport::exportCombinedPDF(state, items));

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Exporter le PDF batch");
    EXPECT_EQ(asked[0].name, "rapport-batch-3-parties.pdf");
    EXPECT_EQ(asked[0].extension, "pdf");
    ASSERT_EQ(exporter->calls.size(), 1u);
    const auto& entries = exporter->calls[0];
    ASSERT_EQ(entries.size(), 3u);
    // "C" is the PGN's White tag; the online item's own white field says "Cyr", so the session is
    // built from the PGN. Index 1 also shows that the gap left by the unreadable second item was
    // closed.
    EXPECT_EQ(entries[1].session->document().tags().white, "C") << "input order kept";
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.userColor, chess::Color::white);
        EXPECT_TRUE(entry.analysis.annotations.isEmpty()) << "never analysed: the empty analysis";
    }
    // Its opening is still named: that takes no analysis.
    EXPECT_EQ(entries[0].analysis.openingECO->code, QStringLiteral("C20"));
    EXPECT_FALSE(entries[2].analysis.openingECO) << "1. d4 d5 is in no line of this book";
    EXPECT_TRUE(exporter->lastDate.isValid());
    QFile written(*answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "%PDF-1.7 fake");
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->message, "PDF généré · 3 parties");
    EXPECT_EQ(toasts.current()->level, Toast::Level::success);
    EXPECT_EQ(toasts.current()->icon, "doc.richtext");
    EXPECT_EQ(state.sessionsStore().sessions().size(), 0u) << "the report's sessions are never opened";
}

TEST_F(CombinedPDFReportTest, OutcomesThatWriteNothing) {
    struct Case {
        const char* name;
        QList<UnifiedGameItem> items;
        std::optional<QString> answer;
        std::optional<QString> failure;
        // How many times the save panel must have been asked. Zero means the export gave up before
        // bothering the user for a path.
        size_t panels;
        std::optional<QString> toast;
    };
    // The parent folders are never created, so opening this path for writing fails.
    const QString blocked = dir.filePath("absent/sous-dossier/sortie.pdf");
    const Case cases[] = {
        {"nothing readable",
         {localItem(unreadable)},
         dir.filePath("a.pdf"),
         {},
         0,
         "Aucune partie parsable parmi la sélection"},
        {"empty selection", {}, dir.filePath("a.pdf"), {}, 0, "Aucune partie parsable parmi la sélection"},
        {"panel cancelled", {localItem(pgnGame("A", "B"))}, std::nullopt, {}, 1, std::nullopt},
        {"renderer fails",
         {localItem(pgnGame("A", "B"))},
         dir.filePath("a.pdf"),
         "Le rendu de la page 0 a échoué.",
         1,
         "Le rendu de la page 0 a échoué."},
        {"unwritable target", {localItem(pgnGame("A", "B"))}, blocked, {}, 1, "Échec de l'écriture du PDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so the recorded questions and the last toast are cleared;
        // otherwise a case could pass or fail on its predecessor's leftovers.
        asked.clear();
        toasts.dismiss();
        answer = c.answer;
        exporter->failure = c.failure;

        EXPECT_FALSE(CombinedPDFReport::exportCombinedPDF(state, c.items));

        EXPECT_EQ(asked.size(), c.panels);
        // Both sides are optionals, so the cancelled panel is checked too: nullopt against nullopt
        // means no toast at all.
        EXPECT_EQ(toasts.current() ? std::optional(toasts.current()->message) : std::nullopt, c.toast);
        if (c.toast) {
            EXPECT_EQ(toasts.current()->level, Toast::Level::error);
            EXPECT_EQ(toasts.current()->icon, "xmark.octagon.fill");
        }
        // This matters most for the failing renderer, where a.pdf was chosen as the target: no
        // empty or partial file may remain.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("a.pdf")));
        EXPECT_FALSE(QFileInfo::exists(blocked));
    }
}

TEST_F(CombinedPDFReportTest, ACachedAnalysisBringsPliesOpeningAndOrigin) {
    struct Case {
        const char* name;
        QString pgn;
        DocumentPly::Origin origin;
        std::optional<QString> eco;
    };
    const Case cases[] = {
        {"from the start", pgnGame("A", "B"), DocumentPly::Origin::standard(), "C20"},
        {"set up, Black to move at move 0",
         pgnGame("A", "B", "?",
                 "[SetUp \"1\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 0\"]\n",
                 "1... e5 2. Nf3 *"),
         DocumentPly::Origin(chess::Color::black, 1), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cache is filled from a separate parse of the same text. The item given to entries()
        // has a fresh id and carries only the PGN, so the stored analysis has to be found through
        // the game's content.
        const auto stored = PGNDocumentImporter::parse(c.pgn);
        QHash<QUuid, MoveAnnotation> annotations;
        for (const auto& node : stored->mainLine())
            annotations.insert(node->id(), MoveAnnotation{});
        // One evaluation more than there are moves: the starting position counts too, so a two-ply
        // line stores three values.
        AnalysisCache::save(annotations, std::vector<double>(stored->mainLine().size() + 1, 50.0), *stored);

        const auto entries = CombinedPDFReport::entries({localItem(c.pgn)}, &openings);

        ASSERT_EQ(entries.size(), 1u);
        const GameDocument& document = entries[0].session->document();
        const AnalysisResult& analysis = entries[0].analysis;
        const auto& line = document.mainLine();
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(analysis.annotations.size(), qsizetype(line.size()));
        // Plies count from 1 at the first move of the line, even when Black makes it. The root is
        // the position before any move and must have no ply.
        for (size_t i = 0; i < line.size(); ++i)
            EXPECT_EQ(analysis.plyByID.value(line[i]->id()), int(i) + 1);
        EXPECT_FALSE(analysis.plyByID.contains(document.root()->id()));
        EXPECT_EQ(analysis.origin, c.origin);
        EXPECT_EQ(analysis.openingECO ? std::optional(analysis.openingECO->code) : std::nullopt, c.eco);
        EXPECT_EQ(analysis.evalHistory.size(), line.size() + 1);
    }
}

TEST_F(CombinedPDFReportTest, OfferedOnlyWithARenderer) {
    EXPECT_TRUE(CombinedPDFReport::isAvailable(state.services()));
    AppServices services = state.services();
    // Only the local copy loses its renderer here; the state sees the change once setServices is
    // called.
    services.batchPDFExporter.reset();
    state.setServices(services);
    EXPECT_FALSE(CombinedPDFReport::isAvailable(state.services()));
    // The game is readable, so the missing renderer alone causes the refusal, and it comes before
    // the save panel is shown.
    EXPECT_FALSE(CombinedPDFReport::exportCombinedPDF(state, {localItem(pgnGame("A", "B"))}));
    EXPECT_TRUE(asked.empty());
}

} // namespace
} // namespace corvane
