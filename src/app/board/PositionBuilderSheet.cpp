/*
 * Holds one hook for the whole program, created on the first call.
 */
#include "app/board/PositionBuilderSheet.h"

namespace corvane::PositionBuilderSheet {

Hook<void(const PositionBuilderRequest&)>& presenter() {
    static Hook<void(const PositionBuilderRequest&)> hook;
    return hook;
}

} // namespace corvane::PositionBuilderSheet
