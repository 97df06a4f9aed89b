#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace corvane {

// Whether a game opens with Black at the bottom: when the viewing user played Black.
namespace BoardOrientationRule {

// `handles` are the user's own account names, already trimmed and lower-cased.
bool shouldFlip(const QString& white, const QString& black, const std::optional<QString>& viewer,
                const QSet<QString>& handles);

} // namespace BoardOrientationRule

} // namespace corvane
