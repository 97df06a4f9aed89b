#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace corvane {

class Navigator;
class Settings;

// The first-run tour, drawn in the hub's dark page: what Corvane does, the
// three first steps and "Commencer". Only "Parcourir les parties" and the
// host's start mark it as seen, so opening the settings keeps it for next time.
class OnboardingView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* settingsActiveTabKey = "settingsActiveTab";
    static constexpr QSize pageSize{1000, 700};
    // The tour's own accent.
    static QColor gold();

    OnboardingView(Navigator* coordinator, std::function<void()> onStart, Settings* settings,
                   QWidget* parent = nullptr);

    QAbstractButton* startButton() const { return start_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent*) override;

  private:
    void openAccountsSettings();
    void browseGames();

    QPointer<Navigator> coordinator_;
    std::function<void()> onStart_;
    QPointer<Settings> settings_;
    QAbstractButton* start_ = nullptr;
};

} // namespace corvane
