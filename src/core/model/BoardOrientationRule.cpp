#include "core/model/BoardOrientationRule.h"

namespace corvane::BoardOrientationRule {

namespace {

QString normalized(const QString& name) {
    return name.trimmed().toLower();
}

} // namespace

bool shouldFlip(const QString& white, const QString& black, const std::optional<QString>& viewer,
                const QSet<QString>& handles) {
    const QString whiteName = normalized(white);
    const QString blackName = normalized(black);
    if (viewer) {
        const QString me = normalized(*viewer);
        if (!me.isEmpty()) {
            if (me == whiteName)
                return false;
            if (me == blackName)
                return true;
        }
    }
    if (whiteName.isEmpty() && blackName.isEmpty())
        return false;
    // White first: a user on both sides keeps White at the bottom.
    if (handles.contains(whiteName))
        return false;
    return handles.contains(blackName);
}

} // namespace corvane::BoardOrientationRule
