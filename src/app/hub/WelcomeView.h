#pragma once

#include "app/hub/WelcomeModel.h"
#include "app/state/LichessStudyImporter.h"
#include "app/widgets/KeyButton.h"

#include <QAbstractButton>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

class QStackedLayout;

namespace corvane {

class Navigator;
class AppState;
class WelcomeRightPane;
class WelcomeFooter;

// The dots behind the hub. Pure so that a frame can be checked without a clock.
struct WelcomeParticle {
    double x, y, r, phase, period;
};
struct ParticleFrame {
    QPointF centre;
    double radius;
    double opacity;
};
class WelcomeParticles : public QWidget {
    Q_OBJECT
  public:
    static const std::array<WelcomeParticle, 12> particles;
    explicit WelcomeParticles(QWidget* parent = nullptr);
    static ParticleFrame frame(const WelcomeParticle& p, QSizeF canvas, double t);
    // What the particles cover at `t` on `canvas`, antialiased edges included.
    static QRegion covered(QSizeF canvas, double t);
    bool isAnimating() const { return timer_.isActive(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

  private:
    void followReduceMotion();
    void advance();
    QTimer timer_;
    // The time of the frame shown: every paint, whatever asked for it, draws this one.
    double shownAt_ = 0;
};

// What the hub's verbs lead to that other screens provide. An empty one shows
// its verb disabled, as the File menu does.
struct WelcomeSeams {
    // The navigator's promptOpenGameURL, once the main window presents the link sheet.
    std::function<void()> promptOpenGameURL;
    // The study import sheet over the hub; the preview is null for a Lichess import.
    std::function<QWidget*(QWidget* parent, const LichessStudyImporter::Preview* preview)>
        importLichessStudySheet;
    std::function<void()> chooseStudyFileToImport;
    std::function<void()> choosePackToInstall;
};

// A hub button that draws itself, hovered by the hub's shared rule. The
// arrows go from one to the next, as down a list.
class WelcomeButton : public KeyButton {
    Q_OBJECT
  public:
    WelcomeButton(WelcomeModel& model, QString hoverID, QWidget* parent);
    const QString& hoverID() const { return hoverID_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool hovered() const { return model_.isHovered(hoverID_); }
    WelcomeModel& model_;

  private:
    QString hoverID_;
};

// The welcome hub: the tour at first launch, the hub page afterwards.
class WelcomeView : public QWidget {
    Q_OBJECT
  public:
    WelcomeView(AppState& appState, Navigator& navigator, WelcomeSeams seams = {}, QWidget* parent = nullptr);

    WelcomeModel& model() { return model_; }
    // Marks the tour seen and fades back to the hub.
    void finishOnboarding() { model_.finishOnboarding(); }
    // Each page is built when first shown or asked for: a start-up pays only for the one it shows.
    QWidget* tour();
    QWidget* hub();
    WelcomeRightPane* rightPane();
    WelcomeFooter* footer();
    static constexpr int fadeMs = 350;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

  private:
    QWidget* buildHub();
    QWidget* buildHeader();
    QWidget* buildVerbs();
    void showCurrentContent(bool animated);
    void presentImportSheets();

    AppState& appState_;
    QPointer<Navigator> navigator_;
    WelcomeSeams seams_;
    WelcomeModel model_;
    QStackedLayout* stack_ = nullptr;
    QWidget* tour_ = nullptr;
    QWidget* hub_ = nullptr;
    WelcomeRightPane* rightPane_ = nullptr;
    WelcomeFooter* footer_ = nullptr;
    QPointer<QWidget> lichessSheet_;
    QPointer<QWidget> studyFileSheet_;
};

} // namespace corvane
