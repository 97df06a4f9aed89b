#pragma once

#include "app/packs/PackSheets.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPropertyAnimation;

namespace corvane {

class Navigator;
class AppState;

// Dims a whole pack window while its pack is built or installed and takes its
// clicks, with a card that says so. Covers its parent.
class PackBuildOverlay : public QWidget {
    Q_OBJECT
  public:
    static constexpr int fadeMs = 150;
    static constexpr double dimOpacity = 0.35;

    explicit PackBuildOverlay(QWidget* parent);

    // Fades in or out; hidden once faded out.
    void setRaised(bool raised);
    // Gone at once, with nothing to fade over what it covered.
    void drop();
    bool isRaised() const { return raised_; }
    QPropertyAnimation* fade() const { return fade_; }
    QLabel* message() const { return message_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    bool raised_ = false;
    QPropertyAnimation* fade_;
    QLabel* message_;
};

// The content of the pack composer window: the composer over the stores'
// current items, the busy overlay and the export sheet.
class PackComposerWindowRoot : public QWidget {
    Q_OBJECT
  public:
    PackComposerWindowRoot(AppState& appState, Navigator& navigator, QWidget* parent = nullptr);

    PackComposerSheet* sheet() const { return sheet_; }
    PackBuildOverlay* overlay() const { return overlay_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PackComposerInputs inputs() const;
    // The sheet follows the stores as they change.
    void rebuildSheet();

    AppState& appState_;
    Navigator& navigator_;
    QPointer<PackComposerSheet> sheet_;
    PackBuildOverlay* overlay_ = nullptr;
};

// The content of the pack install window: the pending plan's preview, or
// nothing while no plan is pending. A read that ends with nothing to show closes it.
class PackInstallWindowRoot : public QWidget {
    Q_OBJECT
  public:
    PackInstallWindowRoot(AppState& appState, Navigator& navigator, QWidget* parent = nullptr);

    PackInstallSheet* sheet() const { return sheet_; }
    // Raised while a pack is read or a confirmed plan installed.
    PackBuildOverlay* progress() const { return overlay_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void followPlan();
    void followProgress();

    AppState& appState_;
    Navigator& navigator_;
    QPointer<QWidget> watchedWindow_;
    QPointer<PackInstallSheet> sheet_;
    PackBuildOverlay* overlay_ = nullptr;
};

} // namespace corvane
