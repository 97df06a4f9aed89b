#pragma once

#include "app/look/PaletteFollower.h"
#include "chess/Position.h"
#include "core/session/ReviewLine.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;

namespace corvane {

class AppTooltips;
class EnginePreviewPopover;
class MoveFlowLayout;

// What the strip shows, handed in whole.
struct ReviewStripInputs {
    ReviewInfo info;
    // Before the reviewed move: where the recommended line starts.
    chess::Position basePosition = chess::Position::standard();
    bool boardFlipped = false;
    QString hint;

    friend bool operator==(const ReviewStripInputs&, const ReviewStripInputs&) = default;
};

// A move of the recommended line, drawn on its own rounded background.
class ReviewChip : public QAbstractButton {
    Q_OBJECT
  public:
    ReviewChip(const QString& text, bool best, QWidget* parent = nullptr);
    void setLook(const QFont& font, const QColor& text, const QColor& fill);
    const QColor& fill() const { return fill_; }
    QSize sizeHint() const override;

  signals:
    void hovered(bool inside);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QColor textColor_;
    QColor fill_;
};

// The framed strip under the analysis of a move shown as a mistake: the
// engine's best move and score, the loss, and the rest of the line as chips
// that enter the line on the board; pointing at a chip previews its position.
class ReviewStripView : public QWidget {
    Q_OBJECT
  public:
    static constexpr QColor reviewBlue{54, 146, 231};

    explicit ReviewStripView(AppTooltips* tooltips, QWidget* parent = nullptr);
    ~ReviewStripView() override;

    const ReviewStripInputs& inputs() const { return inputs_; }
    // Rebuilds only when the inputs differ from the shown ones.
    void setInputs(ReviewStripInputs inputs);

    QLabel& titleLabel() const { return *title_; }
    QLabel& bestTitleLabel() const { return *bestTitle_; }
    QLabel& continuationTitleLabel() const { return *continuationTitle_; }
    QLabel& selectedMark() const { return *selectedMark_; }
    QLabel& lossLabel() const { return *loss_; }
    QLabel& hintLabel() const { return *hint_; }
    QLabel& evalLabel() const { return *eval_; }
    ReviewChip& bestChip() const { return *best_; }
    QWidget& continuationRow() const { return *continuationRow_; }
    const std::vector<ReviewChip*>& continuationChips() const { return chips_; }
    std::optional<int> hoveredStep() const { return hovered_; }
    EnginePreviewPopover* popover() const;

  signals:
    // 1 for the best move, 2 for the first continuation move, and so on.
    void stepChosen(int step);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void rebuildChips();
    void applyColors();
    void setHovered(std::optional<int> index);
    void showPreview();

    ReviewStripInputs inputs_;
    QPointer<AppTooltips> tooltips_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* selectedMark_;
    QLabel* loss_;
    QLabel* hint_;
    QLabel* bestTitle_;
    ReviewChip* best_;
    QLabel* eval_;
    QWidget* continuationRow_;
    QLabel* continuationTitle_;
    MoveFlowLayout* flow_;
    std::vector<ReviewChip*> chips_;
    std::optional<int> hovered_;
    QPointer<EnginePreviewPopover> popover_;
    PaletteFollower palette_;
};

} // namespace corvane
