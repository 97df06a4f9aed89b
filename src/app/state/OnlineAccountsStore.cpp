#include "app/state/OnlineAccountsStore.h"

namespace corvane {

void OnlineAccountsStore::setMyUsernames(const QStringList& names) {
    if (names == myUsernames_)
        return;
    myUsernames_ = names;
    emit accountsChanged();
}

QSet<QString> OnlineAccountsStore::normalizedUsernames() const {
    QSet<QString> set;
    for (const QString& name : myUsernames_) {
        const QString n = name.trimmed().toLower();
        if (!n.isEmpty())
            set.insert(n);
    }
    return set;
}

} // namespace corvane
