#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>

namespace corvane {

// The user's linked online accounts. Until the accounts and their settings
// exist it holds only the names of the user's own accounts, which decide the
// side a game opens from and which games are the user's.
class OnlineAccountsStore : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    const QStringList& myUsernames() const { return myUsernames_; }
    void setMyUsernames(const QStringList& names);
    // The user's own names, trimmed and lower-cased, empty ones left out.
    QSet<QString> normalizedUsernames() const;

  signals:
    void accountsChanged();

  private:
    QStringList myUsernames_;
};

} // namespace corvane
