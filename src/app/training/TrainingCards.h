#pragma once

#include "app/look/AdaptiveColor.h"
#include "app/look/PaletteFollower.h"
#include "app/training/TrainingScreenModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace corvane {

class AppTooltips;

// Labels and buttons of a panel with their palette colours, painted again
// when the window turns light or dark.
class ColorBook {
  public:
    void add(QWidget* widget, AdaptiveColor color);
    void apply(const QWidget* reference);

  private:
    std::vector<std::pair<QPointer<QWidget>, AdaptiveColor>> entries_;
};

// The rounded card of the bottom bar, outlined in its panel's tint.
class TrainingCard : public QWidget {
    Q_OBJECT
  public:
    explicit TrainingCard(QWidget* parent = nullptr);
    void setTint(AdaptiveColor tint);
    AdaptiveColor tint() const { return tint_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    virtual void applyColors() {}

    ColorBook colors_;

  private:
    AdaptiveColor tint_;
    PaletteFollower follower_;
};

// The verdict of the last move; a click anywhere dismisses it.
class FeedbackBanner : public TrainingCard {
    Q_OBJECT
  public:
    static constexpr int maxHeadlineWidth = 340;
    static constexpr int maxCommentWidth = 420;
    // Past these lines the comment scrolls.
    static constexpr int maxCommentLines = 2;

    explicit FeedbackBanner(QWidget* parent = nullptr);
    void display(const TrainingScreenModel::Banner& banner);
    std::function<void()> onClicked;

    QLabel* headline() const { return headline_; }
    QLabel* comment() const { return comment_; }
    QScrollArea* commentScroll() const { return commentScroll_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void applyColors() override;

  private:
    QLabel* symbol_;
    QLabel* headline_;
    QScrollArea* commentScroll_;
    QLabel* comment_;
    QLabel* retry_;
    QLabel* replay_;
    QString symbolName_;
};

// Shown once a line is complete: review it, or go on.
class LineEndCard : public TrainingCard {
    Q_OBJECT
  public:
    LineEndCard(AppTooltips* tooltips, QWidget* parent = nullptr);
    void display(const TrainingScreenModel::LineEnd& card, bool canReview);

    QPushButton* reviewButton() const { return review_; }
    QPushButton* mainButton() const { return main_; }
    QLabel* subtitle() const { return subtitle_; }

  protected:
    void applyColors() override;

  private:
    QLabel* symbol_;
    QLabel* subtitle_;
    QPushButton* review_;
    QPushButton* main_;
    QString symbolName_;
};

} // namespace corvane
