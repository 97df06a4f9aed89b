#pragma once

namespace corvane {

// Installs the hooks through which core code reads the application's
// settings. Called once at launch, on the UI thread, before any engine work.
void installLaunchHooks();

// Store checks that must finish before the application state reads them:
// the analysis cache's version guard. Called once at launch, after the hooks.
void runLaunchGuards();

} // namespace corvane
