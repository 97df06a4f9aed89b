#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace corvane {

// One secret of the desktop's keychain: a service and a key within it.
struct KeychainItem {
    QString service;
    QString key;
};

// The desktop's secret store, one text per item. Answers come later, on the
// thread that asked, through `done`; a secret never goes anywhere else (no
// file, no log).
class Keychain {
  public:
    enum class Outcome {
        done,
        // Read or removed: the keychain holds no such item.
        notFound,
        // No keychain, a locked one, or the user said no.
        refused,
    };

    virtual ~Keychain() = default;
    virtual void read(const KeychainItem& item, std::function<void(Outcome, QString secret)> done) = 0;
    virtual void write(const KeychainItem& item, const QString& secret,
                       std::function<void(Outcome)> done) = 0;
    virtual void remove(const KeychainItem& item, std::function<void(Outcome)> done) = 0;
};

// The desktop's own keychain through QtKeychain (Secret Service or KWallet).
// It never falls back to storing a secret in the clear. Its jobs run on this
// object's thread, which needs an event loop; an answer due after the object
// is gone is dropped.
class SystemKeychain final : public QObject, public Keychain {
    Q_OBJECT
  public:
    using QObject::QObject;

    void read(const KeychainItem& item, std::function<void(Outcome, QString secret)> done) override;
    void write(const KeychainItem& item, const QString& secret, std::function<void(Outcome)> done) override;
    void remove(const KeychainItem& item, std::function<void(Outcome)> done) override;
};

} // namespace corvane
