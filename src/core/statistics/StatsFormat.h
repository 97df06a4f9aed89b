#pragma once

#include <QString>

#include <initializer_list>
#include <variant>

namespace corvane::StatsFormat {

using Arg = std::variant<double, qint64, QString>;

// printf-style formats ("%.1f%%", "%+.1f", "%lld", "%04d", "%@") filled without
// any locale: once the application has started, the C library's printf follows
// the user's locale and would write "80,0". Exact ties round to even, as printf.
// A conversion without a matching argument is left out. The ' flag groups an
// integer's thousands as French writes them ("%'lld": "1 234", narrow space).
QString format(const QString& format, std::initializer_list<Arg> args);

} // namespace corvane::StatsFormat
