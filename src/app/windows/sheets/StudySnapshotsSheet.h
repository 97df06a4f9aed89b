#pragma once

#include "core/studies/StudySnapshotStore.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class AppTooltips;

// One snapshot of the list: its title, date and length, and its two actions.
class StudySnapshotRow : public QWidget {
    Q_OBJECT
  public:
    StudySnapshotRow(const StudySnapshot& snapshot, AppTooltips* tooltips, QWidget* parent = nullptr);

    const StudySnapshot& snapshot() const { return snapshot_; }
    QLabel* title() const { return title_; }
    QLabel* date() const { return date_; }
    QLabel* moves() const { return moves_; }
    QPushButton* restoreButton() const { return restore_; }
    QToolButton* deleteButton() const { return delete_; }

    // "d MMM yyyy · HH:mm" in the user's locale and time zone.
    static QString dateText(const QDateTime& when);

  private:
    StudySnapshot snapshot_;
    QLabel* title_;
    QLabel* date_;
    QLabel* moves_;
    QPushButton* restore_;
    QToolButton* delete_;
};

// The sheet listing one study's snapshots, where they are made, restored and
// deleted. It reports through its callbacks and never closes itself.
class StudySnapshotsSheet : public QDialog {
    Q_OBJECT
  public:
    StudySnapshotsSheet(StudyEntry entry, AppTooltips* tooltips, QWidget* parent = nullptr);

    // Called just before a confirmed restore replaces the study's file.
    void setOnRestoring(std::function<void()> onRestoring) { onRestoring_ = std::move(onRestoring); }
    void setOnRestored(std::function<void()> onRestored) { onRestored_ = std::move(onRestored); }
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

    const StudyEntry& entry() const { return entry_; }
    const QList<StudySnapshot>& snapshots() const { return snapshots_; }
    const std::optional<StudySnapshot>& pendingRestore() const { return pendingRestore_; }
    const std::optional<StudySnapshot>& pendingDelete() const { return pendingDelete_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }

    QLineEdit* labelField() const { return label_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* closeButton() const { return close_; }
    QLabel* errorLabel() const { return error_; }
    QWidget* emptyState() const { return empty_; }
    QList<StudySnapshotRow*> rows() const { return rows_; }
    // The dividers under the rows, one fewer than the rows.
    int rowDividers() const { return dividers_; }
    // The confirmation open now.
    QMessageBox* confirmation() const { return confirmation_; }

    void reload();
    void create();

  public slots:
    // Escape and the window's close button: the presenter decides.
    void reject() override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void askRestore(const StudySnapshot& snapshot);
    void askDelete(const StudySnapshot& snapshot);
    void restore();
    void remove();
    void setError(const std::optional<QString>& message);
    void rebuildList();

    StudyEntry entry_;
    QPointer<AppTooltips> tooltips_;
    std::function<void()> onRestoring_;
    std::function<void()> onRestored_;
    std::function<void()> onClose_;
    QList<StudySnapshot> snapshots_;
    std::optional<StudySnapshot> pendingRestore_;
    std::optional<StudySnapshot> pendingDelete_;
    std::optional<QString> errorMessage_;

    QLineEdit* label_ = nullptr;
    QPushButton* create_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* errorIcon_ = nullptr;
    QLabel* error_ = nullptr;
    QVBoxLayout* listHolder_ = nullptr;
    QWidget* empty_ = nullptr;
    QList<StudySnapshotRow*> rows_;
    int dividers_ = 0;
    QPointer<QMessageBox> confirmation_;
};

} // namespace corvane
