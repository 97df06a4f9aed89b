#pragma once

#include "app/studies/MyStudiesBrowserView.h"

#include <QWidget>

#include <functional>

namespace corvane {

class AppState;

// The studies browser with what the main window gives it: the way back to
// the hub and the pack export sheet.
MyStudiesBrowserView* makeMyStudiesBrowserView(AppState& appState, std::function<void()> onReturnToHub,
                                               QWidget* parent = nullptr);

} // namespace corvane
