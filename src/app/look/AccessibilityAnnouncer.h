#pragma once

#include <QString>

#include <vector>

namespace corvane {

// Announcements for assistive technologies. Qt 6.4 cannot post one, so this
// layer only records what would be announced, for tests and a later platform call.
class AccessibilityAnnouncer {
  public:
    enum class Priority { standard, high };
    struct Announcement {
        QString text;
        Priority priority;
        bool operator==(const Announcement&) const = default;
    };

    void announce(const QString& text, Priority priority);
    const std::vector<Announcement>& recorded() const { return recorded_; }
    void clear() { recorded_.clear(); }

  private:
    std::vector<Announcement> recorded_;
};

} // namespace corvane
