/*
 * Answers keychain reads, writes and removals from a map in memory. Each request is counted at
 * once, then its work is wrapped in a closure that either runs before the call returns or waits in
 * a queue for the test. The map and the refusing flag are looked at when the closure runs, so what
 * a held call sees and changes depends on the moment of its release.
 */
#pragma once

#include "core/settings/Keychain.h"

#include <QMap>
#include <QPair>

#include <functional>
#include <vector>

namespace corvane::test {

// A keychain in memory. It answers at once, or, held, when the test releases
// the answers; refusing, it answers every call as a keychain that is not there.
class FakeKeychain final : public Keychain {
  public:
    void read(const KeychainItem& item, std::function<void(Outcome, QString)> done) override {
        ++reads;
        answer([this, item, done = std::move(done)] {
            // Checked when the answer is given: refusing set after a held read still turns that
            // read into a refusal.
            if (refusing)
                return done(Outcome::refused, {});
            const auto it = secrets.constFind(keyOf(item));
            if (it == secrets.cend())
                return done(Outcome::notFound, {});
            done(Outcome::done, *it);
        });
    }
    void write(const KeychainItem& item, const QString& secret, std::function<void(Outcome)> done) override {
        ++writes;
        answer([this, item, secret, done = std::move(done)] {
            if (refusing)
                return done(Outcome::refused);
            secrets.insert(keyOf(item), secret);
            done(Outcome::done);
        });
    }
    void remove(const KeychainItem& item, std::function<void(Outcome)> done) override {
        ++removals;
        answer([this, item, done = std::move(done)] {
            if (refusing)
                return done(Outcome::refused);
            done(secrets.remove(keyOf(item)) > 0 ? Outcome::done : Outcome::notFound);
        });
    }

    // Answers the held calls, in order.
    void release() {
        // The queue is emptied before the calls run, so a callback that asks again while holding
        // is set waits for the next release and does not grow the vector being walked.
        auto pending = std::exchange(held_, {});
        for (auto& call : pending)
            call();
    }
    qsizetype heldCount() const { return qsizetype(held_.size()); }

    static QPair<QString, QString> keyOf(const KeychainItem& item) { return {item.service, item.key}; }
    // Looks straight into the map, so it does not count as a read and ignores refusing and
    // holding.
    std::optional<QString> secret(const KeychainItem& item) const {
        const auto it = secrets.constFind(keyOf(item));
        return it == secrets.cend() ? std::nullopt : std::optional<QString>(*it);
    }

    QMap<QPair<QString, QString>, QString> secrets;
    bool refusing = false;
    bool holding = false;
    int reads = 0;
    int writes = 0;
    int removals = 0;

  private:
    void answer(std::function<void()> call) {
        if (holding)
            held_.push_back(std::move(call));
        else
            call();
    }
    std::vector<std::function<void()>> held_;
};

} // namespace corvane::test
