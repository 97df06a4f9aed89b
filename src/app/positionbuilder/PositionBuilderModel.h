#pragma once

#include "core/positions/PositionDraft.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvane {

// The position a set-up sheet edits. Every operation signals one change, even
// one that leaves the draft as it was; only assigning an equal draft is silent.
class PositionBuilderModel : public QObject {
    Q_OBJECT
  public:
    explicit PositionBuilderModel(const chess::Position& start, QObject* parent = nullptr);

    const PositionDraft& draft() const { return draft_; }
    void setDraft(const PositionDraft& draft);

    void place(std::optional<chess::Piece> piece, chess::Square square);
    void clear();
    void resetToStart();
    void mirror();
    // Runs `change` on the draft as one observed change.
    void mutateDraft(const std::function<void(PositionDraft&)>& change);

    QStringList validationMessages() const;
    // The rights the draft holds that its position cannot have, left out of its FEN.
    QStringList ignoredMessages() const;

  signals:
    void draftChanged();

  private:
    PositionDraft draft_;
};

// The palette's choice: a piece, or none for the eraser.
using PaletteChoice = std::optional<chess::Piece>;

enum class PaletteArrow { left, right, up, down };

namespace PositionBuilderSheet {

// What a click on the board puts there: the choice, its colour swapped with
// Shift; the eraser empties whatever the modifiers.
PaletteChoice clickPiece(const PaletteChoice& selected, bool shift);
// The choice after an arrow key: left and right walk the kinds (wrapping),
// up and down swap the colour; from the eraser left and right give the white
// pawn and up and down nothing.
PaletteChoice handleArrowKey(const PaletteChoice& selected, PaletteArrow arrow);

} // namespace PositionBuilderSheet

} // namespace corvane
