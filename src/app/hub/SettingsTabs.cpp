/*
 * Records the accounts tab in the settings before calling the opener, so the choice is already
 * stored when the window opens; without settings it still opens.
 */
#include "app/hub/SettingsTabs.h"

#include "app/hub/OnboardingView.h"
#include "core/settings/Settings.h"

namespace corvane {

void openAccountsSettings(Settings* settings, const std::function<void()>& openSettingsWindow) {
    if (!openSettingsWindow)
        return;
    if (settings)
        settings->setValue(QString::fromLatin1(OnboardingView::settingsActiveTabKey),
                           QStringLiteral("accounts"));
    openSettingsWindow();
}

} // namespace corvane
