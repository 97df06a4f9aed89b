#pragma once

#include <functional>

namespace corvane {

class Settings;

// Opens the settings window on its accounts tab ("Comptes"). Nothing
// without a way to open the window.
void openAccountsSettings(Settings* settings, const std::function<void()>& openSettingsWindow);

} // namespace corvane
