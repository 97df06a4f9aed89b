#pragma once

#include "core/statistics/DashboardStats.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QChart;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QToolButton;

namespace corvane {

class DashboardModel;

enum class RatingCardForm { none, accountHint, chart };
// Two names in effect and ratings: the scales would mix, so the card asks for one account.
RatingCardForm ratingCardForm(const QStringList& effectiveUsernames, const DashboardStats::Report& report);
// The stored class when the report lists it, else the report's first; the stored value is left alone.
std::optional<QString> selectedRatingTimeClass(const QString& stored, const QStringList& reportClasses);
QString ratingTimeClassLabel(const QString& timeClass);
// The class's points, oldest first.
std::vector<DashboardStats::RatingPoint>
ratingClassPoints(const std::vector<DashboardStats::RatingPoint>& points, const QString& timeClass);
// mid ± span / 2, with 20 points of margin each side and 60 at least.
std::pair<double, double> ratingDomain(const std::vector<DashboardStats::RatingPoint>& points);

// The rating card: the hint to choose an account, or the curve of one time class.
class RatingCard : public QWidget {
    Q_OBJECT
  public:
    RatingCard(DashboardModel& model, const DashboardStats::Report& report, QWidget* parent = nullptr);
    // None when the form is none.
    static RatingCard* make(DashboardModel& model, const DashboardStats::Report& report);

    QLabel* titleLabel() const { return title_; }
    QLabel* hintLabel() const { return hint_; }
    QToolButton* timeClassMenu() const { return menu_; }
    QChart* chart() const { return chart_; }
    QLabel* emptyLabel() const { return empty_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void rebuild();
    void applyColours();

    DashboardModel& model_;
    DashboardStats::Report report_;
    QLabel* title_ = nullptr;
    QLabel* hint_ = nullptr;
    QToolButton* menu_ = nullptr;
    QChart* chart_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* body_ = nullptr;
    QLineSeries* line_ = nullptr;
    QScatterSeries* marks_ = nullptr;
};

} // namespace corvane
