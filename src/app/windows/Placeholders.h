#pragma once

#include "app/exercises/ExercisesBrowserView.h"
#include "app/studies/MyStudiesBrowserView.h"

#include <QWidget>

#include <functional>

namespace corvane {

class AppState;

// The library browsers of the main window still to be built; each gets the
// action that goes back to the hub.

// The studies browser with what this layer gives it: the way back to the hub
// and the pack export sheet.
MyStudiesBrowserView* makeMyStudiesBrowserView(AppState& appState, std::function<void()> onReturnToHub,
                                               QWidget* parent = nullptr);

} // namespace corvane
