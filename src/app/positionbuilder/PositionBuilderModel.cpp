/*
 * Holds the draft position behind a model that announces edits, plus two stateless functions that
 * work out the next palette choice. Placing, clearing, resetting and mirroring all go through
 * mutateDraft, which signals after the change, so listeners read the finished draft.
 */
#include "app/positionbuilder/PositionBuilderModel.h"

namespace corvane {

PositionBuilderModel::PositionBuilderModel(const chess::Position& start, QObject* parent)
    : QObject(parent), draft_(PositionDraft::initFromPosition(start)) {}

void PositionBuilderModel::setDraft(const PositionDraft& draft) {
    if (draft == draft_)
        return;
    draft_ = draft;
    emit draftChanged();
}

// Emits even when the callback leaves the draft as it was, unlike setDraft, which compares first.
void PositionBuilderModel::mutateDraft(const std::function<void(PositionDraft&)>& change) {
    change(draft_);
    emit draftChanged();
}

void PositionBuilderModel::place(std::optional<chess::Piece> piece, chess::Square square) {
    mutateDraft([&](PositionDraft& draft) { draft.setPiece(square, piece); });
}

void PositionBuilderModel::clear() {
    mutateDraft([](PositionDraft& draft) { draft.clear(); });
}

void PositionBuilderModel::resetToStart() {
    mutateDraft([](PositionDraft& draft) { draft = PositionDraft::standard(); });
}

void PositionBuilderModel::mirror() {
    mutateDraft([](PositionDraft& draft) { draft.swapColours(); });
}

QStringList PositionBuilderModel::validationMessages() const {
    QStringList messages;
    for (const auto& issue : draft_.validationIssues())
        messages << issue.text();
    return messages;
}

QStringList PositionBuilderModel::ignoredMessages() const {
    QStringList messages;
    for (const auto& right : draft_.ignoredRights())
        messages << right.text();
    return messages;
}

namespace PositionBuilderSheet {

// With shift held, the result has the opposite colour and the stored selection stays untouched.
PaletteChoice clickPiece(const PaletteChoice& selected, bool shift) {
    if (!selected || !shift)
        return selected;
    chess::Piece swapped = *selected;
    swapped.color = chess::opposite(swapped.color);
    return swapped;
}

PaletteChoice handleArrowKey(const PaletteChoice& selected, PaletteArrow arrow) {
    const bool sideways = arrow == PaletteArrow::left || arrow == PaletteArrow::right;
    // From an empty choice, left and right both start at the white pawn, while the other arrows
    // keep it empty.
    if (!selected)
        return sideways ? PaletteChoice(chess::Piece{chess::Color::white, chess::PieceKind::pawn, 0})
                        : selected;
    chess::Piece piece = *selected;
    if (sideways) {
        // Adding 5 modulo 6 steps back by one without going negative: index 0 moves left to 5, and
        // index 5 moves right to 0. This relies on kinds being numbered 0 to 5.
        const int step = arrow == PaletteArrow::right ? 1 : 5;
        piece.kind = static_cast<chess::PieceKind>((chess::index(piece.kind) + step) % 6);
    } else {
        piece.color = chess::opposite(piece.color);
    }
    return piece;
}

} // namespace PositionBuilderSheet

} // namespace corvane
