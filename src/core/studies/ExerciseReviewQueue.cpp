/*
 * Picks review items in two passes over the same list; the second skips due items, so none is
 * chosen twice.
 */
#include "core/studies/ExerciseReviewQueue.h"

#include <algorithm>

namespace corvane::ExerciseReviewQueue {

QList<Item> select(const QList<Item>& items, int limit) {
    if (limit < 1)
        return {};
    QList<Item> chosen;
    for (const Item& item : items) {
        if (item.due)
            chosen.push_back(item);
    }
    for (const Item& item : items) {
        if (!item.due && !item.attempted)
            chosen.push_back(item);
    }
    // Cut last: with a limit of 3, two due and four untried items give both due ones and the first
    // untried one.
    if (chosen.size() > limit)
        chosen.resize(limit);
    return chosen;
}

int dueCount(const QList<Item>& items) {
    return int(std::count_if(items.begin(), items.end(), [](const Item& item) { return item.due; }));
}

} // namespace corvane::ExerciseReviewQueue
