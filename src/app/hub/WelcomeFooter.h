#pragma once

#include "app/hub/WelcomeView.h"
#include "core/online/OnlinePlatform.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace corvane {

class AppTooltips;
class OnlineAccountsStore;

// One platform in the hub's footer: a green dot and the account's name when
// an active account has one, a grey dot otherwise. Only a connected pill
// hovers and clicks, and it leads to the games browser.
class AccountPill : public WelcomeButton {
    Q_OBJECT
  public:
    AccountPill(WelcomeModel& model, OnlinePlatform platform, QWidget* parent);

    OnlinePlatform platform() const { return platform_; }
    const std::optional<QString>& username() const { return username_; }
    // No name hides the dot's colour and the name, and disables the pill.
    void setUsername(const std::optional<QString>& username);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    OnlinePlatform platform_;
    std::optional<QString> username_;
};

// The hub's bottom strip: the version, one pill per platform and the number of analysed games.
class WelcomeFooter : public QWidget {
    Q_OBJECT
  public:
    WelcomeFooter(WelcomeModel& model, OnlineAccountsStore* accounts, AppTooltips* tooltips,
                  std::function<void()> openGamesBrowser, QWidget* parent = nullptr);

    // "v" and the build's version, "v?" without one.
    static QString versionText(const QString& version);

    QLabel* versionLabel() const { return version_; }
    QLabel* analysedLabel() const { return analysed_; }
    AccountPill* pill(OnlinePlatform platform) const;

  private:
    void refresh();

    WelcomeModel& model_;
    QPointer<OnlineAccountsStore> accounts_;
    AppTooltips* tooltips_;
    QLabel* version_;
    QLabel* analysed_;
    QList<AccountPill*> pills_;
};

} // namespace corvane
