/*
 * Checks the static helpers behind the exercise rows: the practice dot, the text carried by a
 * drag, the reordering of ids and the folder progress. Each test calls them with plain values, so
 * no store, model or event loop is needed. dragPayload and parsePayload are two ends of one path,
 * which is why the payload written in the drag test is read back there.
 */
#include "app/exercises/ExerciseRows.h"
#include "app/look/Palette.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using ExerciseRows::Drill;

TEST(ExerciseRows, TheDotTellsNeverPractisedUpToDateOrDue) {
    struct Case {
        bool practised;
        int due;
        Drill drill;
    };
    // Having never practised wins over the due count: {false, 3} still gives never.
    for (const Case& c :
         {Case{false, 0, Drill::never}, Case{false, 3, Drill::never}, Case{true, 0, Drill::upToDate},
          Case{true, 1, Drill::due}, Case{true, 4, Drill::due}})
        EXPECT_EQ(ExerciseRows::drill(c.practised, c.due), c.drill) << c.practised << " " << c.due;
    const QColor never = ExerciseRows::dotColor(Drill::never, ColorScheme::light);
    // rgb() leaves the opacity out, so it is checked apart, with a tolerance because QColor stores
    // it rounded.
    EXPECT_EQ(never.rgb(), colorFromHex(0x6A6A7C).rgb());
    EXPECT_NEAR(never.alphaF(), 0.4, 0.01);
    EXPECT_EQ(ExerciseRows::dotColor(Drill::upToDate, ColorScheme::light), colorFromHex(0x2C7B30));
    EXPECT_EQ(ExerciseRows::dotColor(Drill::due, ColorScheme::light), colorFromHex(0x966116));
    EXPECT_EQ(ExerciseRows::dotColor(Drill::due, ColorScheme::dark), colorFromHex(0xE5A54B));
}

TEST(ExerciseRows, ADragCarriesTheSelectionOnlyFromOneOfItsRows) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid(),
                d = QUuid::createUuid();
    const auto text = [](const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); };
    const QString three = ExerciseRows::dragPayload(b, {a, b, c});
    EXPECT_FALSE(three.endsWith(u'\n'));
    const QStringList lines = three.split(u'\n');
    // Compared as sets: the order of the ids in a payload is left open.
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()), (QSet<QString>{text(a), text(b), text(c)}));
    EXPECT_EQ(ExerciseRows::dragPayload(d, {a, b, c}), text(d)) << "an unselected row goes alone";
    EXPECT_EQ(ExerciseRows::dragPayload(a, {a}), text(a));

    EXPECT_EQ(ExerciseRows::parsePayload(three),
              QList<QUuid>({QUuid(lines[0]), QUuid(lines[1]), QUuid(lines[2])}));
    EXPECT_EQ(ExerciseRows::parsePayload("bonjour\n" + text(d) + "\n\n"), QList<QUuid>{d})
        << "unread lines skipped";
    // Text without a readable id gives no value at all, not an empty list.
    EXPECT_FALSE(ExerciseRows::parsePayload("Fourchette en f7"));
    EXPECT_FALSE(ExerciseRows::parsePayload(""));
}

TEST(ExerciseRows, MovesFollowTheListMoveRule) {
    QList<QUuid> ids;
    for (int i = 0; i < 5; ++i)
        ids << QUuid::createUuid();
    struct Case {
        const char* what;
        QList<int> sources;
        int destination;
        QList<int> order;
    };
    // The destination is a gap counted before the moved rows are taken out: {0} to 3 lands between
    // old rows 2 and 3, giving 1, 2, 0, 3, 4, and 5 is the gap after the last row.
    const Case cases[] = {
        {"third to the top", {2}, 0, {2, 0, 1, 3, 4}},      {"first to the end", {0}, 5, {1, 2, 3, 4, 0}},
        {"first below the third", {0}, 3, {1, 2, 0, 3, 4}}, {"two rows together", {1, 3}, 0, {1, 3, 0, 2, 4}},
        {"onto itself", {2}, 2, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        QList<QUuid> expected;
        for (int row : c.order)
            expected << ids[row];
        EXPECT_EQ(ExerciseRows::moved(ids, c.sources, c.destination), expected) << c.what;
    }
}

TEST(ExerciseRows, FolderProgressReadsUpToDateOverAll) {
    EXPECT_EQ(ExerciseRows::progressText({3, 12}), "3/12");
    EXPECT_EQ(ExerciseRows::progressText({0, 0}), "0/0");
    // 0 of 0 must not pass for a completed folder, although both counts are equal as in {7, 7}.
    EXPECT_FALSE(ExerciseRows::progressBarColor({0, 0})) << "an empty folder has no bar";
    EXPECT_EQ(ExerciseRows::progressBarColor({3, 12})->light, Palette::accent.light);
    EXPECT_EQ(ExerciseRows::progressBarColor({0, 5})->light, Palette::accent.light);
    EXPECT_EQ(ExerciseRows::progressBarColor({7, 7})->light, Palette::success.light);
}

} // namespace
} // namespace corvane
