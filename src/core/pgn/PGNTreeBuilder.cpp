#include "core/pgn/PGNTreeBuilder.h"

#include "core/pgn/PGNDocumentImporter.h"

#include "chess/PgnReader.h"
#include "core/util/RandomUuid.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::PGNDocumentImporter {

namespace {

std::optional<NAG> nagOf(int glyph) {
    // $7 and above are move glyphs the document has no mark for.
    if (glyph >= 1 && glyph <= 6)
        return NAGInfo::fromNumericCode(glyph);
    return std::nullopt;
}

bool isMoveGlyph(int glyph) {
    return glyph >= 1 && glyph <= 9;
}

void joinComment(std::string& into, std::string_view text) {
    if (!into.empty())
        into += ' ';
    into.append(text);
}

void applyMoveComment(MoveNode& node, const std::string& comment) {
    if (comment.empty())
        return;
    CommentCommands commands =
        applyComment(node, QString::fromUtf8(comment.data(), qsizetype(comment.size())));
    node.setClockSecondsRemaining(commands.clockSeconds);
    node.setName(std::move(commands.branchName));
}

// A move the reader can hold where it stands only when it is illegal or
// ambiguous there: that line is dropped and counted. Anything else (a pass, a
// text that is no move) fails the read, so the caller's recovery takes over.
chess::PgnBadMoveAction actionFor(const chess::PgnBadMove& bad) {
    if (bad.problem == chess::PgnMoveProblem::illegal || bad.problem == chess::PgnMoveProblem::ambiguous)
        return chess::PgnBadMoveAction::skipLine;
    return chess::PgnBadMoveAction::fail;
}

// Thrown by a builder to stop the reader once nothing more of the game can be kept.
struct StopReading {};

// What both builders share: tags, the starting position and the comment before the first move.
class ReaderBase : public chess::PgnVisitor {
  public:
    chess::TagRecord tags;
    chess::Position startPosition = chess::Position::standard();
    std::string rootComment;

    std::string termination;
    bool sawMove = false;
    // A move of the main line could not be played: the game stops before it.
    bool mainLineCut = false;
    bool hasResultTag = false;
    int tagCount = 0;
    QStringList skippedTags;

    void tag(std::string_view name, std::string_view value) override {
        hasResultTag = hasResultTag || name == "Result";
        ++tagCount;
        tags.set(name, std::string(value));
    }
    void start(const chess::Position& position, bool) override { startPosition = position; }
    void result(std::string_view text) override { termination = text; }
    void move(const chess::PgnMoveEvent&) override { sawMove = true; }
    chess::PgnBadMoveAction badMove(const chess::PgnBadMove& bad) override {
        sawMove = true;
        return actionFor(bad);
    }
    void badTag(std::string_view lineText, int) override {
        skippedTags.append(QString::fromUtf8(lineText.data(), qsizetype(lineText.size())).trimmed());
    }
};

// Builds nodes as moves are read, in text order. Exact while the game stays
// within the limit; past it the caller rebuilds with TreeRecorder, which keeps
// the nodes in the order the limit must respect.
class StreamingBuilder final : public ReaderBase {
  public:
    explicit StreamingBuilder(int64_t limit) : limit_(limit) {}

    int64_t nodes = 0;
    int64_t abandoned = 0;
    bool overflow = false;
    std::shared_ptr<GameDocument> document;

    void start(const chess::Position& position, bool setUp) override {
        ReaderBase::start(position, setUp);
        document = std::make_shared<GameDocument>(position, GameTags::fromRulesTags(tags));
        document->setImporting(true);
        lines_.push_back(Line{document->root(), nullptr, {}});
    }

    void move(const chess::PgnMoveEvent& event) override {
        ReaderBase::move(event);
        if (nodes >= limit_) {
            overflow = true;
            throw StopReading{};
        }
        Line& line = lines_.back();
        MoveNode::Ptr node = MoveNode::makeChild(randomUuid(), event.move, event.after, line.next);
        line.next->appendChild(node);
        ++nodes;
        if (!line.pendingComment.empty()) {
            comments_.emplace_back(node.get(), std::move(line.pendingComment));
            line.pendingComment.clear();
        }
        line.last = node.get();
        line.next = std::move(node);
        glyphTarget_ = line.last;
    }

    void comment(std::string_view text) override {
        Line& line = lines_.back();
        if (line.last) {
            if (comments_.empty() || comments_.back().first != line.last)
                comments_.emplace_back(line.last, std::string());
            joinComment(comments_.back().second, text);
        } else if (lines_.size() == 1) {
            joinComment(rootComment, text);
        } else {
            // Before a variation's first move: kept with that move.
            joinComment(line.pendingComment, text);
        }
    }

    void glyph(int number) override {
        if (!glyphTarget_ || !isMoveGlyph(number))
            return;
        glyphTarget_->setNag(nagOf(number));
        glyphTarget_ = nullptr;
    }

    void variationStart() override {
        const Line& line = lines_.back();
        // An alternative to the line's last move hangs from that move's parent.
        MoveNode::Ptr from = line.last ? line.last->parent() : line.next;
        lines_.push_back(Line{std::move(from), nullptr, {}});
        glyphTarget_ = nullptr;
    }

    void variationEnd() override {
        if (lines_.size() <= 1)
            return;
        lines_.pop_back();
        glyphTarget_ = nullptr;
    }

    chess::PgnBadMoveAction badMove(const chess::PgnBadMove& bad) override {
        const chess::PgnBadMoveAction action = ReaderBase::badMove(bad);
        if (action == chess::PgnBadMoveAction::skipLine) {
            if (lines_.size() == 1)
                mainLineCut = true;
            else
                ++abandoned;
        }
        glyphTarget_ = nullptr;
        return action;
    }

    void applyComments() {
        for (const auto& [node, text] : comments_)
            applyMoveComment(*node, text);
        comments_.clear();
    }

  private:
    struct Line {
        MoveNode::Ptr next;       // the node the line's next move hangs from
        MoveNode* last = nullptr; // the line's last move, none before its first
        std::string pendingComment;
    };

    int64_t limit_;
    std::vector<Line> lines_;
    std::vector<std::pair<MoveNode*, std::string>> comments_;
    MoveNode* glyphTarget_ = nullptr;
};

// Records the move tree compactly (no positions), so that the nodes kept under
// the limit can be chosen depth first with the main line first. Only what can
// still be kept is recorded: no node deeper than the limit, no more main-line
// moves than the limit (reading stops there), and a bounded number of
// variation moves, so a huge text costs bounded memory.
class TreeRecorder final : public ReaderBase {
  public:
    struct Record {
        chess::Move move;
        int parent = -1;
        int depth = 0;
        int firstChild = -1;
        int lastChild = -1;
        int nextSibling = -1;
        int glyph = 0; // the first move glyph, 0 when none
        bool bad = false;
        std::string comment;
    };

    explicit TreeRecorder(int64_t limit) : limit_(limit), variationLimit_(4 * limit) {}

    std::vector<Record> records{Record{}}; // record 0 is the starting position

    void move(const chess::PgnMoveEvent& event) override {
        Line& line = lines_.back();
        const bool mainLine = lines_.size() == 1;
        const int parent = line.next;
        line.lastParent = parent;
        line.sawMove = true;
        glyphTarget_ = -1;
        if (parent < 0 || !canRecord(parent, mainLine)) {
            // This move and the rest of its line cannot be kept.
            line.next = -1;
            line.last = -1;
            line.pendingComment.clear();
            return;
        }
        const int index = add(parent, event.move, false, mainLine);
        records[index].comment = std::move(line.pendingComment);
        line.pendingComment.clear();
        line.last = index;
        line.next = index;
        glyphTarget_ = index;
        if (mainLine && ++mainMoves_ >= limit_)
            throw StopReading{}; // the main line alone fills the limit
    }

    void comment(std::string_view text) override {
        Line& line = lines_.back();
        if (line.last >= 0)
            joinComment(records[line.last].comment, text);
        else if (!line.sawMove && lines_.size() == 1)
            joinComment(rootComment, text);
        else if (!line.sawMove)
            joinComment(line.pendingComment, text);
    }

    void glyph(int number) override {
        if (glyphTarget_ < 0 || !isMoveGlyph(number))
            return;
        records[glyphTarget_].glyph = number;
        glyphTarget_ = -1;
    }

    void variationStart() override {
        // An alternative to the line's last move hangs from that move's parent.
        lines_.push_back(Line{lines_.back().lastParent, -1, -1, false, {}});
        glyphTarget_ = -1;
    }

    void variationEnd() override {
        if (lines_.size() > 1)
            lines_.pop_back();
        glyphTarget_ = -1;
    }

    chess::PgnBadMoveAction badMove(const chess::PgnBadMove& bad) override {
        const chess::PgnBadMoveAction action = actionFor(bad);
        const bool mainLine = lines_.size() == 1;
        if (action == chess::PgnBadMoveAction::skipLine && mainLine)
            mainLineCut = true;
        // Kept as a marker: it counts as abandoned only if the walk reaches it.
        const int parent = lines_.back().next;
        if (action == chess::PgnBadMoveAction::skipLine && !mainLine && parent >= 0 &&
            canRecord(parent, false))
            add(parent, chess::Move(), true, false);
        glyphTarget_ = -1;
        return action;
    }

  private:
    struct Line {
        int next = 0;        // the record the next move hangs from, -1 once the line is dropped
        int last = -1;       // the line's last recorded move
        int lastParent = -1; // the parent of the line's last move, recorded or not
        bool sawMove = false;
        std::string pendingComment;
    };

    bool canRecord(int parent, bool mainLine) const {
        return records[parent].depth < limit_ && (mainLine || variationMoves_ < variationLimit_);
    }

    int add(int parent, chess::Move move, bool bad, bool mainLine) {
        const int index = static_cast<int>(records.size());
        Record record;
        record.move = move;
        record.parent = parent;
        record.depth = records[parent].depth + 1;
        record.bad = bad;
        records.push_back(std::move(record));
        Record& p = records[parent];
        if (p.lastChild < 0)
            p.firstChild = index;
        else
            records[p.lastChild].nextSibling = index;
        p.lastChild = index;
        if (!mainLine)
            ++variationMoves_;
        return index;
    }

    int64_t limit_;
    int64_t variationLimit_;
    int64_t mainMoves_ = 0;
    int64_t variationMoves_ = 0;
    std::vector<Line> lines_{Line{}};
    int glyphTarget_ = -1;
};

// Reads the game into the builder; the library's reason when it refuses the text.
std::optional<chess::PgnError> read(std::string_view text, chess::PgnVisitor& builder) {
    try {
        chess::PgnReadResult result = chess::readPgnGame(text, builder);
        if (result.error)
            return std::move(result.error);
    } catch (const StopReading&) {
        // The builder has all it can keep.
    }
    return std::nullopt;
}

void setError(BuiltGame& game, const chess::PgnError& error) {
    game.error = QString::fromStdString(error.message);
    game.errorKind = error.kind;
}

// Builds the kept nodes from a recorded tree: depth first with an explicit
// stack, each node's continuations pushed in reverse so the main one comes first.
void buildFromRecords(const TreeRecorder& recorder, GameDocument& document, int64_t limit, int64_t& nodes,
                      int64_t& abandoned) {
    struct PendingChild {
        int recordIndex;
        MoveNode::Ptr docParent;
    };
    std::vector<PendingChild> stack;
    auto pushChildren = [&](int record, const MoveNode::Ptr& parent) {
        const size_t first = stack.size();
        for (int c = recorder.records[record].firstChild; c >= 0; c = recorder.records[c].nextSibling)
            stack.push_back(PendingChild{c, parent});
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
    };
    pushChildren(0, document.root());
    while (!stack.empty()) {
        PendingChild entry = std::move(stack.back());
        stack.pop_back();
        if (nodes >= limit)
            break;
        const TreeRecorder::Record& record = recorder.records[entry.recordIndex];
        std::optional<chess::Position> after;
        if (!record.bad)
            after = entry.docParent->position().play(record.move);
        if (!after) {
            ++abandoned;
            continue;
        }
        MoveNode::Ptr node = MoveNode::makeChild(randomUuid(), record.move, *after, entry.docParent,
                                                 std::nullopt, nagOf(record.glyph));
        entry.docParent->appendChild(node);
        applyMoveComment(*node, record.comment);
        ++nodes;
        pushChildren(entry.recordIndex, node);
    }
}

} // namespace

CommentCommands applyComment(MoveNode& node, const QString& comment) {
    CommentCommands commands = parseCommentCommands(comment);
    node.setArrows(std::move(commands.arrows));
    node.setCircles(std::move(commands.circles));
    const QString text = commands.text.trimmed();
    node.setComment(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
    return commands;
}

BuiltGame buildGame(const QByteArray& utf8, int64_t nodeLimit) {
    const std::string_view text(utf8.constData(), size_t(utf8.size()));
    BuiltGame result;
    result.nodeLimit_ = nodeLimit;

    StreamingBuilder streaming(nodeLimit);
    if (const auto error = read(text, streaming)) {
        setError(result, *error);
        result.tagCount = streaming.tagCount;
        return result;
    }
    std::string rootComment;
    if (!streaming.overflow) {
        streaming.applyComments();
        result.document_ = std::move(streaming.document);
        result.nodes_ = streaming.nodes;
        result.abandoned = streaming.abandoned;
        result.mainLineCut = streaming.mainLineCut;
        rootComment = std::move(streaming.rootComment);
    } else {
        streaming.document.reset();
        TreeRecorder recorder(nodeLimit);
        if (const auto error = read(text, recorder)) {
            setError(result, *error);
            return result;
        }
        result.document_ =
            std::make_shared<GameDocument>(recorder.startPosition, GameTags::fromRulesTags(recorder.tags));
        result.document_->setImporting(true);
        buildFromRecords(recorder, *result.document_, nodeLimit, result.nodes_, result.abandoned);
        result.mainLineCut = recorder.mainLineCut;
        rootComment = std::move(recorder.rootComment);
    }
    if (!result.document_) {
        // A reader that reports no start: the game begins at the standard position.
        result.document_ = std::make_shared<GameDocument>(chess::Position::standard(),
                                                          GameTags::fromRulesTags(streaming.tags));
        result.document_->setImporting(true);
    }
    if (!rootComment.empty())
        applyComment(*result.document_->root(), QString::fromStdString(rootComment));
    // Without a Result tag, the game's termination marker tells it.
    if (!streaming.hasResultTag && !streaming.termination.empty()) {
        GameTags tags = result.document_->tags();
        tags.result = GameResultInfo::fromRawValue(QString::fromStdString(streaming.termination))
                          .value_or(GameResult::ongoing);
        result.document_->setTags(tags);
    }
    result.skippedTags = std::move(streaming.skippedTags);
    result.tagCount = streaming.tagCount;
    // A text of moves alone may well stop anywhere; a game with tags ends at its marker.
    result.unterminated =
        !streaming.overflow && streaming.termination.empty() && streaming.sawMove && streaming.tagCount > 0;
    result.mainLineEnd_ = result.document_->root();
    while (!result.mainLineEnd_->children().empty())
        result.mainLineEnd_ = result.mainLineEnd_->children().front();
    setLastAbandonedVariationCount(result.abandoned);
    return result;
}

void BuiltGame::setResult(GameResult gameResult) {
    if (!document_)
        return;
    GameTags tags = document_->tags();
    tags.result = gameResult;
    document_->setTags(tags);
}

std::optional<chess::Position> BuiltGame::mainLineEnd() const {
    if (!document_ || nodes_ >= nodeLimit_)
        return std::nullopt;
    return mainLineEnd_->position();
}

bool BuiltGame::appendToMainLine(chess::Move move) {
    if (!document_ || nodes_ >= nodeLimit_)
        return false;
    const MoveNode::Ptr& last = mainLineEnd_;
    const std::optional<chess::Position> after = last->position().play(move);
    if (!after)
        return false;
    MoveNode::Ptr node = MoveNode::makeChild(randomUuid(), move, *after, last);
    last->appendChild(node);
    mainLineEnd_ = std::move(node);
    ++nodes_;
    return true;
}

std::shared_ptr<GameDocument> BuiltGame::finish() {
    std::shared_ptr<GameDocument> document = std::move(document_);
    document->setImporting(false);
    document->undoManager().removeAllActions();
    document->goToStart();
    document->markClean();
    return document;
}

} // namespace corvane::PGNDocumentImporter
