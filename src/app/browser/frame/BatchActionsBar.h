#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace corvane {

class AppTooltips;
class BrowserDivider;

// The bar along the bottom of a browser screen while rows are selected: how
// many, the screen's batch actions and a button that clears the selection.
// It never checks the count: the shell shows it only from 1 on.
class BatchActionsBar : public QWidget {
    Q_OBJECT
  public:
    // Builds one of the caller's views; an empty builder, or a null result, gives nothing.
    using ViewBuilder = std::function<QWidget*()>;

    BatchActionsBar(qint64 selectedCount, std::function<void()> onClearSelection, const ViewBuilder& actions,
                    AppTooltips* tooltips, QWidget* parent = nullptr);

    // "1 sélectionnée", "1 250 sélectionnées".
    static QString countText(qint64 selectedCount);

    QLabel* countLabel() const { return count_; }
    BrowserDivider* divider() const { return divider_; }
    QWidget* actionsView() const { return actions_; }
    QToolButton* clearButton() const { return clear_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QLabel* count_ = nullptr;
    BrowserDivider* divider_ = nullptr;
    QPointer<QWidget> actions_;
    QToolButton* clear_ = nullptr;
};

} // namespace corvane
