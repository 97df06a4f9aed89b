#pragma once

#include <QUuid>

namespace corvane {

// A random (version 4) UUID from a per-thread generator seeded by the system:
// cheap enough to give every move of a large import its own id.
QUuid randomUuid();

} // namespace corvane
