#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace corvane {

// The Lichess authorisation flow. Until the accounts can start one, no flow
// is ever pending, so every callback ends as the flow says for that case.
class LichessOAuth {
  public:
    // The access token, or the French description of the failure.
    struct Result {
        bool ok = false;
        QString tokenOrError;
    };
    // Checks the callback; `done` runs on the main thread.
    void handleCallback(const QUrl& url, std::function<void(Result)> done);
};

} // namespace corvane
