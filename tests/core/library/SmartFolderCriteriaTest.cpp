#include "core/library/SmartFolderCriteria.h"
#include "core/util/JsonCoding.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace corvane;

TEST(SmartFolderCriteria, EmptyCriteriaRoundTrip) {
    const SmartFolderCriteria empty;
    const QJsonObject json = empty.toJson();
    EXPECT_EQ(QJsonDocument(json).toJson(QJsonDocument::Compact),
              R"({"analyzedOnly":false,"ecoCodes":[],"requiredTagIDs":[],"results":[],"timeClasses":[]})");
    const SmartFolderCriteria back = SmartFolderCriteria::fromJson(json).value();
    EXPECT_EQ(back, empty);
    EXPECT_TRUE(back.isEmpty());
}

TEST(SmartFolderCriteria, FullCriteriaRoundTrip) {
    SmartFolderCriteria criteria;
    criteria.ecoCodes = {"B90", "C20"};
    criteria.dateFrom = QDateTime::fromString("2001-01-02T00:00:00Z", Qt::ISODate);
    criteria.dateTo = QDateTime::fromString("2024-12-31T23:59:59Z", Qt::ISODate);
    criteria.results = {"win"};
    criteria.timeClasses = {"blitz", "daily"};
    criteria.opponentContains = "carl";
    criteria.requiredTagIDs = {QUuid::createUuid()};
    criteria.analyzedOnly = true;
    criteria.searchText = "najdorf";
    criteria.playerName = "alice";
    criteria.playerColor = "white";
    const QJsonObject json = criteria.toJson();
    EXPECT_EQ(json.size(), 11);
    EXPECT_EQ(json.value("dateFrom").toDouble(), 86400.0);
    EXPECT_EQ(json.value("requiredTagIDs").toArray().first().toString(),
              json::uuidText(*criteria.requiredTagIDs.begin()));
    const SmartFolderCriteria back =
        SmartFolderCriteria::fromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object()).value();
    EXPECT_EQ(back, criteria);
    EXPECT_EQ(qHash(back), qHash(criteria));
    EXPECT_FALSE(back.isEmpty());
}

TEST(SmartFolderCriteria, MissingRequiredKeyOrWrongTypeFails) {
    const QJsonObject json = SmartFolderCriteria().toJson();
    for (const char* key : {"ecoCodes", "results", "timeClasses", "requiredTagIDs", "analyzedOnly"}) {
        QJsonObject broken = json;
        broken.remove(key);
        EXPECT_FALSE(SmartFolderCriteria::fromJson(broken)) << key;
    }
    QJsonObject wrong = json;
    wrong.insert("analyzedOnly", "yes");
    EXPECT_FALSE(SmartFolderCriteria::fromJson(wrong));
    wrong = json;
    wrong.insert("results", QJsonArray{1});
    EXPECT_FALSE(SmartFolderCriteria::fromJson(wrong));
    QJsonObject nulls = json;
    nulls.insert("searchText", QJsonValue::Null);
    EXPECT_EQ(SmartFolderCriteria::fromJson(nulls), SmartFolderCriteria());
}

TEST(SmartFolderCriteria, Emptiness) {
    SmartFolderCriteria colourOnly;
    colourOnly.playerColor = "white";
    EXPECT_TRUE(colourOnly.isEmpty());

    SmartFolderCriteria space;
    space.opponentContains = " ";
    EXPECT_FALSE(space.isEmpty());

    SmartFolderCriteria blankSearch;
    blankSearch.searchText = "";
    EXPECT_TRUE(blankSearch.isEmpty());
    EXPECT_NE(blankSearch, SmartFolderCriteria());

    SmartFolderCriteria analysed;
    analysed.analyzedOnly = true;
    EXPECT_FALSE(analysed.isEmpty());
    SmartFolderCriteria dated;
    dated.dateTo = QDateTime::currentDateTimeUtc();
    EXPECT_FALSE(dated.isEmpty());
}
