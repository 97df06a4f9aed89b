#pragma once

#include <QString>

#include <optional>

namespace corvane {

// How a game ended, in a short French phrase, from the key words of its
// free-text "Termination" tag; none for a missing tag or one we do not read.
std::optional<QString> terminationLabel(const std::optional<QString>& termination);

} // namespace corvane
