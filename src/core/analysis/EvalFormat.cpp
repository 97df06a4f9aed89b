#include "core/analysis/EvalFormat.h"

#include <cmath>

namespace corvane::EvalFormat {

std::optional<QString> text(std::optional<double> centipawns, std::optional<int> mate) {
    if (mate) {
        if (*mate >= 1)
            return QStringLiteral("M%1").arg(*mate);
        return QStringLiteral("-M%1").arg(-static_cast<long long>(*mate));
    }
    if (!centipawns)
        return std::nullopt;
    const double pawns = *centipawns / 100.0;
    if (std::fabs(pawns) < 0.05)
        return QStringLiteral("0.0");
    // asprintf formats without the locale, so the decimal point stays a point.
    if (pawns > 0)
        return QString::asprintf("+%.1f", pawns);
    return QString::asprintf("%.1f", pawns);
}

} // namespace corvane::EvalFormat
