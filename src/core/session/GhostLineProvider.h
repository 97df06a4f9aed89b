#pragma once

#include "chess/Position.h"
#include "core/model/EngineLine.h"
#include "core/model/MoveAnnotation.h"
#include "core/model/MoveNode.h"
#include "core/session/GhostLine.h"
#include "core/studies/StudyEntry.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class GameDocument;
class GameLibrary;
class GameSession;
class PolyglotBook;

// The ghost lines of the position on the board: what the chosen sources offer,
// each line tagged with its source, in one fixed order. A plain value built
// afresh whenever the lines are needed; it caches nothing (the study documents'
// position indexes and the library's parsed games do). Main thread only.
struct GhostLineProvider {
    // A folder of studies used as a source.
    struct FolderSourceInfo {
        struct Member {
            QUrl url;
            QString title;
        };
        QString name;
        std::vector<Member> members;
    };

    chess::Position position = chess::Position::standard();
    // The engine's lines of the current node.
    std::optional<std::vector<EngineLine>> enrichmentLines;
    // The study documents loaded for study and folder sources, by file URL.
    QHash<QUrl, std::shared_ptr<const GameDocument>> repertoireDocs;
    QHash<QUuid, FolderSourceInfo> folderInfos;
    // Read for collection lines and names; not owned.
    GameLibrary* gameLibrary = nullptr;
    // The application's opening book; no book lines without it.
    std::shared_ptr<const PolyglotBook> book;
    // The verdict on the move that led to the current node.
    std::optional<MoveAnnotation> annotation;
    // The current node's children that are not previews.
    std::vector<MoveNode::Ptr> treeChoices;
    std::optional<QString> collectionPlayer;
    bool collectionPlayerIsWhite = true;
    // The open document's file: a study never previews itself.
    std::optional<QUrl> currentStudyURL;

    // The raw lines of a source other than a folder; nothing when none.
    std::optional<std::vector<EngineLine>> sourceLines(const GhostSource& source) const;
    // The lines of one source with their tags; a folder's come tagged with their study.
    std::optional<GhostLines> taggedLines(const GhostSource& source) const;
    std::optional<std::vector<EngineLine>> lines(const GhostSource& source) const;
    // Tree lines first (always), the sources in order, the engine last when not chosen.
    std::optional<GhostLines> selectedSourceLines(const GhostSource& primary,
                                                  const QSet<GhostSource>& extras) const;
    // As selectedSourceLines, with the review line first after a bad move.
    std::optional<GhostLines> combinedLines(const GhostSource& primary,
                                            const QSet<GhostSource>& extras) const;
    bool startsWithReview(const GhostSource& primary, const QSet<GhostSource>& extras) const;
    // The index in the combined lines of the tree line of choice `choice`.
    std::optional<int> treeLineIndex(int choice, const GhostSource& primary,
                                     const QSet<GhostSource>& extras) const;
    // For a tree line, its number among the tree lines.
    static std::optional<int> treeChoiceIndex(int lineIndex, const GhostLines& lines);
    // Tree, engine, book, study, folder, collection, review; same kinds are unordered.
    static bool sourceOrder(const GhostSource& a, const GhostSource& b);

    // "ÉTUDE · <titre>" or, compact, "Étude · <titre>", and so on.
    QString zoneTitle(const GhostSource& source, bool compact, const QList<StudyEntry>& studies) const;
    // Nothing when only tree and engine lines exist.
    std::optional<GhostInspectorInfo> inspectorInfo(const GhostSource& primary,
                                                    const QSet<GhostSource>& extras, int lineIndex,
                                                    int stepIndex, const QList<StudyEntry>& studies) const;

    // What the session alone knows: position, engine lines, verdict, tree
    // choices, orientation, file; no studies, folders, library or book.
    static GhostLineProvider forSession(const GameSession& session);
};

} // namespace corvane
