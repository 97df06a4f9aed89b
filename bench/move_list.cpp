// Frame costs of the move list on a long annotated game: a main line of 300
// plies carrying 2,000 variation moves (options of 5 to 30 moves nested four
// deep, every group unfolded, a comment on every fifth move, every main-line
// move classified), in a 400-wide column with compact comments and every
// variation shown. The list has half a 60 Hz frame, 8 ms; the board the other.
#include "app/movelist/MoveListScrollView.h"
#include "chess/MoveGen.h"
#include "core/model/GameDocument.h"
#include "core/session/AnalysisViewModel.h"
#include "core/settings/Settings.h"
#include "support/BenchFixtures.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace corvane;
using bench::median;
using bench::msOf;

namespace {

// main grows a reproducible random game, comments and classifies it, shows it in a
// MoveListScrollView, then times the first display, a rebuild, the row model alone, scrolling and
// a change of current move. Generator adds the variations, taking the first move of an option from
// freshMove, and collectOptions finds the ids that must be unfolded before the later timings.
// Those timings share one document and one list, so a step that alters the tree has to restore it.
constexpr int mainPlies = 300;
constexpr int variationMoves = 2000;

// A legal move below `parent` that none of its children plays, if any.
std::optional<chess::Move> freshMove(const MoveNode::Ptr& parent, std::mt19937& random) {
    const chess::MoveList moves = chess::legalMoves(parent->position());
    std::vector<chess::Move> fresh;
    for (const chess::Move& move : moves)
        if (std::none_of(
                parent->children().begin(), parent->children().end(),
                [&](const MoveNode::Ptr& child) { return GameDocument::matchesMove(child->move(), move); }))
            fresh.push_back(move);
    // Reached at mate or stalemate, and also when the children already play every legal move, as
    // with a forced reply that is in the game.
    if (fresh.empty())
        return std::nullopt;
    return fresh[std::uniform_int_distribution<std::size_t>(0, fresh.size() - 1)(random)];
}

// The budget is shared by all the nested calls of growOption, so it bounds the variation moves of
// the whole tree and not those of one option. The fixed seed gives the same tree on each run with
// the same library.
struct Generator {
    GameDocument& doc;
    std::mt19937 random{91};
    int budget = variationMoves;

    // An alternative line of 5 to 30 moves to `replaced`, with crossroads of its own below it.
    void growOption(const MoveNode::Ptr& replaced, int depth) {
        // With 12 moves left and a draw of 20 the line gets 12, so the budget cannot fall below
        // zero.
        const int length = std::min(budget, std::uniform_int_distribution<int>(5, 30)(random));
        std::vector<MoveNode::Ptr> line;
        // Starting from the parent makes the new line a sibling of `replaced`, which therefore
        // must not be the root.
        MoveNode::Ptr parent = replaced->parent();
        for (int i = 0; i < length; ++i) {
            // Only the first move can clash with an existing child. Later ones follow a node just
            // added, which has no children yet, so any legal move will do.
            const auto move = i == 0 ? freshMove(parent, random) : [&]() -> std::optional<chess::Move> {
                const chess::MoveList moves = chess::legalMoves(parent->position());
                // At mate or stalemate the line ends early; the draw below would otherwise get an
                // upper bound of -1.
                if (moves.size() == 0)
                    return std::nullopt;
                return moves[std::uniform_int_distribution<int>(0, moves.size() - 1)(random)];
            }();
            if (!move)
                break;
            parent = doc.addMove(*move, parent);
            line.push_back(parent);
            --budget;
        }
        // main starts at depth 1, so options nest down to depth 4. Each of the two possible rounds
        // stops with a chance of one in three, which gives both nested options 4 times in 9 if
        // budget and line length allow.
        for (int nested = 0; depth < 4 && nested < 2 && line.size() > 2 && budget > 0; ++nested) {
            if (std::uniform_int_distribution<int>(0, 2)(random) == 0)
                break;
            // Index 0 is avoided because an alternative to the line's first move would join the
            // outer crossroads instead of opening one inside the line.
            const std::size_t at = std::uniform_int_distribution<std::size_t>(1, line.size() - 1)(random);
            growOption(line[at], depth + 1);
        }
    }
};

// An option's id goes in before those of its nested options, so main unfolds the outer levels
// first.
void collectOptions(const MoveListRowModel::Crossroads& crossroads, std::vector<QUuid>& ids) {
    for (const auto& option : crossroads.options) {
        ids.push_back(option.id());
        for (const auto& nested : option.subCrossroads)
            collectOptions(nested, ids);
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QTemporaryDir home;
    // Set before Settings is constructed, so that a configuration path taken from this variable
    // leads to the temporary directory.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    Settings settings;
    settings.setValue(QString::fromLatin1(VariationDisplayModeInfo::defaultsKey), QStringLiteral("all"));
    settings.setValue(QString::fromLatin1(CommentDisplayMode::storageKey), QStringLiteral("compact"));

    std::mt19937 random(91);
    auto document = GameDocument::newCasualGame();
    GameDocument& doc = *document;
    doc.addMoves(bench::randomGame(random, mainPlies), doc.root());
    const std::vector<MoveNode::Ptr> mainLine = doc.mainLine();
    Generator generator{doc};
    // An option that finds no fresh move uses up nothing, and the loop simply draws another place.
    while (generator.budget > 0) {
        const std::size_t at =
            std::uniform_int_distribution<std::size_t>(1, mainLine.size() - 2)(generator.random);
        generator.growOption(mainLine[at], 1);
    }
    int counted = 0;
    std::vector<MoveNode::Ptr> stack{doc.root()};
    while (!stack.empty()) {
        const MoveNode::Ptr node = stack.back();
        stack.pop_back();
        // The root is tested first and so is not counted. Every fifth node is fifth in the order
        // of this walk, which takes the last child first, not fifth within its own line.
        if (!node->isRoot() && ++counted % 5 == 0)
            doc.setComment(QStringLiteral("Une idée à retenir sur cette suite, plus longue qu'une ligne."),
                           node);
        for (const auto& child : node->children())
            stack.push_back(child);
    }
    AnalysisViewModel analysis;
    AnalysisViewModel::Annotations annotations;
    const MoveClassification classes[] = {MoveClassification::best,       MoveClassification::good,
                                          MoveClassification::inaccuracy, MoveClassification::mistake,
                                          MoveClassification::excellent,  MoveClassification::blunder};
    for (std::size_t i = 0; i < mainLine.size(); ++i) {
        MoveAnnotation annotation;
        annotation.classification = classes[i % std::size(classes)];
        annotations.insert(mainLine[i]->id(), annotation);
    }
    analysis.setAnnotations(annotations);
    doc.goTo(mainLine[mainLine.size() / 2]);
    std::printf("main line: %zu plies, variation moves: %d, nodes: %d\n", mainLine.size(),
                variationMoves - generator.budget, counted);

    MoveListScrollView list(settings);
    list.setDocument(&doc);
    list.setAnalysisViewModel(&analysis);
    list.setOpeningName(QStringLiteral("Partie générée"));
    // The scroll bar's width is added so that the text column keeps 400 pixels beside it, the
    // width of the image rendered into.
    list.resize(400 + list.verticalScrollBar()->sizeHint().width(), 800);
    QImage frame(QSize(400, 800), QImage::Format_ARGB32_Premultiplied);
    const double firstDisplay = msOf([&] {
        list.show();
        list.viewport()->render(&frame);
    });
    // The ids are copied out before any unfolding, so nothing still refers to the row model while
    // the list changes.
    std::vector<QUuid> options;
    for (const auto& row : list.rows().rowModel().rows)
        if (const auto* crossroads = row.crossroads())
            collectOptions(*crossroads, options);
    for (const QUuid& id : options)
        list.unfoldVariation(id);
    // Laying out the unfolded rows is paid for here and does not fall on the first timed rebuild.
    list.viewport()->render(&frame);
    std::printf("viewport: %dx%d, rows: %d, options unfolded: %zu\n", list.viewport()->width(),
                list.viewport()->height(), list.rows().rowCount(), options.size());

    // A move added: the row model built again and every row laid out.
    std::vector<double> rebuilds;
    for (int i = 0; i < 31; ++i) {
        // The parents run from index 40 to 250 in steps of 7, so the main line needs more than 250
        // nodes.
        const MoveNode::Ptr parent = mainLine[std::size_t(40 + i * 7)];
        const auto move = freshMove(parent, random);
        if (!move)
            continue;
        // The counter is read just before the change, so the check after it expects exactly one
        // rebuild from adding and painting a move.
        const int before = list.rebuildCount();
        MoveNode::Ptr added;
        rebuilds.push_back(msOf([&] {
            added = doc.addMove(*move, parent);
            list.viewport()->render(&frame);
        }));
        if (list.rebuildCount() != before + 1)
            std::printf("unexpected rebuild count\n");
        // Taking the move out again gives each run a tree of the same size, and the events this
        // leaves pending are handled outside the timing.
        doc.deleteMove(added);
        QCoreApplication::processEvents();
    }

    // The row model alone, for its share of a rebuild.
    std::vector<double> builds;
    for (int i = 0; i < 31; ++i)
        builds.push_back(msOf(
            [&] { (void)MoveListRowModel::build(doc.root(), VariationDisplayMode::all, MoveLossLookup{}); }));

    // Scrolling top to bottom, 120 pixels a step.
    QScrollBar* bar = list.verticalScrollBar();
    // The jump back to the top is painted before the clock starts, so the first step does not
    // include it.
    bar->setValue(0);
    list.viewport()->render(&frame);
    std::vector<double> scrolls;
    // The range ends at the last multiple of 120: a maximum of 1,000 gives 9 steps, from 0 to 960.
    for (int value = 0; value <= bar->maximum(); value += 120)
        scrolls.push_back(msOf([&] {
            bar->setValue(value);
            list.viewport()->render(&frame);
        }));

    // Moving through the main line: no rebuild, a repaint.
    const int rebuildsBefore = list.rebuildCount();
    // The 60 timed moves start at index 100, so the first is a jump from wherever the document
    // stood and the others advance one ply.
    std::vector<double> moves;
    for (std::size_t i = 100; i < 160; ++i)
        moves.push_back(msOf([&] {
            doc.goTo(mainLine[i]);
            list.viewport()->render(&frame);
        }));

    std::printf("first display (rows built, laid out, painted): %.2f ms\n", firstDisplay);
    std::printf("rebuild after a move is added: median %.2f ms, worst %.2f ms (%zu runs; bound 8 ms)\n",
                median(rebuilds), *std::max_element(rebuilds.begin(), rebuilds.end()), rebuilds.size());
    std::printf("  of which the row model build: median %.2f ms\n", median(builds));
    std::printf("scroll step repaint: median %.2f ms, worst %.2f ms (%zu steps; bounds 4 and 8 ms)\n",
                median(scrolls), *std::max_element(scrolls.begin(), scrolls.end()), scrolls.size());
    std::printf("current move change: median %.2f ms, worst %.2f ms, rebuilds %d (bound 4 ms, 0 rebuilds)\n",
                median(moves), *std::max_element(moves.begin(), moves.end()),
                list.rebuildCount() - rebuildsBefore);
    return 0;
}
