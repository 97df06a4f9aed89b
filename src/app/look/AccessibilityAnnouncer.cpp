#include "app/look/AccessibilityAnnouncer.h"

namespace corvane {

namespace {
// Only the latest announcements matter; the record must not grow for ever.
constexpr std::size_t keptAnnouncements = 200;
} // namespace

void AccessibilityAnnouncer::announce(const QString& text, Priority priority) {
    if (recorded_.size() >= keptAnnouncements)
        recorded_.erase(recorded_.begin());
    recorded_.push_back({text, priority});
}

} // namespace corvane
