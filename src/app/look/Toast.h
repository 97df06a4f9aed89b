#pragma once

#include "app/look/AdaptiveColor.h"
#include "core/util/ToastSink.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace corvane {

// One transient message. Every toast gets a new id, so two toasts shown one
// after the other are never equal, even with the same text.
struct Toast {
    using Level = ToastLevel;

    QUuid id;
    QString message;
    Level level = Level::info;
    std::optional<QString> icon;

    bool operator==(const Toast&) const = default;

    static AdaptiveColor tint(Level level);
    static QString accessibilityLabel(Level level);
};

} // namespace corvane
