/*
 * Declares a dialog that owns one PositionBuilderModel and the widgets through which its draft is
 * edited and shown. The draft lives in the model, while the palette choice, the board orientation
 * and the flag for unusable FEN text are held by the dialog itself. Accessors hand out the
 * individual controls, and actions such as loading, copying and applying are public methods, so
 * they can be called directly as well as from a control.
 */
#pragma once

#include "app/board/PieceStyle.h"
#include "app/board/PositionBuilderSheet.h"
#include "app/positionbuilder/PositionBuilderModel.h"

#include <QDialog>
#include <QList>

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QShortcut;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class AppTooltips;
class BuilderBoard;
class CounterStepper;
class PaletteCell;
class ToastCenter;

// The window-modal sheet in which a position is set up by hand or from FEN,
// checked, copied, and handed to the caller's apply or search.
class PositionBuilderDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int sheetWidth = 920;

    PositionBuilderDialog(const PositionBuilderRequest& request, PieceStyle style, AppTooltips* tooltips,
                          ToastCenter* toasts, QWidget* parent = nullptr);
    ~PositionBuilderDialog() override;

    // Hands out the live model, not a copy. Edits made through it change this dialog's draft and
    // emit draftChanged, except a setDraft with an equal draft, which is silent.
    PositionBuilderModel& model() { return model_; }
    // The reference tracks later changes of selection; copy the value if the old choice must
    // survive a setSelection.
    const PaletteChoice& selection() const { return selection_; }
    void setSelection(const PaletteChoice& choice);
    bool flipped() const { return flipped_; }
    bool fenInputInvalid() const { return fenInputInvalid_; }

    // Defined out of line because BuilderBoard is only forward-declared here, so the compiler
    // can't yet convert its pointer to QWidget*.
    QWidget* board() const;
    // Where a click lands on `square`, in the board's coordinates.
    QPoint squareCentre(chess::Square square) const;
    // The square's secondary-click menu; the caller owns it.
    QMenu* squareMenu(chess::Square square);
    QLineEdit* fenField() const { return fenField_; }
    QLabel* fenErrorLabel() const { return fenError_; }
    QToolButton* flipButton() const { return flipButton_; }
    QToolButton* copyFenButton() const { return copyFen_; }
    QToolButton* pasteFenButton() const { return pasteFen_; }
    QPushButton* loadButton() const { return load_; }
    QPushButton* copyImageButton() const { return copyImage_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* searchButton() const { return search_; }
    QPushButton* applyButton() const { return apply_; }
    QBoxLayout* actionRow() const { return actionRow_; }
    QLabel* validationTitle() const { return validationTitle_; }
    QStringList validationLines() const;
    QLabel* halfmoveLabel() const;
    QLabel* fullmoveLabel() const;

    void loadFEN();
    void pasteFEN();
    void copyFEN();
    void copyImage();
    void apply();
    void search();

  protected:
    // By Qt's rule, returning true stops the event before it reaches the watched object; false
    // lets it through.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QWidget* buildEditingRow();
    QWidget* buildRightColumn();
    QWidget* buildFenRow();
    QBoxLayout* buildActionRow();
    void giveTip(QWidget* widget, const QString& text);
    void refresh();
    void followDraftFen();
    void setFenInvalid(bool invalid);
    // An empty result is possible, so test it before dereferencing.
    std::optional<chess::Position> readablePosition() const;

    PositionBuilderRequest request_;
    PieceStyle style_;
    AppTooltips* tooltips_;
    ToastCenter* toasts_;
    // Declared after request_, so it is constructed later and can be initialized from it. As a
    // value member it is destroyed before the QDialog base deletes the child widgets, so their
    // destructors must not reach the model.
    PositionBuilderModel model_;
    // Starts as a white pawn, but the type also allows an empty choice, which code reading the
    // piece has to handle.
    PaletteChoice selection_ = chess::Piece{chess::Color::white, chess::PieceKind::pawn, 0};
    bool flipped_ = false;
    bool fenInputInvalid_ = false;
    bool filterInstalled_ = false;
    QString lastDraftFen_;

    BuilderBoard* board_ = nullptr;
    QToolButton* flipButton_ = nullptr;
    // The list holds plain pointers: removing an entry or clearing the list does not delete the
    // cell.
    QList<PaletteCell*> cells_;
    QPushButton* whiteSide_ = nullptr;
    QPushButton* blackSide_ = nullptr;
    QCheckBox* castling_[4] = {};
    CounterStepper* halfmove_ = nullptr;
    CounterStepper* fullmove_ = nullptr;
    QLabel* validationIcon_ = nullptr;
    QLabel* validationTitle_ = nullptr;
    QVBoxLayout* validationList_ = nullptr;
    QList<QLabel*> validationLabels_;
    QLineEdit* fenField_ = nullptr;
    QLabel* fenError_ = nullptr;
    QPushButton* load_ = nullptr;
    QToolButton* copyFen_ = nullptr;
    QToolButton* pasteFen_ = nullptr;
    QPushButton* copyImage_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* search_ = nullptr;
    QPushButton* apply_ = nullptr;
    QBoxLayout* actionRow_ = nullptr;
    QShortcut* applyShortcut_ = nullptr;
    QShortcut* applyEnterShortcut_ = nullptr;
};

// Presents the sheet over the request's window; the one presenter the
// application installs.
void presentPositionBuilder(const PositionBuilderRequest& request, PieceStyle style, AppTooltips* tooltips,
                            ToastCenter* toasts);

} // namespace corvane
