#pragma once

#include "app/look/PaletteFollower.h"

#include "app/board/BoardTheme.h"
#include "app/board/PieceStyle.h"
#include "app/browser/positionsearch/PositionSearch.h"
#include "chess/Position.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace corvane {

class AppTooltips;
class MiniBoardView;

// One study holding the searched position, as a capsule that opens it there.
class StudyMatchChip : public QAbstractButton {
    Q_OBJECT
  public:
    StudyMatchChip(const StudyMatch& match, AppTooltips* tooltips, QWidget* parent = nullptr);
    const StudyMatch& match() const { return match_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    StudyMatch match_;
};

// Above the games table on the position place: the searched position, how
// many games and studies hold it, and the studies as chips.
class PositionSearchBanner : public QWidget {
    Q_OBJECT
  public:
    struct Content {
        // None when the query's FEN does not read: no board then.
        std::optional<chess::Position> position;
        QString title;
        QString hint;
        QList<StudyMatch> studies;
        std::optional<BoardTheme> theme;
        PieceStyle pieceStyle = PieceStyle::miravel;
    };

    explicit PositionSearchBanner(AppTooltips* tooltips, QWidget* parent = nullptr);
    void setContent(const Content& content);

    MiniBoardView* board() const { return board_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* hintLabel() const { return hint_; }
    QPushButton* editButton() const { return edit_; }
    QPushButton* clearButton() const { return clear_; }
    QScrollArea* studiesStrip() const { return strip_; }
    QList<StudyMatchChip*> chips() const;

  signals:
    void editRequested();
    void clearRequested();
    void studyChosen(const StudyMatch& match);

  protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

  private:
    void recolor();

    PaletteFollower palette_;
    AppTooltips* tooltips_;
    MiniBoardView* board_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* clear_ = nullptr;
    QScrollArea* strip_ = nullptr;
    QWidget* chipRow_ = nullptr;
    QHBoxLayout* chipLayout_ = nullptr;
};

} // namespace corvane
