#pragma once

#include "app/hub/WelcomeRecents.h"
#include "app/widgets/KeyButton.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace corvane {

class Navigator;
class AppState;
class WelcomeModel;
class WelcomeRatingsCard;

// The dashed box that opens a PGN file: dropped on it, chosen with a click,
// or with Ctrl+O through the File menu.
class PGNDropZone : public KeyButton {
    Q_OBJECT
  public:
    explicit PGNDropZone(QWidget* parent = nullptr);
    bool isTargeted() const { return targeted_; }
    static QString text(bool targeted);
    // The first URL only; false for none. What it does comes after the drop
    // event has returned: a file that is not a .pgn is refused with a toast.
    bool handleDrop(const QList<QUrl>& urls);
    // Where a taken .pgn goes.
    std::function<void(const QString& path)> openFile;

  signals:
    void targetedChanged();

  protected:
    void paintEvent(QPaintEvent*) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QSize sizeHint() const override;

  private:
    void setTargeted(bool targeted);
    bool targeted_ = false;
};

// The hub's activity column: the analysis banner, the resume card, the
// ratings slot, the statistics card, the recent games and the drop zone.
// Rebuilt on the signals of what it shows, never on a hover.
class WelcomeRightPane : public QWidget {
    Q_OBJECT
  public:
    WelcomeRightPane(AppState& appState, Navigator* navigator, WelcomeModel& model, QWidget* statsCard,
                     QWidget* parent = nullptr);

    QAbstractButton* banner() const { return banner_; }
    QAbstractButton* resumeCard() const { return resumeCard_; }
    // The ratings card; an empty hidden slot without the recap.
    QWidget* ratingsSlot() const { return ratingsSlot_; }
    WelcomeRatingsCard* ratingsCard() const { return ratingsCard_; }
    QList<QAbstractButton*> recentRows() const;
    QAbstractButton* clearButton() const { return clear_; }
    QWidget* emptyState() const { return emptyState_; }
    PGNDropZone* dropZone() const { return dropZone_; }
    static QString bannerTitle(double progress);
    static QString bannerCounts(int completed, int total);

    // "Vider": every recent list emptied, the menus told.
    void clearRecents();
    void rebuildResume();
    void rebuildRecents();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void refreshBanner();

    AppState& appState_;
    QPointer<Navigator> navigator_;
    WelcomeModel& model_;
    QAbstractButton* banner_ = nullptr;
    QAbstractButton* resumeCard_ = nullptr;
    QWidget* ratingsSlot_ = nullptr;
    WelcomeRatingsCard* ratingsCard_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    QWidget* rowsHolder_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QWidget* scroll_ = nullptr;
    QWidget* emptyState_ = nullptr;
    PGNDropZone* dropZone_ = nullptr;
};

} // namespace corvane
