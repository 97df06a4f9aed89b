/*
 * Checks how the stored text of the last chosen exercise folder is turned back into a choice, and
 * how a choice is written. A text that no longer fits the folders falls back to the first root
 * folder, or to no folder when there is none.
 */
#include "app/exercises/ExerciseLotMemory.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ExerciseLotMemory, AStoredTextNamesARootFolderOrFallsBack) {
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    const QUuid gone = QUuid::createUuid();
    // The stored form is upper case without braces: 32 hexadecimal digits and four hyphens, 36
    // characters. Reading accepts either case.
    const QString secondText = second.toString(QUuid::WithoutBraces).toUpper();
    struct Case {
        const char* what;
        QString stored;
        QList<QUuid> roots;
        int unfiled;
        std::optional<QUuid> chosen;
    };
    // "hors-lot" is kept only while unfiled exercises exist. With one, the choice is no folder;
    // with none and a root folder present, it becomes that folder.
    const Case cases[] = {
        {"first launch with folders", "", {first, second}, 0, first},
        {"first launch without folders", "", {}, 3, std::nullopt},
        {"a root folder, upper case", secondText, {first, second}, 0, second},
        {"a root folder, lower case", secondText.toLower(), {first, second}, 0, second},
        {"a deleted or now nested folder", gone.toString(QUuid::WithoutBraces).toUpper(), {first}, 2, first},
        {"not an id", "Tactiques", {first}, 0, first},
        {"hors-lot with unfiled exercises", "hors-lot", {first}, 1, std::nullopt},
        {"hors-lot with every exercise filed", "hors-lot", {first, second}, 0, first},
        {"hors-lot with nothing at all", "hors-lot", {}, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExerciseLotMemory::chosenLot(c.stored, c.roots, c.unfiled), c.chosen) << c.what;

    // chosenLot() gives an empty result both for a kept "hors-lot" and for having no folder, so
    // resolve() is asked directly here.
    EXPECT_FALSE(ExerciseLotMemory::resolve("hors-lot", {first}, 0)) << "falls back, not horsLot";
    EXPECT_EQ(ExerciseLotMemory::storedText(std::nullopt), "hors-lot");
    EXPECT_EQ(ExerciseLotMemory::storedText(second), secondText);
    EXPECT_EQ(secondText.size(), 36);
}

} // namespace
} // namespace corvane
