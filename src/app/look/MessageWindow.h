#pragma once

#include "concurrency/Hook.h"

class QWidget;

namespace corvane {

// Where alerts and toasts go, so that none hangs off a window nobody sees:
// `preferred`'s window while it is visible, else the active window, else the
// window the application names through the hook (the hub or the main window,
// made visible when none is). Null only when nothing could be shown.
QWidget* messageWindow(QWidget* preferred = nullptr);

// The application's last resort for `messageWindow`: a visible window of its own.
Hook<QWidget*()>& messageWindowFallback();

} // namespace corvane
