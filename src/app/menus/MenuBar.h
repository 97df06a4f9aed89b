#pragma once

class QMainWindow;

namespace corvane {

class AppNavigator;
class AppState;

// Linux has no shared menu bar: every top-level window gets its own, built
// from this one description.
namespace MenuBar {
void install(QMainWindow* window, AppState& appState, AppNavigator& navigator);
}

} // namespace corvane
