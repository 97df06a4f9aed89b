/*
 * Lays out the browser as a sidebar, a list column and a detail pane that slides in at the
 * trailing edge, all working on one model and one set of actions owned by the view. The regions do
 * not call each other for shared state: they change the model, and its signals bring the view to
 * choose between list and empty page and to open or close the pane. Arrow keys that reach the view
 * step the preview in the pane.
 */
#include "app/studies/MyStudiesBrowserView.h"

#include "app/look/Alert.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFill.h"
#include "app/state/AppState.h"
#include "app/studies/MyStudiesListHeader.h"
#include "app/studies/StudyDetailPane.h"
#include "app/studies/StudyFolderSidebar.h"
#include "app/studies/StudyTable.h"
#include "app/widgets/BrowserDivider.h"
#include "core/studies/StudiesStore.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace corvane {

// Builds the widgets first and connects the model's signals last, so the handlers find the pages,
// the pane and the animation in place. The actions work on model_, which therefore has to be there
// as long as they are.
MyStudiesBrowserView::MyStudiesBrowserView(AppState& appState, std::function<void()> onReturnToHub,
                                           QWidget* parent)
    : QWidget(parent), appState_(appState), onReturnToHub_(std::move(onReturnToHub)),
      model_(appState.studiesStore(), appState.settings(), appState.studiesStore().drillState()),
      actions_(appState, model_) {
    setObjectName(QStringLiteral("corvane.browser.myStudies"));
    // Lets the view take the focus by click or tab, which it needs for the arrow keys to arrive in
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // Replaces the stored style the model started with by the one in force for this widget. It
    // comes before any main line is loaded, as labels are written in the style of that moment.
    model_.setNotationStyle(notationStyle(this));
    // Until this is set, the model takes each question as cancelled. The runner captures the view,
    // which owns the model, so it cannot be called after the view is gone.
    model_.setAlertRunner([this](const AlertRequest& request) { return runAlert(this, request); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    sidebar_ = new PaletteFill(Palette::surface, this);
    sidebar_->setObjectName(QStringLiteral("corvane.myStudies.sidebar"));
    sidebar_->setFixedWidth(sidebarWidth);
    auto* sidebarColumn = new QVBoxLayout(sidebar_);
    sidebarColumn->setContentsMargins(0, 12, 0, 0);
    sidebarColumn->setSpacing(10);
    // Stays empty until addSidebarWidget fills it, and keeps those widgets above the folders.
    sidebarLayout_ = new QVBoxLayout;
    sidebarLayout_->setContentsMargins(12, 0, 12, 0);
    sidebarLayout_->setSpacing(0);
    sidebarColumn->addLayout(sidebarLayout_);
    folderSidebar_ = new StudyFolderSidebar(appState_, model_, sidebar_);
    sidebarColumn->addWidget(folderSidebar_, 1);
    // Wider only when the counts of "Toutes les études" or "Sans dossier" would cut their names.
    const auto holdFixedPlaces = [this] {
        sidebar_->setFixedWidth(std::max(sidebarWidth, folderSidebar_->fixedPlacesWidth()));
    };
    holdFixedPlaces();
    // The counts change with the store, so the width is measured again each time. It also shrinks
    // back to sidebarWidth when the counts get shorter.
    connect(&model_, &MyStudiesBrowserModel::storeChanged, this, holdFixedPlaces);
    row->addWidget(sidebar_);
    row->addWidget(new BrowserDivider(Qt::Vertical, this));

    auto* listColumn = new QWidget(this);
    auto* column = new QVBoxLayout(listColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new QWidget(listColumn);
    header_->setObjectName(QStringLiteral("corvane.myStudies.header"));
    auto* headerLayout = new QVBoxLayout(header_);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    listHeader_ = new MyStudiesListHeader(model_, actions_, this, header_);
    headerLayout->addWidget(listHeader_);
    column->addWidget(header_);
    column->addWidget(new BrowserDivider(Qt::Horizontal, listColumn));
    strip_ = new QWidget(listColumn);
    strip_->setObjectName(QStringLiteral("corvane.myStudies.summaryStrip"));
    auto* stripLayout = new QVBoxLayout(strip_);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(new StudiesSummaryStrip(model_, strip_));
    column->addWidget(strip_);
    column->addWidget(new BrowserDivider(Qt::Horizontal, listColumn));

    auto* contentRow = new QHBoxLayout;
    contentRow->setContentsMargins(0, 0, 0, 0);
    contentRow->setSpacing(0);
    content_ = new QStackedWidget(listColumn);
    list_ = new QWidget(content_);
    list_->setObjectName(QStringLiteral("corvane.myStudies.list"));
    emptyState_ = new QWidget(content_);
    emptyState_->setObjectName(QStringLiteral("corvane.myStudies.emptyState"));
    auto* emptyStack = new QVBoxLayout(emptyState_);
    emptyStack->setContentsMargins(0, 0, 0, 0);
    emptyStack->addWidget(new StudyListEmptyState(model_, emptyState_));
    auto* listStack = new QVBoxLayout(list_);
    listStack->setContentsMargins(0, 0, 0, 0);
    studyTable_ = new StudyTable(appState_, model_, actions_, list_);
    listStack->addWidget(studyTable_);
    content_->addWidget(list_);
    content_->addWidget(emptyState_);
    contentRow->addWidget(content_, 1);

    detailDivider_ = new BrowserDivider(Qt::Vertical, listColumn);
    detailDivider_->hide();
    contentRow->addWidget(detailDivider_);
    detailPane_ = new PaletteFill(Palette::surface, listColumn);
    detailPane_->setObjectName(QStringLiteral("corvane.myStudies.detailPane"));
    auto* paneLayout = new QVBoxLayout(detailPane_);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->addWidget(new StudyDetailPane(appState_, model_, detailPane_));
    // Starts closed, with no width and hidden, which is where the opening animation begins.
    detailPane_->setFixedWidth(0);
    detailPane_->hide();
    detailOpacity_ = new QGraphicsOpacityEffect(detailPane_);
    // The effect covers the pane with all its children, so the whole pane fades as one. The pane
    // takes ownership of it.
    detailPane_->setGraphicsEffect(detailOpacity_);
    contentRow->addWidget(detailPane_);
    column->addLayout(contentRow, 1);
    row->addWidget(listColumn, 1);

    // The pane's width and opacity move together, from the trailing edge.
    detailAnimation_ = new QVariantAnimation(this);
    detailAnimation_->setDuration(detailAnimationMs);
    detailAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    // The value runs from 0 to 1: at 0.5 the pane has half of detailWidth and half opacity, and
    // the list takes the room left over.
    connect(detailAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        detailPane_->setFixedWidth(int(std::lround(t * detailWidth)));
        detailOpacity_->setOpacity(t);
    });
    connect(detailAnimation_, &QVariantAnimation::finished, this, [this] {
        // Tells the end of a closing run from the end of an opening one. Hiding waits until here
        // so that the pane is seen sliding out.
        if (!detailShown_) {
            detailPane_->hide();
            detailDivider_->hide();
        }
    });

    // These are the four things that can change which studies are listed, or whether there are
    // any. The selection is not among them.
    for (auto changed :
         {&MyStudiesBrowserModel::selectedFolderChanged, &MyStudiesBrowserModel::searchTextChanged,
          &MyStudiesBrowserModel::sortKeyChanged, &MyStudiesBrowserModel::storeChanged})
        connect(&model_, changed, this, &MyStudiesBrowserView::refreshContent);
    connect(&model_, &MyStudiesBrowserModel::selectionChanged, this,
            &MyStudiesBrowserView::refreshDetailPane);
    // The store matters here too: deleting the selected study closes the pane even if the
    // selection has not changed.
    connect(&model_, &MyStudiesBrowserModel::storeChanged, this, &MyStudiesBrowserView::refreshDetailPane);
    // Picks the first page, as no signal has been sent yet. The pane needs no such call, because
    // the selection starts empty.
    refreshContent();
}

// Widgets stack in the order of the calls, and the layout makes them children of the sidebar,
// whatever parent they were created with.
void MyStudiesBrowserView::addSidebarWidget(QWidget* widget) {
    sidebarLayout_->addWidget(widget, 0, Qt::AlignLeft);
}

// An empty folder and a search without a match lead to the same page.
void MyStudiesBrowserView::refreshContent() {
    content_->setCurrentWidget(model_.filteredStudies().isEmpty() ? emptyState_ : list_);
}

void MyStudiesBrowserView::refreshDetailPane() {
    // Looked up among all the store's studies: one hidden by the search keeps its pane.
    const bool show = model_.detailStudy().has_value();
    // Going from one selected study to another keeps the pane open without a new animation.
    // Selecting a second study beside the first closes it, since detailStudy wants exactly one.
    if (show == detailShown_)
        return;
    detailShown_ = show;
    // Starts from the width the pane has now, so a change of mind in mid-run does not jump: a pane
    // caught at 40 percent while closing opens again from 0.4.
    const double from = detailPane_->width() / double(detailWidth);
    if (show) {
        // Shown before the run starts, since a hidden widget gets no room in the layout and the
        // slide would not be seen.
        detailDivider_->show();
        detailPane_->show();
    }
    detailAnimation_->stop();
    detailAnimation_->setStartValue(std::clamp(from, 0.0, 1.0));
    detailAnimation_->setEndValue(show ? 1.0 : 0.0);
    detailAnimation_->start();
}

// The colour is resolved at each paint rather than stored, so a repaint picks up the palette then
// in force.
void MyStudiesBrowserView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::background.resolve(this));
}

void MyStudiesBrowserView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // With a line loaded, the key is taken even at its ends: Left at ply 0 is clamped to 0 and
    // still accepted. Without moves to step through, the arrows are passed on like other keys.
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && model_.canStepPreview()) {
        model_.stepPreview(key == Qt::Key_Left ? -1 : 1);
        event->accept();
        return;
    }
    // Passed on, so a focused field or another handler keeps the key.
    event->ignore();
}

} // namespace corvane
