#pragma once

#include "chess/Piece.h"

#include <QSet>
#include <QString>

#include <optional>

namespace corvane {

// Whether a game opens with Black at the bottom: when the viewing user played Black.
namespace BoardOrientationRule {

// The side the user played: the viewer's name first, then the user's own
// accounts (`handles`, already trimmed and lower-cased), White before Black;
// none when neither player is the user.
std::optional<chess::Color> userSide(const QString& white, const QString& black,
                                     const std::optional<QString>& viewer, const QSet<QString>& handles);

bool shouldFlip(const QString& white, const QString& black, const std::optional<QString>& viewer,
                const QSet<QString>& handles);

} // namespace BoardOrientationRule

} // namespace corvane
