/*
 * Finds which side the user played, so that the board can be turned for Black. The viewer's name
 * is tried first, and the known handles only if it matches neither player.
 */
#include "core/model/BoardOrientationRule.h"

namespace corvane::BoardOrientationRule {

namespace {

QString normalized(const QString& name) {
    return name.trimmed().toLower();
}

} // namespace

// Player names are trimmed and lower-cased but `handles` is searched as given, so its entries must
// already be in that form.
std::optional<chess::Color> userSide(const QString& white, const QString& black,
                                     const std::optional<QString>& viewer, const QSet<QString>& handles) {
    const QString whiteName = normalized(white);
    const QString blackName = normalized(black);
    if (viewer) {
        const QString me = normalized(*viewer);
        // A blank viewer would otherwise match a player without a name.
        if (!me.isEmpty()) {
            if (me == whiteName)
                return chess::Color::white;
            if (me == blackName)
                return chess::Color::black;
        }
    }
    // White first: a user on both sides is taken as White.
    if (!whiteName.isEmpty() && handles.contains(whiteName))
        return chess::Color::white;
    if (!blackName.isEmpty() && handles.contains(blackName))
        return chess::Color::black;
    return std::nullopt;
}

bool shouldFlip(const QString& white, const QString& black, const std::optional<QString>& viewer,
                const QSet<QString>& handles) {
    // An unknown side compares unequal to black, so the board is not flipped.
    return userSide(white, black, viewer, handles) == chess::Color::black;
}

} // namespace corvane::BoardOrientationRule
