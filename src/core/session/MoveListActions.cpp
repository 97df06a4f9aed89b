/*
 * Carries out one request of the move list: the session first moves to the node, then the request
 * goes to the document, the view model or the analysis. Setting the study preview is the one
 * request that also saves here; it relies on saveStudyDocument, which tells a failure by toast and
 * returns false so that the success toast is held back. Messages go to the toast port when it is
 * set, else to the application's toasts.
 */
#include "core/session/MoveListActions.h"

#include "core/model/GameDocument.h"
#include "core/session/GameSession.h"

#include <QStringList>

#include <algorithm>

namespace corvane::MoveListActions {

namespace {

void toast(const MoveListActionPorts& ports, const QString& message, ToastLevel level, const QString& icon,
           double seconds) {
    if (ports.toast)
        ports.toast(message, level, icon, seconds);
    else
        showToast(message, level, icon, seconds);
}

void setAsStudyPreview(GameDocument& document, const MoveNode& node, const MoveListActionPorts& ports) {
    const QString path = previewPath(node);
    document.mutateTags([&](GameTags& tags) { tags.other.insert(QStringLiteral("PreviewPath"), path); });
    document.markChanged(true, false);
    // A failed write keeps its own toast: a success toast would hide it at once.
    if (!saveStudyDocument(document, ports))
        return;
    toast(ports, QStringLiteral("Aperçu de l'étude mis à jour"), ToastLevel::success,
          QStringLiteral("photo.on.rectangle"), 3);
}

} // namespace

QString previewPath(const MoveNode& node) {
    QStringList sans;
    // Climbs to the root, which has no parent and so adds nothing; a node without a SAN is
    // skipped. For e4 e5 Nf3 the list is Nf3, e5, e4 until it is reversed below, and the root
    // itself gives an empty string.
    for (const MoveNode* n = &node; n && n->parent(); n = n->parent().get())
        if (const auto san = n->san())
            sans.append(*san);
    std::reverse(sans.begin(), sans.end());
    return sans.join(QLatin1Char(' '));
}

bool saveStudyDocument(GameDocument& document, const MoveListActionPorts& ports) {
    // True here means that nothing failed, not that a file was written: a scratch document, one
    // that is not a study and a missing port all count as success.
    if (!document.isStudy() || document.isScratch() || !ports.saveStudy)
        return true;
    if (const auto error = ports.saveStudy(document)) {
        toast(ports, QStringLiteral("Échec de la sauvegarde : ") + *error, ToastLevel::error,
              QStringLiteral("xmark.octagon.fill"), 5);
        return false;
    }
    return true;
}

void performContextAction(GameSession& session, const MoveNode::Ptr& node, MoveListView::ContextAction action,
                          const MoveListActionPorts& ports) {
    if (!node)
        return;
    GameDocument& document = session.document();
    GameViewModel& vm = session.gameVM();
    // Comes before the switch because editComment reads the document's current node and
    // keepEphemeral is given no node.
    vm.goToNode(node);
    using Kind = MoveListView::ContextAction::Kind;
    switch (action.kind) {
    case Kind::setNAG:
        document.setNAG(action.nag, node);
        break;
    case Kind::deleteNode:
        document.deleteMove(node);
        break;
    case Kind::deleteVariation:
        document.deleteVariation(node);
        break;
    case Kind::promoteToMainLine:
        document.promoteToMainLine(node);
        break;
    case Kind::promote:
        document.promoteVariation(node);
        break;
    case Kind::editComment:
        vm.setCommentPopoverNode(document.currentNode());
        break;
    case Kind::deleteComment:
        document.setComment(std::nullopt, node);
        break;
    case Kind::keepEphemeral:
        document.keepEphemeral();
        break;
    case Kind::setAsStudyPreview:
        setAsStudyPreview(document, *node, ports);
        break;
    case Kind::deepenMove:
        session.analysisVM().deepenMove(node);
        break;
    }
}

} // namespace corvane::MoveListActions
