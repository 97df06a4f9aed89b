/*
 * Builds the contents of the two pack windows and keeps them in step with the application state.
 * The composer root feeds one long-lived sheet from the stores and lays a busy overlay over it
 * while a pack is built. The install root makes a new sheet for each pending plan and shares the
 * same kind of overlay for reading and installing. Control comes in through the UI flags' change
 * signals, whose handlers read the current flags again instead of trusting what a signal carries.
 * Each constructor therefore also applies the current flags once, since a signal reports later
 * changes only.
 */
#include "app/packs/PackWindowRoots.h"

#include "app/look/BusyIndicator.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFollower.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/packs/PackSheets.h"
#include "app/state/AppState.h"
#include "app/state/Navigator.h"
#include "core/util/CountText.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <vector>

namespace corvane {

namespace {

// Copies the store's range, so the inputs built from it stay as they are when the store changes
// afterwards.
std::vector<StudyEntry> entriesOf(const StudiesStore& store) {
    return {store.entries().begin(), store.entries().end()};
}

// The overlay's card: a spinner over its one line, on a raised rounded surface.
class BuildCard : public QWidget {
  public:
    // The first parameter is an output: it is bound to the overlay's own pointer and set to the
    // new label, so that the overlay can rewrite the text while the card keeps the label.
    BuildCard(QLabel*& message, QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(28, 28, 28, 28);
        layout->setSpacing(12);
        auto* spinner = new BusyIndicator(32, this);
        spinner->setObjectName(QStringLiteral("corvane.packComposer.buildSpinner"));
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
        label_ = new QLabel(QStringLiteral("Préparation du paquet…"), this);
        label_->setObjectName(QStringLiteral("corvane.packComposer.buildMessage"));
        label_->setFont(Typography::sized(13, QFont::Medium));
        label_->setTextFormat(Qt::PlainText);
        layout->addWidget(label_, 0, Qt::AlignHCenter);
        message = label_;
        // Comes after the label is made, because colour() dereferences it.
        colour();
    }

  protected:
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        follower_.follow(event, [this] { colour(); });
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(path, Palette::surfaceRaised.resolve(this));
    }

  private:
    void colour() { setTextColor(label_, Palette::textTitle.resolve(this)); }

    QLabel* label_;
    PaletteFollower follower_;
};

} // namespace

// ---- Busy overlay ---------------------------------------------------------------------

PackBuildOverlay::PackBuildOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("corvane.packComposer.buildOverlay"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new BuildCard(message_, this), 0, Qt::AlignCenter);
    // The effect applies to the overlay with its children, so the dimming and the card fade as
    // one. It multiplies what paintEvent() draws: halfway through a fade, a dimming of 0.35 shows
    // as 0.175.
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    fade_ = new QPropertyAnimation(effect, "opacity", this);
    fade_->setDuration(fadeMs);
    fade_->setEasingCurve(QEasingCurve::InOutQuad);
    // A fade-in ends here too, hence the test. Stopping an animation by hand does not emit
    // finished(), so a reversed fade-out cannot hide an overlay that was raised again.
    connect(fade_, &QPropertyAnimation::finished, this, [this] {
        if (!raised_)
            hide();
    });
    // The parent must not be null: its size is watched and copied, as no layout places the
    // overlay.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    hide();
}

// A repeated request returns early and leaves a running fade alone.
void PackBuildOverlay::setRaised(bool raised) {
    if (raised == raised_)
        return;
    raised_ = raised;
    auto* effect = static_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    // The new fade starts from the opacity reached so far, so a change of mind does not jump:
    // lowered at 0.6, the overlay goes from 0.6 to 0.
    fade_->stop();
    fade_->setStartValue(effect->opacity());
    fade_->setEndValue(raised ? 1.0 : 0.0);
    if (raised) {
        setGeometry(parentWidget()->rect());
        show();
        // A sibling created after the overlay stacks above it; raising brings the overlay back on
        // top before it takes clicks.
        raise();
    }
    fade_->start();
}

// Also cuts short a fade-out that setRaised(false) has begun. The opacity returns to 0, so the
// next raise fades in from nothing.
void PackBuildOverlay::drop() {
    raised_ = false;
    fade_->stop();
    static_cast<QGraphicsOpacityEffect*>(graphicsEffect())->setOpacity(0);
    hide();
}

bool PackBuildOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void PackBuildOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Black with an alpha of 89, from 0.35 × 255 = 89.25 rounded.
    p.fillRect(rect(), QColor(0, 0, 0, qRound(dimOpacity * 255)));
}

// Clicks stop here: the composer beneath must not change while its pack is built.
void PackBuildOverlay::mousePressEvent(QMouseEvent* event) {
    // Qt hands an ignored mouse event on to the parent widget; accepting it ends its way here.
    event->accept();
}

void PackBuildOverlay::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void PackBuildOverlay::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

// ---- Composer root ----------------------------------------------------------------------

PackComposerWindowRoot::PackComposerWindowRoot(AppState& appState, Navigator& navigator, QWidget* parent)
    : QWidget(parent), appState_(appState), navigator_(navigator) {
    setObjectName(QStringLiteral("corvane.packComposer"));
    followStoredNotationStyle(this, appState.settings());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuildSheet();
    // Made after the sheet, so it stacks above it from the start.
    overlay_ = new PackBuildOverlay(this);
    new PackExportSheetModifier(appState, this);

    UIFlagsStore& ui = appState.ui();
    connect(&ui, &UIFlagsStore::packBuildInProgressChanged, this,
            [this] { overlay_->setRaised(appState_.ui().packBuildInProgress()); });
    // A build may already be running when the window is made.
    overlay_->setRaised(ui.packBuildInProgress());
    for (StudiesStore* store : {&appState.studiesStore(), &appState.exercisesStore()}) {
        connect(store, &StudiesStore::entriesChanged, this, &PackComposerWindowRoot::rebuildSheet);
        connect(store, &StudiesStore::studyFoldersChanged, this, &PackComposerWindowRoot::rebuildSheet);
    }
    connect(&appState.gameLibrary(), &GameLibrary::gamesChanged, this, &PackComposerWindowRoot::rebuildSheet);
    connect(&appState.gameLibrary(), &GameLibrary::foldersChanged, this,
            &PackComposerWindowRoot::rebuildSheet);
}

// A snapshot taken at each call. Studies come before exercises; both have the same type, so
// swapping them would still compile.
PackComposerInputs PackComposerWindowRoot::inputs() const {
    return {entriesOf(appState_.studiesStore()), entriesOf(appState_.exercisesStore()),
            appState_.gameLibrary().games(), appState_.packFolderNames(), appState_.packStudyMetas()};
}

void PackComposerWindowRoot::rebuildSheet() {
    // One sheet for the window's life: the user's choices outlive store changes.
    if (sheet_) {
        sheet_->setInputs(inputs());
        return;
    }
    // The callbacks hold the state and the navigator directly, not this widget. Both must outlive
    // the sheet.
    AppState* state = &appState_;
    Navigator* nav = &navigator_;
    sheet_ = new PackComposerSheet(
        inputs(), std::nullopt,
        [state](const std::vector<StudyEntry>& studies, const std::vector<StudyEntry>& exercises,
                const QList<LibraryGame>& games) {
            requestPackExport(*state, studies, exercises, games, {});
        },
        [nav] { nav->closePackComposerWindow(); }, appState_.services().tooltips, appState_.services().tags,
        this);
    layout()->addWidget(sheet_);
}

void PackComposerWindowRoot::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::background.resolve(this));
}

// ---- Install root -----------------------------------------------------------------------

PackInstallWindowRoot::PackInstallWindowRoot(AppState& appState, Navigator& navigator, QWidget* parent)
    : QWidget(parent), appState_(appState), navigator_(navigator) {
    setObjectName(QStringLiteral("corvane.packInstall"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&appState.ui(), &UIFlagsStore::packInstallPlanChanged, this, &PackInstallWindowRoot::followPlan);
    // Runs before the overlay exists, which is why followPlan() tests the pointer. A sheet made
    // here lies beneath the overlay created next.
    followPlan();
    overlay_ = new PackBuildOverlay(this);
    overlay_->setObjectName(QStringLiteral("corvane.packInstall.progress"));
    connect(&appState.ui(), &UIFlagsStore::packInstallProgressChanged, this,
            &PackInstallWindowRoot::followProgress);
    connect(&appState.ui(), &UIFlagsStore::packReadInProgressChanged, this, [this] {
        followProgress();
        // A read that failed leaves nothing to show: its alert goes to the window beneath.
        const UIFlagsStore& ui = appState_.ui();
        // Checked once the overlay has been updated. A plan keeps the window open for its sheet,
        // and a running install keeps it open for its progress.
        if (!ui.packReadInProgress() && !ui.packInstallPlan() && !ui.packInstallProgress())
            navigator_.closePackInstallWindow();
    });
    followProgress();
}

void PackInstallWindowRoot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Close events go to the top-level window, which may be known only once this widget is shown
    // inside it. After a move to another window, the old one's events fail the comparison in
    // eventFilter().
    if (watchedWindow_ != window()) {
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
}

bool PackInstallWindowRoot::eventFilter(QObject* watched, QEvent* event) {
    // Closed by its frame with a plan shown: a cancel, so that a pack waiting behind it comes.
    if (watched == watchedWindow_ && event->type() == QEvent::Close && appState_.ui().packInstallPlan())
        appState_.cancelPackInstall();
    return QWidget::eventFilter(watched, event);
}

// An install takes precedence over a read when both are under way. With neither, the last text
// stays, so the card is not blank or altered while it fades out.
void PackInstallWindowRoot::followProgress() {
    const UIFlagsStore& ui = appState_.ui();
    const auto& progress = ui.packInstallProgress();
    if (progress) {
        overlay_->message()->setText(
            QStringLiteral("Installation du paquet… %1 sur %2")
                .arg(groupedNumber(qint64(progress->done)), groupedNumber(qint64(progress->total))));
    } else if (ui.packReadInProgress()) {
        overlay_->message()->setText(QStringLiteral("Lecture du paquet…"));
    }
    const bool raised = progress.has_value() || ui.packReadInProgress();
    // A read that ends on the pack's sheet leaves it at once: faded out, its
    // card would stand over the sheet's texts for a moment.
    if (!raised && sheet_)
        overlay_->drop();
    else
        overlay_->setRaised(raised);
}

void PackInstallWindowRoot::followPlan() {
    // The sheet may be the one whose button cleared the plan: it goes once that click is over.
    if (sheet_) {
        // Hidden at once but deleted from the event loop. Clearing the pointer now keeps
        // followProgress() from taking the outgoing sheet for a current one.
        sheet_->hide();
        sheet_->deleteLater();
        sheet_ = nullptr;
    }
    const auto& plan = appState_.ui().packInstallPlan();
    // Without a plan the window stays empty; closing it is left to the callbacks and the read
    // handler.
    if (!plan)
        return;
    AppState* state = &appState_;
    Navigator* nav = &navigator_;
    sheet_ = new PackInstallSheet(
        *plan,
        [state, nav] {
            // A pack that waited for an install is offered next, in this window.
            state->cancelPackInstall();
            if (!state->ui().packReadInProgress())
                nav->closePackInstallWindow();
        },
        [state, nav](const PackInstallPlan& confirmed) {
            // The window shows the progress and closes before the outcome is
            // told, unless a pack opened meanwhile is now read there.
            installPack(*state, confirmed, writePackFileAtomically, [state, nav = QPointer<Navigator>(nav)] {
                // The navigator may be gone when the install ends, hence the guarded pointer; the
                // state has no such guard and must still exist. A new plan or a running read keeps
                // the window for the next pack.
                if (nav && !state->ui().packInstallPlan() && !state->ui().packReadInProgress())
                    nav->closePackInstallWindow();
            });
        },
        appState_.services().tooltips, this);
    layout()->addWidget(sheet_);
    // A pack read meanwhile shows once its reading is over.
    if (overlay_ && overlay_->isRaised())
        overlay_->raise();
}

} // namespace corvane
