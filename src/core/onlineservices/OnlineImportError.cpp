/*
 * Turns a failed download into the French text for the user, and reads how long a server asks its
 * clients to wait. The text is built once, in the constructor, so what() can hand out a pointer
 * without allocating or throwing.
 */
#include "core/onlineservices/OnlineImportError.h"

#include "core/onlineservices/NetworkThread.h"
#include "core/util/TextTrimming.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace corvane {

// description() reads kind_ and message_, so both must stay declared before what_: members are
// initialised in declaration order.
OnlineImportError::OnlineImportError(Kind kind, QString message)
    : kind_(kind), message_(std::move(message)), what_(description().toStdString()) {}

QString OnlineImportError::description() const {
    switch (kind_) {
    case Kind::network:
        return QStringLiteral("Erreur réseau : ") + message_;
    case Kind::decoding:
        return QStringLiteral("Réponse du serveur illisible (") + message_ + QStringLiteral(").");
    case Kind::userNotFound:
        return QStringLiteral("Utilisateur introuvable sur cette plateforme.");
    case Kind::rateLimited:
        return QStringLiteral("Trop de requêtes — patientez un instant puis réessayez.");
    }
    return {};
}

std::optional<double> retryAfterSeconds(const HttpResponse& response) {
    const auto seconds = announcedRetryAfterSeconds(response);
    if (!seconds)
        return std::nullopt;
    // "0" becomes 1 and "3600" becomes 300; a negative number also becomes 1.
    return std::clamp(*seconds, 1.0, 300.0);
}

std::optional<double> announcedRetryAfterSeconds(const HttpResponse& response) {
    const auto field = response.header("Retry-After");
    if (!field)
        return std::nullopt;
    const std::string text = text::trimSpacesAndTabs(QString::fromLatin1(*field)).toStdString();
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars accepts a minus sign but no plus.
    if (begin != end && *begin == '+')
        ++begin;
    double seconds = 0;
    const auto [stop, error] = std::from_chars(begin, end, seconds, std::chars_format::general);
    // Text left after the number, as in "120 s", rejects the whole field. from_chars also reads
    // "inf" and "nan", hence the last test.
    if (begin == end || error != std::errc() || stop != end || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

} // namespace corvane
