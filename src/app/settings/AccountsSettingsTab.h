#pragma once

#include "app/look/AppTooltip.h"
#include "app/state/LichessOAuth.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/widgets/ElidedText.h"
#include "core/online/OnlineAccount.h"
#include "core/settings/Settings.h"

#include <QAbstractListModel>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;

class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace corvane {

// The accounts a settings list shows: the stored ones, session-only ones left
// out, in stored order. Reset whenever the store's accounts change.
class AccountsListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { idRole = Qt::UserRole + 1, platformRole, activeRole, mineRole, primaryRole };

    explicit AccountsListModel(OnlineAccountsStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // The user name as display text.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    const OnlineAccount& account(int row) const { return rows_.at(row); }

  private:
    void reload();

    QPointer<OnlineAccountsStore> store_;
    QList<OnlineAccount> rows_;
};

// Adds the typed name, trimmed, to the platform; the platform's first account
// becomes its principal. A blank name adds nothing and returns false.
bool addAccountFromField(OnlineAccountsStore& store, OnlinePlatform platform, const QString& text);

// The online accounts and the Lichess connection. Every change goes through
// the store at once; the token lives in the keychain only.
class AccountsSettingsTab : public QWidget {
    Q_OBJECT
  public:
    struct Services {
        QPointer<OnlineAccountsStore> accounts{};
        QPointer<LichessOAuth> oauth{};
        QPointer<AppTooltips> tooltips{};
        QPointer<Settings> settings{};
        // Opens an address in the browser, false when none could; the desktop's when none.
        std::function<bool(const QUrl&)> openURL{};
    };

    // Without a store the tab shows nothing but its frame.
    explicit AccountsSettingsTab(Services services, QWidget* parent = nullptr);

    AccountsListModel* model() const { return model_; }
    // One per listed account, in order.
    struct Row {
        QUuid id;
        QWidget* widget = nullptr;
        QAbstractButton* activeSwitch = nullptr;
        ElidedText* name = nullptr;
        QLabel* star = nullptr;
        QLabel* platformLine = nullptr;
        QAbstractButton* mineBox = nullptr;
        QPushButton* primaryButton = nullptr;
        QToolButton* renameButton = nullptr;
        QToolButton* deleteButton = nullptr;
    };
    const std::vector<Row>& rows() const { return rows_; }
    QWidget* emptyState() const { return emptyState_; }
    QScrollArea* list() const { return list_; }
    QButtonGroup* platformPicker() const { return platform_; }
    QLineEdit* usernameField() const { return username_; }
    QPushButton* addButton() const { return add_; }

    QLabel* connectedLabel() const { return connected_; }
    QPushButton* connectButton() const { return connect_; }
    QPushButton* disconnectButton() const { return disconnect_; }
    QToolButton* expertDisclosure() const { return expert_; }
    QLineEdit* tokenField() const { return token_; }
    QPushButton* saveTokenButton() const { return saveToken_; }
    QPushButton* clearTokenButton() const { return clearToken_; }
    QPushButton* tokenPageLink() const { return tokenPage_; }
    // The rename or delete question while it is asked.
    QMessageBox* prompt() const { return prompt_; }

    void addAccount();
    void renameAccountPrompt(const QUuid& id);
    void deleteAccountPrompt(const QUuid& id);
    void connectLichess();
    void disconnectLichess();
    void saveManualToken();
    void clearManualToken();

  private:
    QWidget* makeLichessSection();
    QWidget* makeAddRow();
    void rebuildRows();
    void refreshConnection();
    // Without a browser, the alert gives the address to copy.
    void open(const QUrl& url);

    Services services_;
    AccountsListModel* model_ = nullptr;
    std::vector<Row> rows_;
    QVBoxLayout* rowsColumn_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QScrollArea* list_ = nullptr;
    QButtonGroup* platform_ = nullptr;
    QLineEdit* username_ = nullptr;
    QPushButton* add_ = nullptr;
    QLabel* connected_ = nullptr;
    QLabel* connectedSymbol_ = nullptr;
    QWidget* connectedRow_ = nullptr;
    QWidget* disconnectedBlock_ = nullptr;
    QPushButton* connect_ = nullptr;
    QPushButton* disconnect_ = nullptr;
    QToolButton* expert_ = nullptr;
    QWidget* expertBody_ = nullptr;
    QLineEdit* token_ = nullptr;
    QPushButton* saveToken_ = nullptr;
    QPushButton* clearToken_ = nullptr;
    QPushButton* tokenPage_ = nullptr;
    QPointer<QMessageBox> prompt_;
};

} // namespace corvane
