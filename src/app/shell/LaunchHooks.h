#pragma once

namespace corvane {

// Installs the hooks through which core code reads the application's
// settings. Called once at launch, on the UI thread, before any engine work.
void installLaunchHooks();

} // namespace corvane
