#pragma once

#include "app/studies/MyStudiesBrowserActions.h"
#include "app/studies/MyStudiesBrowserModel.h"

#include <QWidget>

#include <functional>

class QStackedWidget;
class QVBoxLayout;
class QVariantAnimation;
class QGraphicsOpacityEffect;
class QMessageBox;

namespace corvane {

class AppState;
class MyStudiesListHeader;
class StudyFolderSidebar;
class StudyTable;

// "Mes études": the frame of the studies browser. The sidebar, the header,
// the summary strip, the list and the detail pane are regions that read and
// write the one screen model; this frame lays them out, swaps the list for
// its empty state, slides the detail pane in for exactly one selected study
// and turns the arrow keys into steps of the preview.
class MyStudiesBrowserView : public QWidget {
    Q_OBJECT
  public:
    // Room for "Toutes les études" in bold beside a count of four figures and its thousands' space,
    // with the scroll bar of many folders.
    static constexpr int sidebarWidth = 272;
    static constexpr int detailWidth = 400;
    static constexpr int detailAnimationMs = 180;

    MyStudiesBrowserView(AppState& appState, std::function<void()> onReturnToHub, QWidget* parent = nullptr);

    MyStudiesBrowserModel& model() { return model_; }
    MyStudiesBrowserActions& actions() { return actions_; }
    MyStudiesListHeader* listHeader() const { return listHeader_; }
    const std::function<void()>& onReturnToHub() const { return onReturnToHub_; }

    QWidget* sidebarColumn() const { return sidebar_; }
    StudyFolderSidebar* folderSidebar() const { return folderSidebar_; }
    // Widgets placed at the top of the sidebar, above its tree.
    void addSidebarWidget(QWidget* widget);
    QWidget* headerSlot() const { return header_; }
    QWidget* summaryStripSlot() const { return strip_; }
    QWidget* listSlot() const { return list_; }
    QWidget* emptyStateSlot() const { return emptyState_; }
    StudyTable* studyTable() const { return studyTable_; }
    QWidget* detailPane() const { return detailPane_; }
    // True while the pane is shown or sliding in.
    bool showsDetailPane() const { return detailShown_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void refreshContent();
    void refreshDetailPane();

    AppState& appState_;
    std::function<void()> onReturnToHub_;
    MyStudiesBrowserModel model_;
    MyStudiesBrowserActions actions_;
    MyStudiesListHeader* listHeader_ = nullptr;
    QWidget* sidebar_ = nullptr;
    QVBoxLayout* sidebarLayout_ = nullptr;
    StudyFolderSidebar* folderSidebar_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* strip_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget* list_ = nullptr;
    QWidget* emptyState_ = nullptr;
    StudyTable* studyTable_ = nullptr;
    QWidget* detailDivider_ = nullptr;
    QWidget* detailPane_ = nullptr;
    QGraphicsOpacityEffect* detailOpacity_ = nullptr;
    QVariantAnimation* detailAnimation_ = nullptr;
    bool detailShown_ = false;
};

} // namespace corvane
