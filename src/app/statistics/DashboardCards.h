#pragma once

#include "app/look/AdaptiveColor.h"
#include "app/statistics/DashboardFigures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace corvane {

// The upper-case, tracked title of the dashboard's sections and figures.
QFont sectionTitleFont();

// The dashboard's card: a title over its content, on a faint rounded ground
// with a fine outline; it takes the width offered, its content on the left.
// Without a title it is the frame of the families' columns.
class SectionCard : public QWidget {
    Q_OBJECT
  public:
    SectionCard(const QString& title, QWidget* content, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* title_ = nullptr;
};

// One of the four key figures, tinted by its tone.
class KeyFigureCard : public QWidget {
    Q_OBJECT
  public:
    explicit KeyFigureCard(const KeyFigure& figure, QWidget* parent = nullptr);
    QLabel* valueLabel() const { return value_; }
    const QList<QLabel*>& detailLabels() const { return details_; }
    AdaptiveColor tone() const { return tone_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    AdaptiveColor tone_;
    QLabel* value_ = nullptr;
    QList<QLabel*> details_;
};

// The four key figures side by side.
QWidget* makeKeyFiguresRow(const DashboardStats::Report& report);

// A small coloured capsule: a dot and the verdict's word.
class VerdictChip : public QWidget {
    Q_OBJECT
  public:
    explicit VerdictChip(const ToneText& look, QWidget* parent = nullptr);
    const ToneText& look() const { return look_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ToneText look_;
};

// A button drawn as one symbol, at an opacity of its own.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
  public:
    SymbolButton(const QString& symbol, int symbolSize, AdaptiveColor color, QSize size,
                 QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    const QString& symbol() const { return symbol_; }
    void setSymbolOpacity(double opacity);
    double symbolOpacity() const { return opacity_; }
    QSize sizeHint() const override { return size_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString symbol_;
    int symbolSize_;
    AdaptiveColor color_;
    QSize size_;
    double opacity_ = 1.0;
};

} // namespace corvane
