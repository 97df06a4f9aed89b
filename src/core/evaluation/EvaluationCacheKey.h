#pragma once

#include <QString>
#include <QStringView>

namespace corvane {

namespace chess {
class Position;
}

// The evaluation cache's key of a position: its four-field canonical FEN, one
// space and the half-move clock as written ("0" when the FEN has none). The
// move number never enters it; the en-passant square only when a capture is possible.
namespace EvaluationCacheKey {

QString make(QStringView fen);
QString make(const chess::Position& position);

} // namespace EvaluationCacheKey

} // namespace corvane
