/*
 * Turns the studies store into the list, titles, metadata and main-line preview that the browser
 * draws, and holds the choices its regions share. Setters that emit a signal compare first and
 * stay quiet on an equal value, so regions can feed one another without looping. The list is not
 * kept: each request builds it anew from the folder choice, the search text and the sort key.
 * Metadata and the main line may need the study file, so they are produced on a later turn of the
 * event loop, behind a flag the caller can raise to cancel. Folder edits reach the store only
 * after their question is accepted.
 */
#include "app/studies/MyStudiesBrowserModel.h"

#include "core/model/GameDocument.h"
#include "core/model/MoveLabels.h"
#include "core/settings/Settings.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudiesStore.h"
#include "core/studies/StudyMetadataBuilder.h"
#include "core/studies/StudySorting.h"

#include <QCollator>
#include <QLocale>
#include <QTimer>

#include <algorithm>

namespace corvane {

namespace {

// Counts moves that have a text, not nodes: computeMetadata stops once this many are collected.
constexpr int firstMovesPlies = 5;

// White gives 0, black 1 and no colour 2, so an ascending sort puts the studies without a colour
// last.
int colorRank(const std::optional<chess::Color>& color) {
    if (!color)
        return 2;
    return *color == chess::Color::white ? 0 : 1;
}

// A study without a colour counts as not black, so its board is not flipped.
bool isBlack(const StudyEntry& study) {
    return study.studyColor == chess::Color::black;
}

} // namespace

// These texts are what the settings hold, so changing one makes a stored choice unreadable and the
// list falls back to the recent order.
QString MyStudiesBrowserModel::rawValue(SortKey key) {
    switch (key) {
    case SortKey::recent:
        return QStringLiteral("recent");
    case SortKey::title:
        return QStringLiteral("title");
    case SortKey::color:
        return QStringLiteral("color");
    }
    // Reached only by a value outside the enum; it also gives every path of the function a return.
    return QStringLiteral("recent");
}

// Compares with the output of rawValue, so the two directions cannot drift apart. The match is
// exact: "title" is found, "Title" is not. A new sort key must be added to this list as well as to
// rawValue.
std::optional<MyStudiesBrowserModel::SortKey> MyStudiesBrowserModel::sortKeyFromRaw(const QString& raw) {
    for (SortKey key : {SortKey::recent, SortKey::title, SortKey::color})
        if (rawValue(key) == raw)
            return key;
    return std::nullopt;
}

MyStudiesBrowserModel::MyStudiesBrowserModel(StudiesStore& store, Settings& settings,
                                             RepertoirePerformance& performance, QObject* parent)
    : QObject(parent), store_(store), settings_(settings), performance_(performance),
      notationStyle_(storedNotationStyle()) {
    // Studies and folders are announced as one signal, because a change of either can alter the
    // list, the folder paths and the counts.
    connect(&store, &StudiesStore::entriesChanged, this, &MyStudiesBrowserModel::storeChanged);
    connect(&store, &StudiesStore::studyFoldersChanged, this, &MyStudiesBrowserModel::storeChanged);
    // Listening to the settings rather than to setSortKey means a change of the key made elsewhere
    // is announced too.
    connect(&settings, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(sortKeySetting))
            emit sortKeyChanged();
    });
    // Every recorded answer lands here: the drill figures are read again once
    // the answers of a turn are in.
    connect(&performance, &RepertoirePerformance::stateChanged, this, [this] {
        // Folds a burst into one refresh: three answers recorded in the same turn start one timer
        // and emit drillStatesChanged once.
        if (drillRefreshPending_)
            return;
        drillRefreshPending_ = true;
        QTimer::singleShot(0, this, [this] {
            // Lowered before the signal, so an answer recorded by a listener during the emit
            // starts a new refresh instead of being dropped.
            drillRefreshPending_ = false;
            emit drillStatesChanged();
        });
    });
}

// The folder signal goes out before the selection is emptied, so its listeners already see the new
// folder but still the old selection; selectionChanged follows if anything was selected.
void MyStudiesBrowserModel::setSelectedFolder(const SelectedFolder& folder) {
    if (folder == selectedFolder_)
        return;
    selectedFolder_ = folder;
    emit selectedFolderChanged();
    setSelectedStudyIDs({});
}

// Both copies of the selection are equal before selectionChanged goes out, so a listener may read
// either one.
void MyStudiesBrowserModel::setSelectedStudyIDs(const QSet<QUuid>& ids) {
    if (ids == selectedStudyIDs_)
        return;
    selectedStudyIDs_ = ids;
    // Checked first, so the two copies do not echo each other.
    if (listSelection_ != ids)
        listSelection_ = ids;
    emit selectionChanged();
}

// Stores the table's copy first, so the comparison inside setSelectedStudyIDs finds it equal and
// leaves it alone. The signal comes from there, and not at all if the main copy already holds
// these ids.
void MyStudiesBrowserModel::setListSelection(const QSet<QUuid>& ids) {
    if (ids == listSelection_)
        return;
    listSelection_ = ids;
    setSelectedStudyIDs(ids);
}

void MyStudiesBrowserModel::setHoveredDropTarget(const std::optional<SelectedFolder>& target) {
    if (target == hoveredDropTarget_)
        return;
    hoveredDropTarget_ = target;
    emit hoveredDropTargetChanged();
}

void MyStudiesBrowserModel::setCollapsedFolders(const QSet<QUuid>& folders) {
    if (folders == collapsedFolders_)
        return;
    collapsedFolders_ = folders;
    emit collapsedFoldersChanged();
}

// The text is kept as typed, spaces and case included; filteredStudies trims and lowers its own
// copy for the match.
void MyStudiesBrowserModel::setSearchText(const QString& text) {
    if (text == searchText_)
        return;
    searchText_ = text;
    emit searchTextChanged();
}

// May return a text that names no sort key, since the stored value is passed on unchecked;
// filteredStudies does the mapping.
QString MyStudiesBrowserModel::sortKey() const {
    return settings_.string(QLatin1String(sortKeySetting), QStringLiteral("recent"));
}

void MyStudiesBrowserModel::setSortKey(const QString& raw) {
    // The settings announce the change.
    settings_.setValue(QLatin1String(sortKeySetting), raw);
}

QString MyStudiesBrowserModel::boardThemeRaw() const {
    return settings_.string(QLatin1String(boardThemeSetting), QStringLiteral("brown"));
}

// Searches the whole store, not the filtered list, so a study hidden by the folder or the search
// is still found. An id whose study has left the store gives nothing, although it is still
// selected.
std::optional<StudyEntry> MyStudiesBrowserModel::detailStudy() const {
    if (selectedStudyIDs_.size() != 1)
        return std::nullopt;
    const QUuid id = *selectedStudyIDs_.cbegin();
    for (const StudyEntry& entry : store_.entries())
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

// Works in three steps: the folder picks the candidates, the search removes titles, the sort key
// orders what is left. Nothing is cached, so each call costs a full pass and a sort.
QList<StudyEntry> MyStudiesBrowserModel::filteredStudies() const {
    QList<StudyEntry> studies;
    switch (selectedFolder_.kind) {
    case SelectedFolder::Kind::all:
        studies = store_.entries();
        break;
    case SelectedFolder::Kind::orphan:
        for (const StudyEntry& entry : store_.entries())
            if (!entry.folderID)
                studies.append(entry);
        break;
    case SelectedFolder::Kind::folder:
        for (StudyEntry& entry : store_.studiesInFolderTree(selectedFolder_.id))
            studies.append(std::move(entry));
        break;
    }

    // A query of blanks alone trims to nothing and filters nothing. Otherwise the title must
    // contain the query as one piece: " sicil " finds "Défense sicilienne".
    const QString query = searchText_.trimmed().toLower();
    if (!query.isEmpty())
        studies.removeIf([&](const StudyEntry& entry) { return !entry.title.toLower().contains(query); });

    // A stored text that names no sort key is treated as the recent order, newest modification
    // first.
    switch (sortKeyFromRaw(sortKey()).value_or(SortKey::recent)) {
    case SortKey::recent:
        sortStudies(studies,
                    [](const StudyEntry& a, const StudyEntry& b) { return a.modifiedAt > b.modifiedAt; });
        break;
    case SortKey::title: {
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // One key per title, not one comparison of texts per step of the sort.
        QHash<QUuid, QCollatorSortKey> keys;
        // The comparison below dereferences the lookup unchecked. That holds because the keys are
        // built from the very list being sorted, so each id has one; do not alter the list in
        // between.
        keys.reserve(studies.size());
        for (const StudyEntry& entry : studies)
            keys.insert(entry.id, collator.sortKey(entry.title));
        sortStudies(studies, [&](const StudyEntry& a, const StudyEntry& b) {
            return keys.constFind(a.id)->compare(*keys.constFind(b.id)) < 0;
        });
        break;
    }
    case SortKey::color: {
        QHash<QUuid, QString> normalised;
        // Composed form makes an "é" typed as one character equal to an "e" followed by a
        // combining accent. Without it two titles that look the same could sort apart.
        normalised.reserve(studies.size());
        for (const StudyEntry& entry : studies)
            normalised.insert(entry.id, entry.title.normalized(QString::NormalizationForm_C));
        sortStudies(studies, [&](const StudyEntry& a, const StudyEntry& b) {
            const int rankA = colorRank(a.studyColor), rankB = colorRank(b.studyColor);
            // The title decides only between studies of the same colour. It compares character
            // codes, not the language's rules as the title sort does, so "Zug" comes before "abc".
            if (rankA != rankB)
                return rankA < rankB;
            return normalised.value(a.id) < normalised.value(b.id);
        });
        break;
    }
    }
    return studies;
}

// Counts over the whole store, whatever folder or search is active.
int MyStudiesBrowserModel::orphanCount() const {
    return int(std::count_if(store_.entries().cbegin(), store_.entries().cend(),
                             [](const StudyEntry& entry) { return !entry.folderID; }));
}

QString MyStudiesBrowserModel::folderTitle() const {
    switch (selectedFolder_.kind) {
    case SelectedFolder::Kind::all:
        return QStringLiteral("Toutes les études");
    case SelectedFolder::Kind::orphan:
        return QStringLiteral("Sans dossier");
    case SelectedFolder::Kind::folder:
        break;
    }
    // An empty path, as when the store has no name to give for the chosen id, falls back to a
    // generic title so the header is never blank.
    const QString path = store_.folderPath(selectedFolder_.id);
    return path.isEmpty() ? QStringLiteral("Dossier") : path;
}

QList<std::pair<QUuid, QString>> MyStudiesBrowserModel::folderChoices() const {
    QList<std::pair<QUuid, QString>> choices;
    for (const StudyFolder& folder : store_.studyFolders())
        choices.append({folder.id, store_.folderPath(folder.id)});
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Lets the collator read runs of digits as numbers, so "Partie 2" comes before "Partie 10".
    collator.setNumericMode(true);
    // Stable, so folders whose paths compare equal keep the store's order.
    std::stable_sort(choices.begin(), choices.end(), [&](const auto& a, const auto& b) {
        return compareAsFileBrowsers(collator, a.second, b.second) < 0;
    });
    return choices;
}

std::optional<QString> MyStudiesBrowserModel::studyFolderPath(const StudyEntry& study) const {
    if (!study.folderID)
        return std::nullopt;
    const QString path = store_.folderPath(study.folderID);
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

// The placeholder carries the year 1 as its time, so a caller can tell it from real metadata by
// asking isFreshFor again, as ensureMetadata does.
MyStudiesBrowserModel::StudyMetadata MyStudiesBrowserModel::cachedMetadata(const StudyEntry& study) const {
    const auto found = metadataCache_.constFind(study.id);
    if (found != metadataCache_.cend() && found->isFreshFor(study))
        return *found;
    return {};
}

// Returns a flag in both cases, so the caller can raise it without asking whether a task was
// started. The task holds its own copy of the study and is dropped if the model is destroyed
// first, since the model is the timer's context.
MyStudiesBrowserModel::Cancel MyStudiesBrowserModel::ensureMetadata(const StudyEntry& study) {
    auto cancel = std::make_shared<bool>(false);
    if (cachedMetadata(study).isFreshFor(study))
        return cancel;
    // After the pending drawing; cancelled or done meanwhile, nothing happens.
    QTimer::singleShot(0, this, [this, cancel, study] {
        if (*cancel || cachedMetadata(study).isFreshFor(study))
            return;
        metadataCache_.insert(study.id, computeMetadata(study));
        emit metadataChanged(study.id);
    });
    return cancel;
}

// Tries the store's record first, as it spares reading the file. Otherwise it derives the facts
// from the document and writes them back as a record. Filling metadataCache_ is left to
// ensureMetadata.
MyStudiesBrowserModel::StudyMetadata MyStudiesBrowserModel::computeMetadata(const StudyEntry& study) {
    StudyMetadata metadata;
    metadata.previewFlipped = isBlack(study);
    if (const std::optional<StudiesStore::StudyMetaRecord> record = store_.metaRecord(study)) {
        // A record without a first move is formatted from the default side and number.
        const StudiesStore::StudyMetaRecord::FirstMove first =
            record->firstMove.value_or(StudiesStore::StudyMetaRecord::FirstMove{});
        metadata.mainLineCount = record->mainLineCount;
        metadata.variationCount = record->variationCount;
        metadata.firstMovesPreview =
            StudyMetadataBuilder::formatMoves(record->firstMoves, first.side, first.number);
        if (record->previewFEN)
            metadata.previewPosition = chess::Position::fromFen(record->previewFEN->toStdString());
        // Keeps the time the facts were computed, not the time of this read, so a later
        // modification of the study still makes them stale.
        metadata.computedAt = record->computedAt;
        return metadata;
    }

    std::shared_ptr<GameDocument> document;
    try {
        document = store_.document(study);
    } catch (...) {
        document = nullptr;
    }
    // A file that throws and one that yields no document end the same way. No record is written,
    // so the failure is remembered only by whoever caches this result.
    if (!document) {
        // Fresh, so this screen does not read the file again until it changes.
        metadata.previewFlipped = false;
        metadata.computedAt = QDateTime::currentDateTimeUtc();
        return metadata;
    }

    const std::vector<MoveNode::Ptr>& mainLine = document->mainLine();
    const chess::Position start = document->root()->position();
    QStringList firstMoves;
    for (const MoveNode::Ptr& node : mainLine) {
        // Checked against the collected texts: a node without a text is skipped and does not use
        // up a place, so the preview may reach past the fifth node.
        if (firstMoves.size() >= firstMovesPlies)
            break;
        if (const std::optional<QString> san = node->san())
            firstMoves.append(*san);
    }
    // Taken from the starting position, because a study may begin in mid-game: with Black to move
    // at move 12 the numbering starts at Black's twelfth move. A number of 0 is raised to 1.
    const StudiesStore::StudyMetaRecord::FirstMove first{start.sideToMove(),
                                                         std::max(start.fullmoveNumber(), 1)};
    const auto previewPath = document->tags().other.constFind(QStringLiteral("PreviewPath"));
    const chess::Position preview = StudyMetadataBuilder::previewPosition(
        *document->root(), mainLine,
        previewPath == document->tags().other.cend() ? std::nullopt : std::optional(*previewPath));

    metadata.mainLineCount = int(mainLine.size());
    metadata.variationCount = StudyMetadataBuilder::variationCount(*document->root());
    metadata.firstMovesPreview = StudyMetadataBuilder::formatMoves(firstMoves, first.side, first.number);
    metadata.previewPosition = preview;
    metadata.computedAt = QDateTime::currentDateTimeUtc();

    StudiesStore::StudyMetaRecord record;
    record.mainLineCount = metadata.mainLineCount;
    record.variationCount = metadata.variationCount;
    // The bare moves are stored, not the formatted text. With the side and number kept beside
    // them, the branch above rebuilds the same preview from the record.
    record.firstMoves = firstMoves;
    record.previewFEN = QString::fromStdString(preview.fen());
    record.computedAt = metadata.computedAt;
    record.firstMove = first;
    store_.storeMetaRecord(std::move(record), study.id);
    return metadata;
}

// The line is gone before either signal is sent, so a listener to previewPlyChanged does not pair
// the reset ply with the old line.
void MyStudiesBrowserModel::clearMainLine() {
    const bool hadLine = mainLine_.has_value();
    mainLine_.reset();
    setPreviewPly(std::nullopt);
    if (hadLine)
        emit mainLineChanged();
}

// Only the id is compared, so a study already loaded is not read again even if it has changed;
// clearMainLine must come first for that. As with ensureMetadata, a flag comes back even when no
// task was started.
MyStudiesBrowserModel::Cancel MyStudiesBrowserModel::loadMainLine(const StudyEntry& study) {
    auto cancel = std::make_shared<bool>(false);
    if (mainLine_ && mainLine_->studyID == study.id)
        return cancel;
    QTimer::singleShot(0, this, [this, cancel, study] {
        if (!*cancel)
            buildMainLine(study);
    });
    return cancel;
}

// Replaces the line in one go and announces it, also when the document cannot be read: the view
// then learns that there is no line.
void MyStudiesBrowserModel::buildMainLine(const StudyEntry& study) {
    std::shared_ptr<GameDocument> document;
    try {
        document = store_.document(study);
    } catch (...) {
        document = nullptr;
    }
    if (!document) {
        mainLine_.reset();
        emit mainLineChanged();
        return;
    }
    const std::vector<MoveNode::Ptr>& line = document->mainLine();
    // A line of 95 moves gives 80 plies, 81 positions and 80 labels, and is marked as truncated.
    // Position 0 is the start and position n stands after the nth label.
    const qsizetype plies = std::min<qsizetype>(qsizetype(line.size()), previewPlies);
    MainLinePreview preview;
    preview.studyID = study.id;
    preview.flipped = isBlack(study);
    preview.isTruncated = qsizetype(line.size()) > plies;
    preview.positions.reserve(std::size_t(plies + 1));
    preview.positions.push_back(document->root()->position());
    for (qsizetype i = 0; i < plies; ++i) {
        const MoveNode& node = *line[std::size_t(i)];
        preview.positions.push_back(node.position());
        preview.labels.append(moveLabel(node, notationStyle_));
        const std::optional<chess::Move> move = node.move();
        // A node without a move still gets a pair, so index i means the same ply in labels and
        // moveSquares.
        preview.moveSquares.append(move ? std::pair{int(move->from), int(move->to)} : std::pair{0, 0});
    }
    mainLine_ = std::move(preview);
    emit mainLineChanged();
}

// Stores any number unchecked; stepPreview clamps its own, and boardPosition ignores one outside
// the line.
void MyStudiesBrowserModel::setPreviewPly(std::optional<int> ply) {
    if (ply == previewPly_)
        return;
    previewPly_ = ply;
    emit previewPlyChanged();
}

// With no ply chosen, stepping starts from the default one, cut to the line's length. On 30 labels
// a step of 1 goes from 10 to 11; on 6 labels it starts at 6 and stays there, while a step of -1
// gives 5.
void MyStudiesBrowserModel::stepPreview(int step) {
    const int labels = mainLine_ ? int(mainLine_->labels.size()) : 0;
    const int current = previewPly_.value_or(std::min(labels, defaultPreviewPly));
    setPreviewPly(std::clamp(current + step, 0, labels));
}

// Without a ply, without a line, or with a ply beyond its positions, the board falls back to the
// position of the metadata, which may itself be absent.
std::optional<chess::Position> MyStudiesBrowserModel::boardPosition(const StudyMetadata& metadata) const {
    if (previewPly_ && mainLine_ && *previewPly_ >= 0 &&
        std::size_t(*previewPly_) < mainLine_->positions.size())
        return mainLine_->positions[std::size_t(*previewPly_)];
    return metadata.previewPosition;
}

// Adds up all positions of the study, so a position answered often weighs more. With 6 hits and 2
// misses the total is 8 and the rate 0.75.
MyStudiesBrowserModel::DrillSummary MyStudiesBrowserModel::drillSummary(const QUuid& studyID) const {
    DrillSummary summary;
    qint64 hits = 0;
    for (const PositionStats& stats : performance_.drillState(studyID).positions) {
        hits += stats.hits;
        summary.totalAttempts += stats.hits + stats.misses;
    }
    // With no attempt the rate stays 0, which avoids dividing by zero; totalAttempts tells that
    // case from a study with misses alone.
    if (summary.totalAttempts >= 1)
        summary.successRate = double(hits) / double(summary.totalAttempts);
    return summary;
}

MyStudiesBrowserModel::AlertAnswer MyStudiesBrowserModel::runAlert(const AlertRequest& request) const {
    return alertRunner_ ? alertRunner_(request) : AlertAnswer{};
}

// Moves one index in from each end until they meet, so a text of blanks alone gives an empty
// string, which promptNewFolder takes as no name.
QString MyStudiesBrowserModel::trimSpacesAndTabs(const QString& text) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype from = 0, to = text.size();
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

void MyStudiesBrowserModel::promptNewFolder(const std::optional<QUuid>& parentID) {
    AlertRequest request;
    request.objectName = QStringLiteral("corvane.myStudies.alert.newFolder");
    // A parent the store no longer names gets the general wording instead of an empty pair of
    // quotes.
    const std::optional<QString> parentName = parentID ? store_.folderName(*parentID) : std::nullopt;
    request.message = parentName ? QStringLiteral("Nouveau sous-dossier dans « %1 »").arg(*parentName)
                                 : QStringLiteral("Nouveau dossier d'études");
    request.field = AlertRequest::Field{{}, QStringLiteral("Nom du dossier"), QSize(240, 22)};
    request.buttons = {QStringLiteral("Créer"), QStringLiteral("Annuler")};
    const AlertAnswer answer = runAlert(request);
    if (!answer.accepted())
        return;
    const QString name = trimSpacesAndTabs(answer.text);
    if (name.isEmpty())
        return;
    // A parent that has gone is passed all the same: the store files the folder at the top.
    store_.createFolder(name, parentID);
    // Opens the parent so the new folder can be seen. The set is edited as a copy because
    // setCollapsedFolders compares with the current one; changed in place, it would look equal and
    // send no signal.
    if (parentID && collapsedFolders_.contains(*parentID)) {
        QSet<QUuid> collapsed = collapsedFolders_;
        collapsed.remove(*parentID);
        setCollapsedFolders(collapsed);
    }
}

void MyStudiesBrowserModel::promptRenameFolder(const StudyFolder& folder) {
    AlertRequest request;
    request.objectName = QStringLiteral("corvane.myStudies.alert.renameFolder");
    request.message = QStringLiteral("Renommer le dossier");
    request.field = AlertRequest::Field{folder.name, {}, QSize(260, 24)};
    request.buttons = {QStringLiteral("OK"), QStringLiteral("Annuler")};
    const AlertAnswer answer = runAlert(request);
    if (!answer.accepted())
        return;
    // Unlike the trimming for a new folder, this also removes line breaks at the ends. An empty
    // result leaves the old name.
    const QString name = answer.text.trimmed();
    if (!name.isEmpty())
        store_.renameFolder(folder.id, name);
}

void MyStudiesBrowserModel::confirmDeleteFolder(const StudyFolder& folder) {
    AlertRequest request;
    request.objectName = QStringLiteral("corvane.myStudies.alert.deleteFolder");
    request.message = QStringLiteral("Supprimer le dossier « %1 » ?").arg(folder.name);
    request.informativeText =
        folder.parentID ? QStringLiteral("Ses études et sous-dossiers remonteront dans le dossier parent.")
                        : QStringLiteral("Ses études et sous-dossiers seront déplacés vers la racine.");
    request.buttons = {QStringLiteral("Supprimer"), QStringLiteral("Annuler")};
    request.warning = true;
    if (!runAlert(request).accepted())
        return;
    store_.deleteFolder(folder.id);
    // The view must not stay on a folder that is gone. Going back to all studies also empties the
    // selection; deleting a folder other than the chosen one leaves both alone.
    if (selectedFolder_ == SelectedFolder::folder(folder.id))
        setSelectedFolder(SelectedFolder::all());
}

// The second call does nothing when the first has emptied both copies. It matters when the main
// copy was already empty, as the first call then returns early.
void MyStudiesBrowserModel::clearSelection() {
    setSelectedStudyIDs({});
    setListSelection({});
}

// Walks a copy, because moving a study can make the store announce a change, and a listener may
// alter the selection during the loop.
void MyStudiesBrowserModel::moveSelectedStudies(const std::optional<QUuid>& folderID) {
    for (const QUuid& id : QSet<QUuid>(selectedStudyIDs_))
        store_.moveStudy(folderID, id);
    clearSelection();
}

// Walks the filtered list rather than the set, which has no order. Selected studies hidden by the
// search or the folder are left out, whereas moveSelectedStudies includes them.
std::vector<StudyEntry> MyStudiesBrowserModel::selectedStudiesInTableOrder() const {
    std::vector<StudyEntry> selected;
    for (const StudyEntry& entry : filteredStudies())
        if (selectedStudyIDs_.contains(entry.id))
            selected.push_back(entry);
    return selected;
}

} // namespace corvane
