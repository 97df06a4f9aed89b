/*
 * Runs a table of criteria through criteriaSummary and compares each French sentence with the one
 * expected. The process-wide default locale is French while the table is built and checked,
 * because the expected dates are formatted with it, and the earlier locale is put back at the end.
 * The tag list is shared by the cases, so a tag id resolves to a name only if that list holds it.
 * dateRangeSummary is also called directly for the case with no dates.
 */
#include "app/browser/frame/CriteriaSummary.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// The ids are new on each run, so no expected text may depend on their order. deletedID is left
// out of the tag list on purpose: the summary must skip an id it can't find.
const QUuid zebraID = QUuid::createUuid();
const QUuid attackID = QUuid::createUuid();
const QUuid deletedID = QUuid::createUuid();

// Noon is far from both ends of the day, so a small clock shift can't change the date.
QDateTime day(int y, int m, int d) {
    return QDateTime(QDate(y, m, d), QTime(12, 0));
}

TEST(CriteriaSummaryTest, EachCriterionReadsAsItsPartJoinedByMiddleDots) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // Zèbre comes before Attaque both here and in the criteria below, so the expected "#Attaque
    // #Zèbre" shows that the summary sorts by name.
    const QList<Tag> tags{{zebraID, QStringLiteral("Zèbre"), std::nullopt, {}},
                          {attackID, QStringLiteral("Attaque"), std::nullopt, {}}};
    // Must come after setDefault, since QLocale() picks up the default locale in force at that
    // moment.
    const QString d1 = QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat);
    const QString d2 = QLocale().toString(QDate(2024, 4, 1), QLocale::ShortFormat);
    struct Case {
        const char* name;
        SmartFolderCriteria criteria;
        QString summary;
    };
    // Each case names only the criteria it sets; GCC 12 would take the others for forgotten.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
    const Case cases[] = {
        {"nothing", {}, QStringLiteral("aucun critère — toutes les parties")},
        {"colour alone", {.playerColor = QStringLiteral("black")}, QStringLiteral("Noirs")},
        {"player as black",
         {.playerName = QStringLiteral("kestrel42"), .playerColor = QStringLiteral("black")},
         QStringLiteral("kestrel42 (Noirs)")},
        {"unknown colour",
         {.playerName = QStringLiteral("kestrel42"), .playerColor = QStringLiteral("Black")},
         QStringLiteral("kestrel42")},
        {"empty player name",
         {.playerName = QString(), .playerColor = QStringLiteral("white")},
         QStringLiteral("Blancs")},
        {"opponent", {.opponentContains = QStringLiteral("carlsen")}, QStringLiteral("contre carlsen")},
        {"time classes",
         {.timeClasses = {QStringLiteral("classical"), QStringLiteral("bullet")}},
         QStringLiteral("Bullet/Classique")},
        {"results",
         {.results = {QStringLiteral("draw"), QStringLiteral("win")}},
         QStringLiteral("Gagnées/Nulles")},
        {"openings and analysed",
         {.ecoCodes = {QStringLiteral("C50"), QStringLiteral("B20")}, .analyzedOnly = true},
         QStringLiteral("B20, C50 · analysées seulement")},
        {"tags, one deleted",
         {.requiredTagIDs = {zebraID, attackID, deletedID}},
         QStringLiteral("#Attaque #Zèbre")},
        {"only deleted tags",
         {.requiredTagIDs = {deletedID}},
         QStringLiteral("aucun critère — toutes les parties")},
        {"search", {.searchText = QStringLiteral("catalane")}, QStringLiteral("« catalane »")},
        {"empty search", {.searchText = QString()}, QStringLiteral("aucun critère — toutes les parties")},
        {"from a date", {.dateFrom = day(2024, 3, 5)}, QStringLiteral("depuis le ") + d1},
        {"until a date", {.dateTo = day(2024, 4, 1)}, QStringLiteral("jusqu'au ") + d2},
        {"both dates",
         {.dateFrom = day(2024, 3, 5), .dateTo = day(2024, 4, 1)},
         d1 + QStringLiteral(" – ") + d2},
        {"parts in order",
         {.ecoCodes = {QStringLiteral("A00")},
          .results = {QStringLiteral("loss")},
          .timeClasses = {QStringLiteral("blitz")},
          .opponentContains = QStringLiteral("x"),
          .analyzedOnly = true,
          .searchText = QStringLiteral("s"),
          .playerName = QStringLiteral("moi")},
         QStringLiteral("A00 · moi · contre x · Blitz · Perdues · analysées seulement · « s »")},
    };
#pragma GCC diagnostic pop
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(criteriaSummary(c.criteria, tags), c.summary);
    }
    // With no bounds the answer is no value at all, not an empty string.
    EXPECT_EQ(dateRangeSummary(std::nullopt, std::nullopt), std::nullopt);
    // Pins the French format itself: d1 and d2 come from QLocale, so the table alone would not
    // notice another locale in use.
    EXPECT_EQ(d1, QStringLiteral("05/03/2024"));
    QLocale::setDefault(before);
}

} // namespace
} // namespace corvane
