#pragma once

#include "concurrency/Hook.h"

#include <QString>

namespace corvane {

// Spoken announcements for screen readers. Core code posts them here; the
// application installs the layer that delivers them. Without one they are dropped.
using AccessibilityAnnouncerFunction = void(const QString& text, bool highPriority);
Hook<AccessibilityAnnouncerFunction>& accessibilityAnnouncer();

void postAccessibilityAnnouncement(const QString& text, bool highPriority = false);

} // namespace corvane
