#pragma once

#include <QList>
#include <QUuid>

namespace corvane {

// Which exercises a review asks: the due ones, then those never tried, in
// the order given. Attempted exercises that are not due wait.
namespace ExerciseReviewQueue {

struct Item {
    QUuid id;
    // At least one of its drilled positions is due.
    bool due = false;
    // Drilled at least once.
    bool attempted = false;

    friend bool operator==(const Item&, const Item&) = default;
};

// At most `limit` items; none for a limit below 1.
QList<Item> select(const QList<Item>& items, int limit);
int dueCount(const QList<Item>& items);

} // namespace ExerciseReviewQueue

} // namespace corvane
