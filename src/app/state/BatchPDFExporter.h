#pragma once

#include "chess/Piece.h"
#include "core/analysisstore/AnalysisResult.h"
#include "core/session/GameSession.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace corvane {

// Builds one PDF of several games' analysis reports: a cover page listing
// them, then each game's pages. The application installs the report's
// renderer in its services; while none is, the combined export is not offered.
class BatchPDFExporter {
  public:
    struct Entry {
        // Made for the report alone: never shown, never analysed live.
        std::shared_ptr<GameSession> session;
        AnalysisResult analysis;
        chess::Color userColor = chess::Color::white;
        // The side that is one of the user's accounts, marked as theirs.
        std::optional<chess::Color> userSide{};
    };
    struct Failure {
        // Shown to the user as it is.
        QString description;
    };
    // The PDF file's bytes, or why it could not be built.
    using Outcome = std::variant<QByteArray, Failure>;

    virtual ~BatchPDFExporter() = default;
    virtual Outcome buildDocument(const std::vector<Entry>& entries, const QDateTime& exportedAt) = 0;
};

} // namespace corvane
