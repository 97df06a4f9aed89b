#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace corvane {

struct HttpResponse;

// The failure of an online game download, described in French as the rest of
// the interface; `network` carries our own message.
class OnlineImportError : public std::exception {
  public:
    enum class Kind { network, decoding, userNotFound, rateLimited };

    static OnlineImportError network(const QString& message) { return {Kind::network, message}; }
    // A network failure for lack of a path to the service: offline, no
    // address, no connection, no answer in time.
    static OnlineImportError unreachable(const QString& message) {
        OnlineImportError error(Kind::network, message);
        error.unreachable_ = true;
        return error;
    }
    static OnlineImportError decoding(const QString& message) { return {Kind::decoding, message}; }
    static OnlineImportError userNotFound() { return {Kind::userNotFound, {}}; }
    static OnlineImportError rateLimited() { return {Kind::rateLimited, {}}; }

    Kind kind() const { return kind_; }
    bool isUnreachable() const { return unreachable_; }
    const QString& message() const { return message_; }
    // "Erreur réseau : Hors-ligne", "Utilisateur introuvable sur cette plateforme." …
    QString description() const;
    const char* what() const noexcept override { return what_.c_str(); }

    bool operator==(const OnlineImportError& other) const {
        return kind_ == other.kind_ && message_ == other.message_ && unreachable_ == other.unreachable_;
    }

  private:
    OnlineImportError(Kind kind, QString message);

    Kind kind_;
    QString message_;
    bool unreachable_ = false;
    std::string what_;
};

// The answer's Retry-After as 1 to 300 seconds; none when absent or not a
// number (an HTTP date included).
std::optional<double> retryAfterSeconds(const HttpResponse& response);
// The same, uncapped: what the server asked for.
std::optional<double> announcedRetryAfterSeconds(const HttpResponse& response);

} // namespace corvane
