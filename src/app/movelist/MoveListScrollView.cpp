/*
 * Paints the move list inside a scroll area, with one slot per row holding its place, its layout
 * and the keys that layout was made under. Input changes advance an epoch and ask for a paint;
 * those that can alter the rows also go through checkRebuild(), which makes the row model and the
 * slots anew when its key differs. Before drawing, settleVisible() brings heights up to date down
 * to the bottom of the viewport, then the full layouts of the rows in view. Scrolling, rect
 * queries and clicks bring the rows they touch up to date in the same way.
 */
#include "app/movelist/MoveListScrollView.h"

#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/MoveClassificationColors.h"
#include "app/look/MovesTextScale.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/movelist/MoveContextMenu.h"
#include "core/model/GameDocument.h"
#include "core/session/AnalysisViewModel.h"
#include "core/settings/Settings.h"
#include "core/studies/StudyAnalysisStore.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr double listPadding = 4;

// The fallbacks of this and the next function agree with what variationMode() and commentMode()
// make of a string they do not know.
QString variationModeRaw(const Settings& settings) {
    return settings.string(QLatin1String(VariationDisplayModeInfo::defaultsKey), QStringLiteral("all"));
}

QString commentModeRaw(const Settings& settings) {
    return settings.string(QLatin1String(CommentDisplayMode::storageKey), QStringLiteral("compact"));
}

// The option roots whose presence on the active path opens a folded group:
// those of crossroads three levels deep and more.
void collectFoldRoots(const MoveListRowModel::Crossroads& crossroads, QSet<QUuid>& roots) {
    for (const auto& option : crossroads.options) {
        if (crossroads.depth >= 3)
            roots.insert(option.id());
        // The walk goes on below a shallow crossroads, which adds no roots itself but may hold
        // deeper ones.
        for (const auto& nested : option.subCrossroads)
            collectFoldRoots(nested, roots);
    }
}

// One line of symbol and text, the text cut to what the width leaves: at width 300 with a symbol
// ascent of 10, that is 300 - 24 - 10 - 6 = 260. The 24 is the padding of 12 on both sides.
// Callers that need only the height pass an invalid colour.
PaintedItem banderole(const QString& symbol, const QString& text, const QColor& color, const QFont& textFont,
                      double textScale, double width) {
    const QFont symbolFont = systemFont(10 * textScale, QFont::Normal);
    const double room = width - 24 - QFontMetricsF(symbolFont).ascent() - 6;
    const QString shown = QFontMetricsF(textFont).elidedText(text, Qt::ElideRight, std::max(0.0, room));
    PaintedItem item =
        rowItem({symbolPart(symbol, symbolFont, color), textPart(shown, textFont, color)}, 6, 12, 6);
    return item;
}

} // namespace

// The state of one row; slot i belongs to row i of rows_. A pair row fills `pair` and the pair
// keys, a crossroads row `crossroads` and the signatures. Each layout has two keys: the full one
// says whether it may be painted, the height one only whether its height still holds, which is
// enough for rows out of view.
struct MoveListScrollView::Slot {
    double y = 0;
    double height = 0;
    bool laidOut = false;
    double width = 0;
    // The epoch in which the height was last found valid. While it equals epoch_, settleHeights()
    // skips the row without building a key.
    quint64 checkedEpoch = 0;
    PairKey pairKey;
    PairKey pairHeightKey;
    std::optional<MovePairRowLayout> pair;
    std::shared_ptr<const CrossroadsRowLayout> crossroads;
    std::optional<CrossroadsSignature> signature;
    std::optional<CrossroadsSignature> heightSignature;
    // Gathered once per rebuild, so heightSignature() need not walk the nested crossroads at each
    // check.
    QSet<QUuid> foldRoots;
};

// What lies under a point of the viewport. An unfold button has no node and is known by its
// option; a hit of kind `none` may still carry a tooltip.
struct MoveListScrollView::Hit {
    enum Kind { none, cell, header, comment, unfold };
    Kind kind = none;
    MoveNode::Ptr node;
    QUuid option;
    QString tooltip;
};

MoveListScrollView::MoveListScrollView(Settings& settings, QWidget* parent)
    : QAbstractScrollArea(parent), settings_(settings), rows_(new MoveListRows(this)) {
    setObjectName(QStringLiteral("corvane.moveList"));
    setFrameShape(QFrame::NoFrame);
    // A bar that came and went with the content would change the viewport's width, and a layout is
    // valid only for the width it was made at.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(20);
    variationModeRaw_ = variationModeRaw(settings_);
    commentModeRaw_ = commentModeRaw(settings_);
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(VariationDisplayModeInfo::defaultsKey)) {
            variationModeRaw_ = variationModeRaw(settings_);
            onVariationModeChanged();
        } else if (key == QLatin1String(CommentDisplayMode::storageKey)) {
            // The comment mode changes how rows are laid out but not which rows there are, so no
            // rebuild is needed; it is part of the keys and of the cache's inputs.
            commentModeRaw_ = commentModeRaw(settings_);
            inputsChanged();
        }
    });
}

// Defined here because destroying the slots needs the complete Slot type.
MoveListScrollView::~MoveListScrollView() = default;

void MoveListScrollView::setDocument(GameDocument* document) {
    for (const auto& c : std::as_const(documentConnections_))
        disconnect(c);
    documentConnections_.clear();
    document_ = document;
    // The pending node belongs to the document being left.
    pendingScrollNodeID_.reset();
    if (document) {
        documentConnections_ << connect(document, &GameDocument::currentNodeChanged, this,
                                        &MoveListScrollView::onCurrentNodeChanged);
        // The order matters: the verdict count is part of the rebuild key and rebuild() reads the
        // losses, so the study analysis has to be fresh before checkRebuild() runs. The active
        // path must be fresh too, since the heights settled during a rebuild depend on the groups
        // it opens.
        const auto structureChanged = [this] {
            refreshStudyAnalysis();
            refreshActivePath();
            checkRebuild();
            inputsChanged();
        };
        documentConnections_ << connect(document, &GameDocument::structureVersionChanged, this,
                                        structureChanged);
        documentConnections_ << connect(document, &GameDocument::rootChanged, this, structureChanged);
        documentConnections_ << connect(document, &GameDocument::treeVersionChanged, this,
                                        &MoveListScrollView::inputsChanged);
    }
    refreshStudyAnalysis();
    refreshActivePath();
    // Rebuilds without comparing keys: the key knows a document by its address, which a new
    // document can share with one already destroyed.
    if (shown_ && document_)
        rebuild();
    inputsChanged();
}

void MoveListScrollView::setAnalysisViewModel(AnalysisViewModel* analysis) {
    for (const auto& c : std::as_const(analysisConnections_))
        disconnect(c);
    analysisConnections_.clear();
    analysis_ = analysis;
    if (analysis)
        analysisConnections_ << connect(analysis, &AnalysisViewModel::annotationsChanged, this, [this] {
            // The counter stands for the annotations in the pair keys and the cache inputs, so a
            // change is noticed without comparing the annotations themselves.
            ++annotations_;
            inputsChanged();
        });
    ++annotations_;
    inputsChanged();
}

void MoveListScrollView::setStudyAnalysisStore(StudyAnalysisStore* store) {
    for (const auto& c : std::as_const(storeConnections_))
        disconnect(c);
    storeConnections_.clear();
    store_ = store;
    if (store)
        storeConnections_ << connect(store, &StudyAnalysisStore::entriesChanged, this, [this] {
            // A replaced entry can leave both the presence and the staleness of the analysis as
            // they were, so the change has to be forced through.
            refreshStudyAnalysis(true);
            checkRebuild();
            inputsChanged();
        });
    refreshStudyAnalysis();
    checkRebuild();
    inputsChanged();
}

void MoveListScrollView::setTooltips(AppTooltips* tooltips) {
    tooltips_ = tooltips;
}

void MoveListScrollView::setHideClassificationBadges(bool hide) {
    if (hideBadges_ == hide)
        return;
    hideBadges_ = hide;
    inputsChanged();
}

void MoveListScrollView::setOpeningName(std::optional<QString> name) {
    openingName_ = std::move(name);
    inputsChanged();
}

// Nodes are compared by id, with a null id for no node. The path and the epoch are refreshed even
// for the same node; only a real change scrolls, and only when the node has a row.
void MoveListScrollView::setHighlightedNode(MoveNode::Ptr node) {
    const auto idOf = [](const MoveNode::Ptr& n) { return n ? n->id() : QUuid(); };
    const bool changed = idOf(node) != idOf(highlighted_);
    highlighted_ = std::move(node);
    refreshActivePath();
    inputsChanged();
    if (!changed || !shown_ || !highlighted_)
        return;
    if (rowIDForNode(highlighted_->id()))
        scrollToNode(highlighted_->id(), Anchor::center);
}

// Two equal keys mean the rows need not be built again. Structure version 7 in mode "all" with 42
// verdicts ends in "|7|all|42" after the document's address. The verdicts count because the rows
// are built with the losses taken from them.
QString MoveListScrollView::rebuildKey(const GameDocument& document, const QString& variationModeRaw,
                                       int verdictCount) {
    return QString::number(reinterpret_cast<quintptr>(&document)) + QLatin1Char('|') +
           QString::number(document.structureVersion()) + QLatin1Char('|') + variationModeRaw +
           QLatin1Char('|') + QString::number(verdictCount);
}

QString MoveListScrollView::rebuildKey() const {
    if (!document_)
        return {};
    return rebuildKey(*document_, variationModeRaw_,
                      studyAnalysis_ ? int(studyAnalysis_->moveVerdicts.size()) : 0);
}

VariationDisplayMode MoveListScrollView::variationMode(const QString& raw) {
    if (raw == QLatin1String("principal"))
        return VariationDisplayMode::principal;
    if (raw == QLatin1String("none"))
        return VariationDisplayMode::none;
    return VariationDisplayMode::all;
}

CommentDisplayMode MoveListScrollView::commentMode(const QString& raw) {
    if (raw == QLatin1String("hidden"))
        return CommentDisplayMode::hidden;
    if (raw == QLatin1String("article"))
        return CommentDisplayMode::article;
    return CommentDisplayMode::compact;
}

std::optional<QString> MoveListScrollView::rowIDForNode(const QUuid& nodeID) const {
    const auto& model = rows_->rowModel();
    if (const auto found = model.rowIDByNodeID.constFind(nodeID); found != model.rowIDByNodeID.constEnd())
        return *found;
    // A root with no row of its own stands for the first row, so going back to the start of the
    // game still has somewhere to scroll.
    if (document_ && document_->root() && document_->root()->id() == nodeID && !model.rows.empty())
        return model.rows.front().id();
    return std::nullopt;
}

MoveListRowContext MoveListScrollView::rowContext() {
    MoveListRowContext context;
    context.document = document_;
    context.analysisVM = analysis_;
    context.hideClassificationBadges = hideBadges_;
    if (highlighted_)
        context.highlightedNodeID = highlighted_->id();
    context.activePathIDs = activePath_;
    context.commentMode = commentMode(commentModeRaw_);
    // The callbacks hold a guarded pointer, so one called after the view is destroyed does
    // nothing.
    const QPointer<MoveListScrollView> self(this);
    context.onMoveTapped = [self](const MoveNode::Ptr& node) {
        if (self)
            emit self->moveTapped(node);
    };
    context.onContextAction = [self](const MoveNode::Ptr& node, MoveListView::ContextAction action) {
        if (self)
            emit self->contextActionRequested(node, action);
    };
    context.studyAnalysis = studyAnalysis_;
    context.studyAnalysisIsStale = studyAnalysisIsStale_;
    return context;
}

// The full key of a crossroads row. It holds the whole active path and the current node, so
// stepping to another move outdates every crossroads layout; heightSignature() narrows this so
// that most of them need no new layout until they come into view. It reads env_, so
// syncEnvironment() must have run first.
CrossroadsSignature MoveListScrollView::signature(const MoveListRowModel::Crossroads& crossroads) const {
    CrossroadsSignature s;
    s.rowID = crossroads.replaced->id();
    s.depth = crossroads.depth;
    for (const auto& option : crossroads.options) {
        s.optionIDs.push_back(option.id());
        s.losses.push_back(option.loss);
    }
    if (document_ && document_->currentNode())
        s.currentNodeID = document_->currentNode()->id();
    if (highlighted_)
        s.highlightedNodeID = highlighted_->id();
    s.activePathIDs = activePath_;
    s.hideBadges = hideBadges_;
    s.analysisIsStale = studyAnalysisIsStale_;
    s.verdictCount = studyAnalysis_ ? int(studyAnalysis_->moveVerdicts.size()) : 0;
    s.expanded = expanded_;
    s.commentMode = commentMode(commentModeRaw_);
    s.treeVersion = document_ ? document_->treeVersion() : 0;
    s.notationStyle = env_.notationStyle;
    s.textScale = env_.textScale;
    s.scheme = env_.scheme;
    return s;
}

// Cheap enough to call several times per event: nothing is laid out here, and Qt merges the update
// requests into one paint, which does the work.
void MoveListScrollView::inputsChanged() {
    ++epoch_;
    viewport()->update();
}

// Takes the analysis that fits the document as it is, else an outdated one marked stale. study_
// advances only when the presence or staleness flips or the store reports a change, so a refresh
// that finds the same state keeps the pair layouts and the cache.
void MoveListScrollView::refreshStudyAnalysis(bool storeChanged) {
    const bool had = studyAnalysis_.has_value();
    const bool wasStale = studyAnalysisIsStale_;
    studyAnalysis_.reset();
    studyAnalysisIsStale_ = false;
    if (store_ && document_) {
        if (auto current = store_->currentAnalysis(*document_)) {
            studyAnalysis_ = std::move(current);
        } else if (auto stale = store_->staleAnalysis(*document_)) {
            studyAnalysis_ = std::move(stale);
            studyAnalysisIsStale_ = true;
        }
    }
    if (storeChanged || had != studyAnalysis_.has_value() || wasStale != studyAnalysisIsStale_)
        ++study_;
}

// Drops the shared cache when an input of the whole list has changed. layOut() calls it just
// before a crossroads is laid out, so no token or label made under the old scale, style or colours
// is used. Changes to a single node are not listed here: each cached token carries the look it was
// made from.
void MoveListScrollView::checkCache() {
    auto inputs = std::make_tuple(env_.textScale, env_.notationStyle, env_.scheme, hideBadges_, annotations_,
                                  study_, commentModeRaw_);
    if (cacheInputs_ == inputs)
        return;
    cache_.clear();
    cacheInputs_ = std::move(inputs);
}

// The path is the union of two chains, each running from its node up to the root. With the current
// move on the main line and the highlighted one in a variation, both stay open.
void MoveListScrollView::refreshActivePath() {
    QSet<QUuid> path;
    const auto addChain = [&path](MoveNode::Ptr node) {
        for (; node; node = node->parent())
            path.insert(node->id());
    };
    if (document_)
        addChain(document_->currentNode());
    addChain(highlighted_);
    activePath_ = std::move(path);
}

void MoveListScrollView::checkRebuild() {
    if (!shown_ || !document_)
        return;
    if (rebuildKey() == lastRebuildKey_)
        return;
    rebuild();
    if (const auto pending = pendingScrollNodeID_) {
        // After the update that rebuilt the rows, when the node has its row.
        QTimer::singleShot(0, this, [this, id = *pending] {
            // The id is compared again because another move may have become pending, or the scroll
            // may have been done, before the timer fires.
            if (pendingScrollNodeID_ == id && rowIDForNode(id)) {
                pendingScrollNodeID_.reset();
                scrollToNode(id, Anchor::none);
            }
        });
    }
}

// Needs a document; callers check. Builds the rows, moves over the layouts of pairs with the same
// two node ids, then settles every height so that the scroll range is exact. Crossroads start
// without a layout and lean on cache_ for their tokens.
void MoveListScrollView::rebuild() {
    lastRebuildKey_ = rebuildKey();
    ++rebuildCount_;
    const MoveLossLookup lossOf = studyAnalysis_ ? studyAnalysis_->lossLookup() : MoveLossLookup{};
    rows_->setRows(MoveListRowModel::build(document_->root(), variationMode(variationModeRaw_), lossOf));
    const auto& rows = rows_->rowModel().rows;
    // Pairs that are still there keep their layout: most of them, after one move.
    QHash<QPair<QUuid, QUuid>, std::size_t> kept;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].pair)
            kept.insert({slots_[i].pairKey.white, slots_[i].pairKey.black}, i);
    std::vector<Slot> previous = std::exchange(slots_, std::vector<Slot>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto* pair = rows[i].pair();
        if (!pair)
            continue;
        const QPair<QUuid, QUuid> ids(pair->white ? pair->white->id() : QUuid(),
                                      pair->black ? pair->black->id() : QUuid());
        // A layout carried over is only a candidate. The new slot's checkedEpoch stays at 0 and
        // epoch_ advances below, so settleHeights() still compares the height key, and the full
        // key is compared before painting. A pair whose number or comment has changed is thus laid
        // out again.
        if (const auto found = kept.constFind(ids); found != kept.constEnd()) {
            Slot& old = previous[*found];
            slots_[i].pair = std::move(old.pair);
            slots_[i].pairKey = old.pairKey;
            slots_[i].pairHeightKey = old.pairHeightKey;
            slots_[i].height = old.height;
            slots_[i].width = old.width;
            slots_[i].laidOut = slots_[i].pair.has_value();
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (const auto* crossroads = rows[i].crossroads())
            collectFoldRoots(*crossroads, slots_[i].foldRoots);
    // The keys and layouts read env_ and width_, so these must be current before any height is
    // judged.
    syncEnvironment();
    ++epoch_;
    settleHeights(int(slots_.size()) - 1);
    // Needed even when settleHeights() found nothing to do: with every height carried over it
    // places nothing, and the new slots still have y = 0.
    placeRows();
    viewport()->update();
}

void MoveListScrollView::onCurrentNodeChanged() {
    refreshActivePath();
    inputsChanged();
    if (!shown_ || !document_ || !document_->currentNode())
        return;
    const QUuid id = document_->currentNode()->id();
    if (rowIDForNode(id)) {
        pendingScrollNodeID_.reset();
        scrollToNode(id, Anchor::none);
    } else {
        // A move just added may become current before the rows are rebuilt to hold it. Its id
        // waits here for checkRebuild(), which scrolls once the row exists.
        pendingScrollNodeID_ = id;
    }
}

void MoveListScrollView::onVariationModeChanged() {
    checkRebuild();
    inputsChanged();
    if (!shown_)
        return;
    // Runs after the current event, so the document is looked up again by then. The current move
    // is centred because the rows around it have changed; if the new mode leaves it without a row,
    // the list goes to its top.
    QTimer::singleShot(0, this, [this] {
        if (!document_)
            return;
        const MoveNode::Ptr current = document_->currentNode();
        if (current && rowIDForNode(current->id()))
            scrollToNode(current->id(), Anchor::center);
        else if (!slots_.empty())
            scrollToRect(slotRect(0), Anchor::top);
    });
}

void MoveListScrollView::unfoldVariation(const QUuid& optionID) {
    // The rows' signatures hold the set, so the group shows on the next paint.
    expanded_.insert(optionID);
    inputsChanged();
}

MoveRowEnvironment MoveListScrollView::environment() const {
    return {movesTextScale(this), notationStyle(this), colorSchemeOf(this)};
}

// Takes over scale, notation, colours and viewport width, and advances the epoch if any of them
// differs. Call it before building or comparing keys, which read the stored copies.
void MoveListScrollView::syncEnvironment() {
    const MoveRowEnvironment env = environment();
    const double width = viewport()->width();
    if (env.textScale == env_.textScale && env.notationStyle == env_.notationStyle &&
        env.scheme == env_.scheme && width == width_)
        return;
    env_ = env;
    width_ = width;
    ++epoch_;
}

// The key of a pair row. For the height it leaves out the annotations and the current and
// highlighted state, so stepping through the game does not outdate the height of pairs out of
// view. A missing move leaves its id null and its look at the default.
MoveListScrollView::PairKey MoveListScrollView::pairKey(int index, bool forHeight) const {
    const auto* pair = rows_->row(index).pair();
    PairKey key;
    MoveListRowContext context;
    context.document = document_;
    if (highlighted_)
        context.highlightedNodeID = highlighted_->id();
    // The current and highlighted moves change a cell's look, never its height.
    if (pair->white) {
        key.white = pair->white->id();
        key.whiteLook = nodeLook(*pair->white, context, !forHeight);
    }
    if (pair->black) {
        key.black = pair->black->id();
        key.blackLook = nodeLook(*pair->black, context, !forHeight);
    }
    key.number = pair->number;
    key.alt = pair->alt;
    key.commentMode = commentMode(commentModeRaw_);
    if (!forHeight)
        key.annotations = annotations_;
    key.study = study_;
    key.hideBadges = hideBadges_;
    key.notationStyle = env_.notationStyle;
    key.textScale = env_.textScale;
    key.scheme = env_.scheme;
    return key;
}

CrossroadsSignature MoveListScrollView::heightSignature(int index) const {
    // What the row's height depends on: the current and highlighted moves
    // only change it inside the row (a bolder token may wrap), and the
    // active path only through the groups it opens.
    const auto& row = rows_->row(index);
    CrossroadsSignature s = signature(*row.crossroads());
    const QString rowID = row.id();
    const auto& byNode = rows_->rowModel().rowIDByNodeID;
    // When the current move goes from row A to row B, the signatures of A and B change, while for
    // the other rows it is the null id before and after. They keep their heights.
    if (byNode.value(s.currentNodeID) != rowID)
        s.currentNodeID = QUuid();
    if (s.highlightedNodeID && byNode.value(*s.highlightedNodeID) != rowID)
        s.highlightedNodeID.reset();
    QSet<QUuid> opening;
    // Only the path's nodes that open a folded group of this row are kept, so a path that moves
    // elsewhere leaves the signature equal.
    for (const QUuid& root : slots_[std::size_t(index)].foldRoots)
        if (activePath_.contains(root))
            opening.insert(root);
    s.activePathIDs = std::move(opening);
    return s;
}

// Weaker than layoutValid(): a row can pass here and still show an outdated highlight. That does
// no harm out of view, and settleVisible() checks the full key before the row is painted.
bool MoveListScrollView::heightValid(int index) const {
    const Slot& slot = slots_[std::size_t(index)];
    if (!slot.laidOut || slot.width != width_)
        return false;
    if (rows_->row(index).pair())
        return slot.pairHeightKey == pairKey(index, true);
    return slot.heightSignature == heightSignature(index);
}

bool MoveListScrollView::layoutValid(int index) const {
    const Slot& slot = slots_[std::size_t(index)];
    if (!slot.laidOut || slot.width != width_)
        return false;
    const auto& row = rows_->row(index);
    if (row.pair())
        return slot.pairKey == pairKey(index, false);
    return slot.signature == signature(*row.crossroads());
}

// Lays the row out and stores the keys it was made under. It does not move the rows below, so a
// caller that may change the height has to compare it and call placeRows().
void MoveListScrollView::layOut(int index) {
    Slot& slot = slots_[std::size_t(index)];
    const auto& row = rows_->row(index);
    const MoveListRowContext context = rowContext();
    if (const auto* pair = row.pair()) {
        const MovePairRow pairRow{context,     int(pair->number), pair->white,
                                  pair->black, pair->alt,         context.commentMode};
        slot.pair = layoutMovePairRow(pairRow, width_, env_);
        slot.height = slot.pair->rect.height();
        slot.pairKey = pairKey(index, false);
        slot.pairHeightKey = pairKey(index, true);
    } else {
        const auto& crossroads = *row.crossroads();
        const CrossroadsRow crossroadsRow{context, crossroads, expanded_, signature(crossroads)};
        // Has to come before the layout, which fills and reads the cache.
        checkCache();
        slot.crossroads = layoutCrossroadsRow(crossroadsRow, width_, env_, &cache_);
        slot.height = slot.crossroads->rect.height();
        slot.signature = crossroadsRow.signature;
        slot.heightSignature = heightSignature(index);
    }
    slot.width = width_;
    slot.laidOut = true;
    ++layoutCount_;
}

// Brings the heights of rows 0 to `last` up to date, since a row's place depends on every row
// above it. With epoch_ at 12, a slot checked at 12 is skipped and one checked at 11 has its
// height key compared. Rows below `last` keep their old heights until asked for. An empty list
// gives `last` = -1 and the loop does not run.
void MoveListScrollView::settleHeights(int last) {
    bool moved = false;
    last = std::min(last, int(slots_.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        Slot& slot = slots_[std::size_t(i)];
        if (slot.checkedEpoch == epoch_)
            continue;
        if (!heightValid(i)) {
            // -1 is no real height, so a first layout always counts as a move.
            const double before = slot.laidOut ? slot.height : -1;
            layOut(i);
            moved = moved || before != slot.height;
        }
        slot.checkedEpoch = epoch_;
    }
    if (moved || topAreaHeight() != topHeight_)
        placeRows();
}

// Makes the rows in view ready to paint. A new height shifts the rows below it and can change the
// scroll range, so other rows may come into view; the work is repeated until a pass moves nothing,
// three times at most.
void MoveListScrollView::settleVisible() {
    syncEnvironment();
    // Without rows there is still the area above them, whose height sets the scroll range.
    if (slots_.empty()) {
        if (topAreaHeight() != topHeight_)
            placeRows();
        return;
    }
    for (int pass = 0; pass < 3; ++pass) {
        const double top = verticalScrollBar()->value();
        const double bottom = top + viewport()->height();
        settleHeights(std::max(0, rowAt(bottom)));
        const int first = std::max(0, rowAt(top));
        const int last = std::max(0, rowAt(bottom));
        bool moved = false;
        for (int i = first; i <= last; ++i) {
            if (layoutValid(i))
                continue;
            const double before = slots_[std::size_t(i)].height;
            layOut(i);
            moved = moved || before != slots_[std::size_t(i)].height;
        }
        if (!moved)
            return;
        placeRows();
    }
}

// Measures the opening name and the preview banner with the same fonts and paddings paintEvent()
// uses. The two must agree, or the rows would overlap the banners or leave a gap.
double MoveListScrollView::topAreaHeight() const {
    double height = 0;
    const QFont textFont = systemFont(11 * env_.textScale, QFont::Medium);
    if (openingName_ && !openingName_->isEmpty())
        height +=
            banderole(QStringLiteral("book.closed.fill"), *openingName_, {}, textFont, env_.textScale, width_)
                .rect.height();
    if (document_ && document_->ephemeralRootNode())
        height +=
            banderole(QStringLiteral("eye.fill"), previewBannerText(), {}, textFont, env_.textScale, width_)
                .rect.height();
    return height;
}

// Stacks the slots from their known heights. With nothing above them, heights of 30 and 50 give y
// = 4 and 34 and a content height of 88; a viewport of 60 then scrolls from 0 to 28. Rounding the
// content up keeps a last fraction of a pixel within reach. The new range may also pull the scroll
// value back.
void MoveListScrollView::placeRows() {
    topHeight_ = topAreaHeight();
    double y = listPadding + topHeight_;
    for (Slot& slot : slots_) {
        slot.y = y;
        y += slot.height;
    }
    contentHeight_ = y + listPadding;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, int(std::ceil(contentHeight_)) - viewport()->height()));
    bar->setPageStep(viewport()->height());
}

// Binary search for the last slot that starts at or above `contentY`; it relies on placeRows()
// having put the slots in order. With slots at 4 and 34, 33 gives 0 and 34 gives 1. Points above
// the first row give 0 and points past the end the last row, so a caller that needs a true hit
// must check the bounds itself.
int MoveListScrollView::rowAt(double contentY) const {
    if (slots_.empty())
        return -1;
    const auto after = std::upper_bound(slots_.begin(), slots_.end(), contentY,
                                        [](double y, const Slot& slot) { return y < slot.y; });
    if (after == slots_.begin())
        return 0;
    return int(after - slots_.begin()) - 1;
}

QRectF MoveListScrollView::slotRect(int index) const {
    const Slot& slot = slots_[std::size_t(index)];
    return QRectF(0, slot.y, width_, slot.height);
}

// Moves as little as possible for `none`. In a viewport of 100 at value 0, a rect from 150 to 180
// gives min(150, 80) = 80, its bottom just in view; one from 150 to 300 is too tall and gives
// min(150, 200) = 150, its top in view. The scroll bar holds the result within its range, so a
// centred rect near either end may not reach the middle.
void MoveListScrollView::scrollToRect(const QRectF& contentRect, Anchor anchor) {
    QScrollBar* bar = verticalScrollBar();
    const double height = viewport()->height();
    double value = bar->value();
    switch (anchor) {
    case Anchor::none:
        // Whole pixels that keep the rect inside, never cut by rounding.
        if (contentRect.top() < value)
            value = std::floor(contentRect.top());
        else if (contentRect.bottom() > value + height)
            value = std::min(std::floor(contentRect.top()), std::ceil(contentRect.bottom() - height));
        break;
    case Anchor::center:
        value = contentRect.center().y() - height / 2;
        break;
    case Anchor::top:
        value = contentRect.top();
        break;
    }
    bar->setValue(int(std::lround(value)));
}

void MoveListScrollView::scrollToNode(const QUuid& nodeID, Anchor anchor) {
    const auto rowID = rowIDForNode(nodeID);
    if (!rowID)
        return;
    const int index = rows_->indexOf(*rowID);
    if (index < 0)
        return;
    syncEnvironment();
    // The row's y is right only once all the heights above it are.
    settleHeights(index);
    if (!layoutValid(index)) {
        const double before = slots_[std::size_t(index)].height;
        layOut(index);
        if (before != slots_[std::size_t(index)].height)
            placeRows();
    }
    const Slot& slot = slots_[std::size_t(index)];
    // Goes from the outside in: the row, then the nested crossroads, then the move's own cell. The
    // cell comes last so that it ends up in view even when the row is taller than the viewport.
    scrollToRect(slotRect(index), anchor);
    const QPointF origin(0, slot.y);
    if (slot.crossroads) {
        const QString deep = rows_->rowModel().deepRowIDByNodeID.value(nodeID);
        if (!deep.isEmpty() && deep != *rowID)
            if (const auto inner = slot.crossroads->rowRect(deep))
                scrollToRect(inner->translated(origin), anchor);
        if (const auto own = slot.crossroads->nodeRect(nodeID))
            scrollToRect(own->translated(origin), anchor);
    } else if (slot.pair) {
        for (const auto* cell : {&slot.pair->white, &slot.pair->black})
            if (*cell && (*cell)->node->id() == nodeID)
                scrollToRect((*cell)->rect.translated(origin), anchor);
    }
    viewport()->update();
}

// The cell's rect in viewport coordinates, which may lie outside the visible part. A node that has
// a row but no cell laid out in it, as in a folded group, gives nothing. The rect is widened to
// whole pixels so that it covers the cell.
std::optional<QRect> MoveListScrollView::nodeRect(const QUuid& nodeID) {
    const auto rowID = rowIDForNode(nodeID);
    if (!rowID)
        return std::nullopt;
    const int index = rows_->indexOf(*rowID);
    if (index < 0)
        return std::nullopt;
    settleVisible();
    settleHeights(index);
    if (!layoutValid(index))
        layOut(index);
    const Slot& slot = slots_[std::size_t(index)];
    const QPointF origin(0, slot.y - verticalScrollBar()->value());
    if (slot.crossroads) {
        if (const auto own = slot.crossroads->nodeRect(nodeID))
            return own->translated(origin).toAlignedRect();
    } else if (slot.pair) {
        for (const auto* cell : {&slot.pair->white, &slot.pair->black})
            if (*cell && (*cell)->node->id() == nodeID)
                return (*cell)->rect.translated(origin).toAlignedRect();
    }
    return std::nullopt;
}

// Heights are enough here: the rect does not depend on how the row looks.
std::optional<QRect> MoveListScrollView::rowRect(const QString& rowID) {
    const int index = rows_->indexOf(rowID);
    if (index < 0)
        return std::nullopt;
    settleVisible();
    settleHeights(index);
    return slotRect(index).translated(0, -verticalScrollBar()->value()).toAlignedRect();
}

// Works from the scale and width last taken over by syncEnvironment(); unlike rowRect(), it
// settles nothing.
std::optional<QRect> MoveListScrollView::headerRect() const {
    if (!openingName_ || openingName_->isEmpty())
        return std::nullopt;
    const QFont textFont = systemFont(11 * env_.textScale, QFont::Medium);
    const double h =
        banderole(QStringLiteral("book.closed.fill"), *openingName_, {}, textFont, env_.textScale, width_)
            .rect.height();
    return QRectF(0, listPadding - verticalScrollBar()->value(), width_, h).toAlignedRect();
}

QString MoveListScrollView::previewBannerText() {
    return tr("Aperçu — ↵ pour garder, Échap pour annuler");
}

std::optional<QString> MoveListScrollView::bannerText() const {
    if (!document_ || !document_->ephemeralRootNode())
        return std::nullopt;
    return previewBannerText();
}

std::optional<QRect> MoveListScrollView::bannerRect() const {
    if (!document_ || !document_->ephemeralRootNode())
        return std::nullopt;
    const QFont textFont = systemFont(11 * env_.textScale, QFont::Medium);
    const double h =
        banderole(QStringLiteral("eye.fill"), previewBannerText(), {}, textFont, env_.textScale, width_)
            .rect.height();
    const double top = listPadding + (headerRect() ? headerRect()->height() : 0);
    return QRectF(0, top - verticalScrollBar()->value(), width_, h).toAlignedRect();
}

// The shared pointer keeps the layout alive for the caller: a later layOut() puts a new one in the
// slot and leaves this one as it is. `origin` is optional and receives the row's top-left corner
// in the viewport.
std::shared_ptr<const CrossroadsRowLayout> MoveListScrollView::crossroadsLayout(const QString& rowID,
                                                                                QPoint* origin) {
    const int index = rows_->indexOf(rowID);
    if (index < 0 || !rows_->row(index).crossroads())
        return nullptr;
    settleVisible();
    settleHeights(index);
    if (!layoutValid(index))
        layOut(index);
    const Slot& slot = slots_[std::size_t(index)];
    if (origin)
        *origin = QPoint(0, int(std::lround(slot.y)) - verticalScrollBar()->value());
    return slot.crossroads;
}

void MoveListScrollView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Palette::background.resolve(colorSchemeOf(this)));
    // Comes before the scroll value is read, because settling can change the range and with it the
    // value.
    settleVisible();
    const int offset = verticalScrollBar()->value();
    painter.setClipRect(event->rect());
    painter.translate(0, -offset);
    const ColorScheme scheme = env_.scheme;
    const QFont textFont = systemFont(11 * env_.textScale, QFont::Medium);

    // `y` follows the sum made in topAreaHeight(), so the first row starts right below what is
    // drawn here.
    double y = listPadding;
    if (openingName_ && !openingName_->isEmpty()) {
        const QColor book = color(MoveClassification::book).resolve(scheme);
        PaintedItem header = banderole(QStringLiteral("book.closed.fill"), *openingName_, book, textFont,
                                       env_.textScale, width_);
        // The name keeps its own muted colour; the book takes the class's.
        header.parts.back().color = Palette::textSecondary.resolve(scheme);
        painter.fillRect(QRectF(0, y, width_, header.rect.height()), withAlpha(book, 0.08));
        header.moveTo(QPointF(0, y));
        header.paint(painter);
        y += header.rect.height();
    }
    if (document_ && document_->ephemeralRootNode()) {
        const QColor accent = Palette::accent.resolve(scheme);
        PaintedItem banner = banderole(QStringLiteral("eye.fill"), previewBannerText(), accent, textFont,
                                       env_.textScale, width_);
        painter.fillRect(QRectF(0, y, width_, banner.rect.height()), withAlpha(accent, 0.1));
        banner.moveTo(QPointF(0, y));
        banner.paint(painter);
    }
    if (slots_.empty())
        return;
    const int first = std::max(0, rowAt(offset));
    const int last = std::max(0, rowAt(offset + viewport()->height()));
    for (int i = first; i <= last; ++i) {
        const Slot& slot = slots_[std::size_t(i)];
        painter.save();
        painter.translate(0, slot.y);
        if (slot.pair)
            slot.pair->paint(painter);
        else if (slot.crossroads)
            slot.crossroads->paint(painter);
        painter.restore();
    }
}

// Updates the scroll range for the new viewport height at once. If the width has changed, the
// epoch has advanced and the next paint settles the heights.
void MoveListScrollView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    syncEnvironment();
    placeRows();
}

// Only the first show builds the rows. Until then checkRebuild() returns early, so a list that is
// never shown lays out nothing, and whatever was set meanwhile is picked up here.
void MoveListScrollView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    refreshStudyAnalysis();
    refreshActivePath();
    if (document_)
        rebuild();
}

void MoveListScrollView::scrollContentsBy(int, int) {
    // A whole repaint runs settleVisible(), which lays out the rows that scroll into view.
    viewport()->update();
}

MoveListScrollView::Hit MoveListScrollView::hitAt(QPoint viewportPoint) {
    const QPointF content(viewportPoint.x(), viewportPoint.y() + verticalScrollBar()->value());
    const int index = rowAt(content.y());
    if (index < 0)
        return {};
    const Slot& slot = slots_[std::size_t(index)];
    // rowAt() answers with the nearest row even for points in the banners or below the last row;
    // those are not hits.
    if (content.y() < slot.y || content.y() >= slot.y + slot.height)
        return {};
    if (!layoutValid(index))
        layOut(index);
    const QPointF local = content - QPointF(0, slot.y);
    if (slot.pair) {
        if (const MoveCellLayout* cell = slot.pair->cellAt(local))
            return {Hit::cell, cell->node, {}, slot.pair->helpTextAt(local)};
        return {};
    }
    const CrossroadsRowLayout::Hit hit = slot.crossroads->hitAt(local);
    switch (hit.kind) {
    case CrossroadsRowLayout::Hit::header:
        return {Hit::header, hit.node, {}, hit.tooltip};
    case CrossroadsRowLayout::Hit::cell:
        return {Hit::cell, hit.node, hit.optionID, hit.tooltip};
    case CrossroadsRowLayout::Hit::comment:
        return {Hit::comment, hit.node, hit.optionID, hit.tooltip};
    case CrossroadsRowLayout::Hit::unfold:
        return {Hit::unfold, nullptr, hit.optionID, hit.tooltip};
    // The letter reacts to no click, but its tooltip is passed on.
    case CrossroadsRowLayout::Hit::letter:
    case CrossroadsRowLayout::Hit::none:
        return {Hit::none, nullptr, hit.optionID, hit.tooltip};
    }
    return {};
}

bool MoveListScrollView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Rows are painted rather than being widgets, so the text comes from a hit test at the
        // pointer.
        const QString text = hitAt(help->pos()).tooltip;
        const bool enabled = !tooltips_ || tooltips_->enabled();
        if (enabled && !text.isEmpty())
            QToolTip::showText(help->globalPos(), displayedTooltip(text), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void MoveListScrollView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const Hit hit = hitAt(event->position().toPoint());
    pressed_ = {hit.kind, hit.node, hit.option};
}

void MoveListScrollView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    // Taking the press out leaves it empty, so one press serves one release at most.
    const Pressed pressed = std::exchange(pressed_, {});
    const Hit hit = hitAt(event->position().toPoint());
    // A click counts only if it ends on what it began on. Unfold buttons have no node, so the
    // option is what tells two of them apart.
    if (hit.kind == Hit::none || hit.kind != pressed.kind || hit.node != pressed.node ||
        hit.option != pressed.option)
        return;
    switch (hit.kind) {
    case Hit::cell:
    case Hit::header:
    case Hit::comment:
        emit moveTapped(hit.node);
        break;
    case Hit::unfold:
        unfoldVariation(hit.option);
        break;
    case Hit::none:
        break;
    }
}

// Qt sends this in place of the second press, so pressed_ stays as the first release left it and
// the release that follows taps nothing. The move is tapped before its comment is opened, so
// listeners hear of the move first.
void MoveListScrollView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    const Hit hit = hitAt(event->position().toPoint());
    if (hit.kind != Hit::cell)
        return;
    emit moveTapped(hit.node);
    emit contextActionRequested(hit.node, {MoveListView::ContextAction::editComment, std::nullopt});
}

void MoveListScrollView::contextMenuEvent(QContextMenuEvent* event) {
    const Hit hit = hitAt(event->pos());
    if (hit.kind != Hit::cell)
        return QAbstractScrollArea::contextMenuEvent(event);
    const MoveNode::Ptr node = hit.node;
    const QPointer<MoveListScrollView> self(this);
    // popup() returns at once, so the callback outlives this function and keeps its own pointer to
    // the node and a guarded one to the view.
    const auto send = [self, node](MoveListView::ContextAction action) {
        if (self)
            emit self->contextActionRequested(node, action);
    };
    if (menu_)
        menu_->deleteLater();
    menu_ = buildMoveContextMenu(moveContextMenu(rowContext(), *node), send, this);
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    menu_->popup(event->globalPos());
}

} // namespace corvane
