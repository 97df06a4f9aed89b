/*
 * Routes announcements through one process-wide hook, created on first use, which the application
 * fills to deliver them.
 */
#include "core/util/AccessibilityAnnouncement.h"

namespace corvane {

Hook<AccessibilityAnnouncerFunction>& accessibilityAnnouncer() {
    static Hook<AccessibilityAnnouncerFunction> hook;
    return hook;
}

void postAccessibilityAnnouncement(const QString& text, bool highPriority) {
    accessibilityAnnouncer().notify(text, highPriority);
}

} // namespace corvane
