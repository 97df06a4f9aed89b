#pragma once

#include "core/onlineservices/EloRecap.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class AppTooltips;
class BusyIndicator;

// "MES NIVEAUX ELO": the current ratings of the active online accounts, one
// row per account and one chip per rated time class. It takes no space while
// there is nothing to show and nothing is being fetched.
class WelcomeRatingsCard : public QWidget {
    Q_OBJECT
  public:
    WelcomeRatingsCard(EloRecap& recap, AppTooltips* tooltips, QWidget* parent = nullptr);

    // "Bullet", "Blitz", "Rapide", "Classique", "Daily".
    static QString chipLabel(EloRecap::TimeClassKey key);
    // The rows' accounts, in their order ("chesscom|Name").
    QStringList rowIDs() const;
    // The chip labels of one account's row; "Aucun rating publié" alone without ratings.
    QStringList chipTexts(const QString& rowID) const;
    QToolButton* refreshButton() const { return refresh_; }
    BusyIndicator* spinner() const { return spinner_; }
    QLabel* waitingText() const { return waiting_; }

    // "Rafraîchir": always fetches.
    void refreshRatings();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void rebuild();

    QPointer<EloRecap> recap_;
    BusyIndicator* spinner_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QLabel* waiting_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
};

} // namespace corvane
