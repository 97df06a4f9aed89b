#pragma once

#include "concurrency/Hook.h"

#include <QString>

namespace corvane {

// The levels of a toast, in this order.
enum class ToastLevel { success, info, warning, error };

// Core code tells the user of an outcome through this hook; the application
// installs one that shows the toast on the UI thread, and returns at once.
// Arguments: the French message, its level, a symbol name (may be empty) and
// the display time in seconds. Without a sink, toasts are dropped.
using ToastSinkFunction = void(const QString& message, ToastLevel level, const QString& icon, double seconds);
Hook<ToastSinkFunction>& toastSink();

// The convention of the whole system: failures 5 s, the rest 3 s; every call
// passes a symbol.
void showToast(const QString& message, ToastLevel level, const QString& icon, double seconds);
void toastError(const QString& message, const QString& icon = QStringLiteral("xmark.octagon.fill"));
void toastWarning(const QString& message,
                  const QString& icon = QStringLiteral("exclamationmark.triangle.fill"));
void toastSuccess(const QString& message, const QString& icon = QStringLiteral("checkmark.circle.fill"));
void toastInfo(const QString& message, const QString& icon = QStringLiteral("info.circle.fill"));

} // namespace corvane
