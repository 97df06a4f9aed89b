/*
 * Holds one game as a tree of moves with its tags, current node, undo state and unsaved flag, and
 * announces changes through signals. Navigation raises only treeVersion_, while structural edits
 * also raise structureVersion_, the stamp that tells whether the cached main line and position
 * index still fit the tree. Edits report through markChanged, which also settles the unsaved flag,
 * and markClean clears it after a save or an undo back to the saved state. Signals sent through
 * notify are held back during an import.
 */
#include "core/model/GameDocument.h"

#include "core/positions/PositionKey.h"
#include "core/util/RandomUuid.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <deque>

namespace corvane {

namespace {

// The C locale keeps the digits plain ASCII whatever the user's language, as a PGN date needs.
QString today() {
    return QLocale::c().toString(QDate::currentDate(), QStringLiteral("yyyy.MM.dd"));
}

// A study is marked by this tag among the other tags, so the mark travels with the tags.
const QString typeTag = QStringLiteral("Type");
const QString studyType = QStringLiteral("Study");

std::optional<QUrl> webAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // Text without a scheme can still parse as a valid relative address, so the scheme is checked
    // as well.
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

} // namespace

// Nodes whose positions give the same key share one entry in the position index.
QString positionIndexKey(const chess::Position& position) {
    return PositionKey::canonical(position).fen4;
}

// The current node starts out as the root itself, so root_ has to be initialised before
// currentNode_.
GameDocument::GameDocument(const chess::Position& start, GameTags tags, QObject* parent)
    : QObject(parent), id_(randomUuid()), root_(MoveNode::makeRoot(start)), currentNode_(root_),
      tags_(std::move(tags)) {
    // Undoing back to the saved state leaves nothing to save.
    undoManager_.setCleanHandler([this] { markClean(); });
}

GameDocument::~GameDocument() = default;

std::unique_ptr<GameDocument> GameDocument::newCasualGame() {
    GameTags tags;
    tags.event = QStringLiteral("Casual Game");
    tags.date = today();
    tags.white = QStringLiteral("White");
    tags.black = QStringLiteral("Black");
    return std::make_unique<GameDocument>(chess::Position::standard(), std::move(tags));
}

std::unique_ptr<GameDocument> GameDocument::newStudy(const QString& title) {
    GameTags tags;
    tags.event = title.isEmpty() ? QStringLiteral("Untitled Study") : title;
    tags.date = today();
    // A dash stands in for both players; a study takes its title from the event instead.
    tags.white = QStringLiteral("\u2014");
    tags.black = QStringLiteral("\u2014");
    tags.other.insert(typeTag, studyType);
    return std::make_unique<GameDocument>(chess::Position::standard(), std::move(tags));
}

// Takes the signal as a member pointer so that the import check sits in one place. Signals dropped
// during an import are not sent later.
void GameDocument::notify(void (GameDocument::*signal)()) {
    if (!isImporting_)
        (this->*signal)();
}

void GameDocument::setRoot(MoveNode::Ptr root) {
    // Compared by id, so swapping in another object with the same id replaces the tree and drops
    // the caches but sends no signal. The current node is not moved; the caller has to set one
    // that belongs to the new tree.
    const bool same = root_ && root && root_->id() == root->id();
    if (root_ != root) {
        // The caches describe the old tree whatever the versions say.
        mainLineCache_.reset();
        positionIndexCache_.reset();
    }
    root_ = std::move(root);
    if (!same)
        notify(&GameDocument::rootChanged);
}

void GameDocument::setCurrentNode(MoveNode::Ptr node) {
    const bool same = currentNode_ && node && currentNode_->id() == node->id();
    currentNode_ = std::move(node);
    if (!same)
        notify(&GameDocument::currentNodeChanged);
}

void GameDocument::setTags(const GameTags& tags) {
    if (tags == tags_)
        return;
    tags_ = tags;
    notify(&GameDocument::tagsChanged);
}

void GameDocument::setFileURL(std::optional<QUrl> url) {
    if (url == fileURL_)
        return;
    fileURL_ = std::move(url);
    notify(&GameDocument::fileURLChanged);
}

// Follows the first child from the root, which is itself left out. The reference lasts only until
// the cache is rebuilt or reset, so don't hold it across an edit.
const std::vector<MoveNode::Ptr>& GameDocument::mainLine() const {
    if (mainLineCache_ && mainLineCache_->version == structureVersion_)
        return mainLineCache_->list;
    std::vector<MoveNode::Ptr> list;
    for (const MoveNode* node = root_.get(); !node->children().empty(); node = node->children().front().get())
        list.push_back(node->children().front());
    mainLineCache_ = MainLineCache{structureVersion_, std::move(list)};
    return mainLineCache_->list;
}

const GameDocument::PositionIndex& GameDocument::positionIndex() const {
    if (positionIndexCache_ && positionIndexCache_->version == structureVersion_)
        return positionIndexCache_->index;
    PositionIndex index;
    // Breadth first, so when a position occurs more than once the node nearest the root gets the
    // entry: try_emplace keeps the first one. The queue points into the tree's own child lists,
    // which must not change during the walk.
    std::deque<const MoveNode::Ptr*> queue{&root_};
    while (!queue.empty()) {
        const MoveNode::Ptr& node = *queue.front();
        queue.pop_front();
        index.try_emplace(positionIndexKey(node->position()), node);
        for (const MoveNode::Ptr& child : node->children())
            queue.push_back(&child);
    }
    positionIndexCache_ = PositionIndexCache{structureVersion_, std::move(index)};
    return positionIndexCache_->index;
}

// Updates the index in place to spare a full rebuild after each added move. Call it once
// structureVersion_ has been raised, with the version from before the edit. A cache that was
// already out of date then is left alone, since stamping it as current would hide the edits it
// missed.
void GameDocument::indexNodesAdded(const std::vector<MoveNode::Ptr>& nodes, qint64 versionBefore) {
    if (!positionIndexCache_ || positionIndexCache_->version != versionBefore)
        return;
    for (const MoveNode::Ptr& node : nodes)
        positionIndexCache_->index.try_emplace(positionIndexKey(node->position()), node);
    positionIndexCache_->version = structureVersion_;
}

void GameDocument::indexSubtreeRemoved(const MoveNode& subtreeRoot, qint64 versionBefore) {
    if (!positionIndexCache_ || positionIndexCache_->version != versionBefore)
        return;
    PositionIndex& index = positionIndexCache_->index;
    std::vector<const MoveNode*> pending{&subtreeRoot};
    while (!pending.empty()) {
        const MoveNode* node = pending.back();
        pending.pop_back();
        const auto it = index.find(positionIndexKey(node->position()));
        // The entry may belong to another node with the same position outside the subtree; only an
        // entry for this very node is erased.
        if (it != index.end() && it->second.get() == node)
            index.erase(it);
        for (const MoveNode::Ptr& child : node->children())
            pending.push_back(child.get());
    }
    positionIndexCache_->version = structureVersion_;
}

// Carries the index over a version change that did not affect it, so the next lookup need not
// rebuild it.
void GameDocument::indexUnchanged(qint64 versionBefore) {
    if (positionIndexCache_ && positionIndexCache_->version == versionBefore)
        positionIndexCache_->version = structureVersion_;
}

bool GameDocument::isStudy() const {
    const auto it = tags_.other.constFind(typeTag);
    return it != tags_.other.cend() && *it == studyType;
}

// Switching off removes the tag whatever its value was.
void GameDocument::setStudy(bool study) {
    mutateTags([&](GameTags& tags) {
        if (study)
            tags.other.insert(typeTag, studyType);
        else
            tags.other.remove(typeTag);
    });
}

// "?" is PGN's mark for an unknown value; it is shown as empty here, and setEvent turns empty back
// into "?".
QString GameDocument::event() const {
    return tags_.event == u'?' ? QString() : tags_.event;
}

void GameDocument::setEvent(const QString& event) {
    mutateTags([&](GameTags& tags) { tags.event = event.isEmpty() ? QStringLiteral("?") : event; });
}

// A study with a blank or unknown event falls through to the file name, or to the players while
// there is no file. Only the last suffix is cut: "a.b.pgn" gives "a.b".
QString GameDocument::title() const {
    if (isStudy()) {
        const QString trimmed = tags_.event.trimmed();
        if (!trimmed.isEmpty() && trimmed != u'?')
            return trimmed;
    }
    if (!fileURL_)
        return tags_.white + QStringLiteral(" vs ") + tags_.black;
    return QFileInfo(fileURL_->path()).completeBaseName();
}

std::optional<QString> GameDocument::playersName() const {
    const auto known = [](const QString& name) {
        return !name.trimmed().isEmpty() && name.trimmed() != u'?';
    };
    if (isStudy() || !known(tags_.white) || !known(tags_.black))
        return std::nullopt;
    return tags_.white.trimmed() + QStringLiteral(" – ") + tags_.black.trimmed();
}

std::optional<QUrl> GameDocument::gameURL() const {
    const auto link = tags_.other.constFind(QStringLiteral("Link"));
    // A Link tag decides alone: if it holds no web address the result is none, and the site is not
    // tried.
    if (link != tags_.other.cend())
        return webAddress(*link);
    if (tags_.site == u'?')
        return std::nullopt;
    return webAddress(tags_.site);
}

chess::TagRecord GameDocument::rulesTags() const {
    chess::TagRecord record;
    record.event = tags_.event.toStdString();
    record.site = tags_.site.toStdString();
    record.date = tags_.date.toStdString();
    record.round = tags_.round.toStdString();
    record.white = tags_.white.toStdString();
    record.black = tags_.black.toStdString();
    record.result = GameResultInfo::rawValue(tags_.result).toStdString();
    // Each table entry pairs a tag name with a field of the record. Other tags that are not in the
    // table are not passed on.
    for (const auto& [name, field] : rulesNamedTags()) {
        const auto it = tags_.other.constFind(QLatin1String(name));
        if (it != tags_.other.cend())
            record.*field = it->toStdString();
    }
    return record;
}

// Builds a record of a single line: the first child at each step that is not ephemeral, with no
// variations. nodeIDs leads from a move's index in the record back to its tree node; the start
// index has no entry.
GameDocument::RulesGame GameDocument::rulesGame() const {
    RulesGame result{chess::GameRecord(root_->position(), rulesTags()), {}};
    chess::MoveIndex current = result.game.startIndex();
    auto firstOrdinaryChild = [](const MoveNode& node) -> const MoveNode* {
        for (const MoveNode::Ptr& child : node.children())
            if (!child->isEphemeral())
                return child.get();
        return nullptr;
    };
    for (const MoveNode* node = firstOrdinaryChild(*root_); node && node->move();
         node = firstOrdinaryChild(*node)) {
        const auto index = result.game.append(*node->move(), current);
        // A move the record refuses ends the line, and the moves before it are kept.
        if (!index)
            break;
        current = *index;
        result.nodeIDs[current] = node->id();
    }
    return result;
}

// Climbs from the node to its topmost parent, so the cost is the node's depth and not the size of
// the tree. A node cut off from this tree never reaches root_.
bool GameDocument::contains(const MoveNode& node) const {
    if (&node == root_.get())
        return true;
    for (MoveNode::Ptr p = node.parent(); p; p = p->parent())
        if (p == root_)
            return true;
    return false;
}

bool GameDocument::isInSubtree(const MoveNode& node, const MoveNode& ancestor) {
    if (&node == &ancestor)
        return true;
    for (MoveNode::Ptr p = node.parent(); p; p = p->parent())
        if (p.get() == &ancestor)
            return true;
    return false;
}

// For navigation: structureVersion_ stays as it is, so the caches remain valid and the document
// does not become unsaved.
void GameDocument::raiseTreeVersion() {
    ++treeVersion_;
    notify(&GameDocument::treeVersionChanged);
}

void GameDocument::goForward() {
    if (currentNode_->children().empty())
        return;
    setCurrentNode(currentNode_->children().front());
    raiseTreeVersion();
}

void GameDocument::goBack() {
    MoveNode::Ptr parent = currentNode_->parent();
    if (!parent)
        return;
    setCurrentNode(std::move(parent));
    raiseTreeVersion();
}

void GameDocument::goToStart() {
    setCurrentNode(root_);
    raiseTreeVersion();
}

// Goes on from the current node, so inside a variation it ends at the end of that variation, not
// of the main line.
void GameDocument::goToEnd() {
    MoveNode::Ptr node = currentNode_;
    while (!node->children().empty())
        node = node->children().front();
    setCurrentNode(std::move(node));
    raiseTreeVersion();
}

void GameDocument::goTo(const MoveNode::Ptr& node) {
    // Refusing nodes from elsewhere keeps the current node inside the tree.
    if (!node || !contains(*node))
        return;
    setCurrentNode(node);
    raiseTreeVersion();
}

// Both versions are raised before either signal goes out, so a listener that asks for the main
// line or the index gets a fresh one.
void GameDocument::markChanged(bool dirty, bool structural) {
    ++treeVersion_;
    if (structural)
        ++structureVersion_;
    notify(&GameDocument::treeVersionChanged);
    if (structural)
        notify(&GameDocument::structureVersionChanged);
    // A change no undo step records cannot be undone back to the saved state.
    if (dirty && !isImporting_ && !stepRegistered_ && !undoManager_.isUndoing() && !undoManager_.isRedoing())
        undoManager_.discardCleanState();
    // The mark covers one change only; left set, it would make the next unrecorded change look
    // undoable.
    stepRegistered_ = false;
    if (dirty && !isImporting_ && !isDirty_) {
        isDirty_ = true;
        emit dirtyChanged();
    }
}

// Swaps in a new tree and keeps the user's place as far as the moves allow. The root must not be
// null.
void GameDocument::replaceContent(MoveNode::Ptr root, GameTags tags) {
    std::vector<chess::Move> path;
    // Collects the moves from the current node up to the root, which has none, and so in reverse
    // order.
    for (const MoveNode* node = currentNode_.get(); node && node->move(); node = node->parent().get())
        path.push_back(*node->move());
    MoveNode::Ptr current = root;
    // Replays the path from its first move and stops where the new tree lacks the next one. If the
    // user stood after e4 e5 Nf3 and the new tree ends at e5, the node for e5 becomes current.
    for (auto move = path.rbegin(); move != path.rend(); ++move) {
        const auto& children = current->children();
        const auto next = std::find_if(children.cbegin(), children.cend(), [&](const MoveNode::Ptr& child) {
            return !child->isEphemeral() && matchesMove(child->move(), *move);
        });
        if (next == children.cend())
            break;
        current = *next;
    }
    // The recorded steps belong to the old tree and must not be applied to the new one.
    undoManager_.removeAllActions();
    ephemeralRootNode_.reset();
    mainLineCache_.reset();
    positionIndexCache_.reset();
    // All in place before anyone hears of it: no listener sees a current node outside the tree.
    root_ = std::move(root);
    currentNode_ = std::move(current);
    tags_ = std::move(tags);
    notify(&GameDocument::rootChanged);
    notify(&GameDocument::tagsChanged);
    notify(&GameDocument::currentNodeChanged);
    // Raises both versions without marking the document unsaved; markClean then makes the new
    // content the saved state.
    markChanged(false, true);
    markClean();
}

void GameDocument::markClean() {
    // Runs even when nothing is unsaved, so that the undo manager takes the present state as the
    // one to return to.
    undoManager_.setClean();
    if (!isDirty_)
        return;
    isDirty_ = false;
    notify(&GameDocument::dirtyChanged);
}

} // namespace corvane
