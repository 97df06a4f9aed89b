#pragma once

#include "chess/Position.h"
#include "concurrency/Hook.h"

#include <QString>

#include <functional>

class QWidget;

namespace corvane {

// What a caller hands the position set-up sheet: where it starts, the window
// it belongs to, and what its two buttons do with the edited position.
struct PositionBuilderRequest {
    chess::Position start;
    QWidget* parent = nullptr;
    std::function<void(const chess::Position&)> onApply;
    // Without one the sheet offers no search button.
    std::function<void(const chess::Position&)> onSearch;
    QString searchButtonTitle;
    // Runs once the sheet has gone away, however it was closed.
    std::function<void()> onClose;
};

namespace PositionBuilderSheet {

// Presents the sheet. Until the sheet is built nothing is installed, and the
// buttons that open it stay disabled.
Hook<void(const PositionBuilderRequest&)>& presenter();

} // namespace PositionBuilderSheet

} // namespace corvane
