#pragma once

#include <QString>

namespace corvane {

// The French description of a file system errno, for messages shown to the
// user: the C library speaks the process's locale, rarely French here.
QString frenchSystemErrorText(int error);

} // namespace corvane
