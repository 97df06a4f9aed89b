/*
 * Passes user messages on to one process-wide hook, with a fixed level and display time for each
 * kind of outcome. The four shorthands all go through showToast, which notifies the hook.
 */
#include "core/util/ToastSink.h"

namespace corvane {

Hook<ToastSinkFunction>& toastSink() {
    // Built on first use, so it also exists for callers that run during static initialisation.
    static Hook<ToastSinkFunction> hook;
    return hook;
}

void showToast(const QString& message, ToastLevel level, const QString& icon, double seconds) {
    toastSink().notify(message, level, icon, seconds);
}

void toastError(const QString& message, const QString& icon) {
    showToast(message, ToastLevel::error, icon, 5.0);
}

void toastWarning(const QString& message, const QString& icon) {
    showToast(message, ToastLevel::warning, icon, 3.0);
}

void toastSuccess(const QString& message, const QString& icon) {
    showToast(message, ToastLevel::success, icon, 3.0);
}

void toastInfo(const QString& message, const QString& icon) {
    showToast(message, ToastLevel::info, icon, 3.0);
}

} // namespace corvane
