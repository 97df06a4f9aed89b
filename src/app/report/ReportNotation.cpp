/*
 * Turns a move's SAN into the form the pages show and tells whether a classification is critical;
 * a move without a classification is not.
 */
#include "app/report/ReportNotation.h"

#include "core/model/NotationStyle.h"

#include <algorithm>

namespace corvane::ReportNotation {

QString display(const QString& san) {
    return storedNotationStyle() == NotationStyle::Style::english ? san : localizedSAN(san);
}

bool isCritical(std::optional<MoveClassification> c) {
    return c && std::find(criticalClassificationOrder.begin(), criticalClassificationOrder.end(), *c) !=
                    criticalClassificationOrder.end();
}

} // namespace corvane::ReportNotation
