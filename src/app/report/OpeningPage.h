#pragma once

#include "chess/Position.h"
#include "core/model/DocumentPly.h"
#include "core/model/MoveClassification.h"
#include "core/openings/ECOEntry.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace corvane {

// One numbered line of a report's move list; moves in English SAN.
struct MoveListPair {
    int moveNumber = 1;
    std::optional<QString> whiteSAN;
    std::optional<MoveClassification> whiteClassification;
    std::optional<QString> blackSAN;
    std::optional<MoveClassification> blackClassification;
    std::optional<int> whiteCriticalPage;
    std::optional<int> blackCriticalPage;
};

// A move-list page of a report; the first one opens with the opening.
struct OpeningPage {
    std::optional<ECOEntry> eco;
    chess::Position diagramPosition = chess::Position::standard();
    std::optional<QStringList> openingMovesSAN;
    std::vector<MoveListPair> pairs;
    int pageNumber = 1;
    int pageTotal = 1;
    bool isFirstPage = true;
    bool userIsBlack = false;
    DocumentPly::Origin origin;

    // "1. e4 e5 2. Cf3", numbered from `origin`, in the chosen notation.
    QString openingLineText() const;
    bool hasCriticalMove() const;
    // "Page 2 / 3", or empty for a single page.
    QString pageCounter() const;
    QString listHeading() const;

    // The pairs of each of the three columns, as [begin, end) indexes.
    static std::array<std::pair<int, int>, 3> columnRanges(int pairCount);

    struct Layout {
        // Bottom of the last line of the list, or of the opening block.
        double contentBottom = 0;
        std::optional<double> legendTop;
    };
    Layout layout(const QRectF& rect) const;
    void paint(QPainter& painter, const QRectF& rect) const;

  private:
    Layout draw(QPainter* painter, const QRectF& rect) const;
};

} // namespace corvane
