/*
 * Turns scores and finished positions into the short texts shown to the user. A mate distance goes
 * before centipawns, and for a whole evaluation a finished game goes before both.
 */
#include "core/analysis/EvalFormat.h"

#include "chess/Position.h"
#include "chess/Rules.h"
#include "core/analysis/ChessComClassifier.h"

#include <charconv>
#include <cmath>

namespace corvane::EvalFormat {

std::optional<QString> text(std::optional<double> centipawns, std::optional<int> mate) {
    if (mate) {
        if (*mate >= 1)
            return QStringLiteral("M%1").arg(*mate);
        // Widened before negating because the lowest int has no positive counterpart. Mate 0 also
        // lands here and reads "-M0".
        return QStringLiteral("-M%1").arg(-static_cast<long long>(*mate));
    }
    if (!centipawns)
        return std::nullopt;
    const double pawns = *centipawns / 100.0;
    // Catches tiny negative values that would otherwise print as "-0.0". A score of 4 gives "0.0",
    // 5 already gives "+0.1".
    if (std::fabs(pawns) < 0.05)
        return QStringLiteral("0.0");
    // Exact halves round to the even digit as printf's "%.1f" does (0.25 gives
    // 0.2), and to_chars never reads the locale.
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, pawns, std::chars_format::fixed, 1).ptr;
    const QString text = QString::fromLatin1(digits, end - digits);
    // to_chars writes a minus sign but no plus, so only the plus is added here.
    return pawns > 0 ? QLatin1Char('+') + text : text;
}

std::optional<QString> text(const EvalPOV& eval) {
    // Tested first, or a mated side would read "-M0" instead of its result.
    if (eval.finished)
        return text(eval.mate ? Finish::checkmate : Finish::stalemate);
    return text(eval.cp, eval.mate);
}

QString lineLabel(std::optional<double> centipawns, std::optional<int> mate) {
    return text(centipawns, mate).value_or(QStringLiteral("0.0"));
}

std::optional<Finish> finishOf(const chess::Position& position) {
    if (chess::isCheckmate(position))
        return Finish::checkmate;
    if (chess::isStalemate(position))
        return Finish::stalemate;
    return std::nullopt;
}

QString text(Finish finish) {
    return finish == Finish::checkmate ? QStringLiteral("Mat") : QStringLiteral("Pat");
}

double whiteWinPercent(Finish finish, const chess::Position& position) {
    if (finish == Finish::stalemate)
        return 50;
    // The side to move is the mated one.
    return position.sideToMove() == chess::Color::white ? 0 : 100;
}

} // namespace corvane::EvalFormat
