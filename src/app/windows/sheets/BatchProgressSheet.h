#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;

namespace corvane {

class Settings;

class BatchAnalysisQueue;
class BatchProgressModel;

// The batch analysis queue as it works: the counter and overall progress,
// the finished games with their result, the game being analysed and the
// games waiting. It only reads the queue, and cancels it after a
// confirmation. A window-modal sheet; closing it leaves the queue running.
class BatchProgressSheet : public QDialog {
    Q_OBJECT
  public:
    // Its colours follow the appearance setting of `settings` (dark without them).
    BatchProgressSheet(BatchAnalysisQueue& queue, Settings* settings, QWidget* parent = nullptr);

    BatchProgressModel& model() const { return *model_; }
    QLabel* statusLabel() const { return status_; }
    QProgressBar* progressBar() const { return progress_; }
    QListView* list() const { return list_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* closeButton() const { return close_; }
    // The confirmation while it is shown.
    QMessageBox* confirmation() const { return confirmation_; }

  private:
    void refresh();
    void applyScheme();
    void askToCancel();

    QPointer<BatchAnalysisQueue> queue_;
    BatchProgressModel* model_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* status_;
    QProgressBar* progress_;
    QListView* list_;
    QList<QWidget*> dividers_;
    QPushButton* cancel_;
    QPushButton* close_;
    QPointer<QMessageBox> confirmation_;
};

} // namespace corvane
