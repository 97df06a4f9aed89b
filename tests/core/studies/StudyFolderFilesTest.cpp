/*
 * Checks the JSON formats of the files kept beside the studies: index, metadata, folders, tags and
 * position index. Values are encoded, inspected as text where the exact form matters, and decoded
 * again to compare with the original. Damaged input is then fed to the decoders, which return
 * nothing for a file they refuse. The index file is refused whole for one bad element, whereas the
 * position index drops ids it cannot read and keeps the rest.
 */
#include "core/studies/StudyFolderFiles.h"

#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::studyfiles;

namespace {

const QUuid studyA = QUuid::fromString(QStringLiteral("0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d"));
const QUuid studyB = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
const QUuid tagX = QUuid::fromString(QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"));

// Works in milliseconds to keep fractions: 86400.5 becomes 86,400,500 ms, one day and half a
// second after the start of 2001 in UTC.
QDateTime reference(double seconds) {
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).addMSecs(qint64(seconds * 1000));
}

TEST(StudyFolderFiles, IndexWritesUpperCaseIdsLeavesOutAbsentFieldsAndReadsLowerCase) {
    QHash<QUuid, StudyIndexEntry> index;
    index.insert(studyA, StudyIndexEntry{std::nullopt, {}, std::nullopt});
    index.insert(studyB, StudyIndexEntry{tagX, {tagX}, 4});
    const QByteArray bytes = encodeIndex(index);
    const QString text = QString::fromUtf8(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D")));
    EXPECT_FALSE(text.contains(QStringLiteral("0a1b2c3d")));
    // Pretty-printed, keys sorted, an empty tag set written as an empty array.
    EXPECT_TRUE(text.contains(u'\n'));
    EXPECT_LT(text.indexOf(QStringLiteral("\"folderID\"")), text.indexOf(QStringLiteral("\"sortIndex\"")));
    // The file is a flat array in which each id is followed by its record. studyA begins with 0
    // and sorts before studyB, so element 1 is its record, which holds nothing but the tag list.
    const QJsonObject first = parse(bytes)->toArray().at(1).toObject();
    EXPECT_EQ(first.keys(), QStringList{"tagIDs"});
    EXPECT_EQ(first.value("tagIDs"), QJsonArray());
    EXPECT_EQ(decodeIndex(bytes), index);

    // Fields written as null must read the same as fields left out, and a lower-case id must find
    // the same study.
    const QByteArray lower = R"(["0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d",
        {"folderID": null, "sortIndex": null, "tagIDs": ["aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"]}])";
    const auto read = decodeIndex(lower);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value(studyA), (StudyIndexEntry{std::nullopt, {tagX}, std::nullopt}));
}

TEST(StudyFolderFiles, IndexFileFailsWhole) {
    const char* a = "\"0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D\"";
    // Each case breaks one rule of the format. The first has three elements, so its last id has no
    // record to go with it.
    const std::pair<const char*, QByteArray> cases[] = {
        {"odd length", QByteArray("[") + a + ", {\"tagIDs\": []}, " + a + "]"},
        {"object instead of array", QByteArray("{") + a + ": {\"tagIDs\": []}}"},
        {"entry without tagIDs", QByteArray("[") + a + ", {\"sortIndex\": 1}]"},
        {"tag that is no UUID", QByteArray("[") + a + ", {\"tagIDs\": [\"x\"]}]"},
        {"key that is no UUID", QByteArray("[\"abc\", {\"tagIDs\": []}]")},
        {"fractional sort index", QByteArray("[") + a + ", {\"tagIDs\": [], \"sortIndex\": 1.5}]"},
        {"not JSON", QByteArray("[") + a},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(decodeIndex(bytes)) << name;

    // A repeated id keeps the later pair.
    const auto repeated = decodeIndex(QByteArray("[") + a + ", {\"tagIDs\": [], \"sortIndex\": 1}, " + a +
                                      ", {\"tagIDs\": [], \"sortIndex\": 2}]");
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->size(), 1);
    EXPECT_EQ(repeated->value(studyA).sortIndex, 2);
}

TEST(StudyFolderFiles, MetaIsCompactWithDatesFrom2001) {
    QHash<QUuid, StudyMetaRecord> records;
    // One record has a preview position and the other has none. The key is counted once below, so
    // the missing value is left out and not written as null.
    records.insert(studyA,
                   StudyMetaRecord{
                       12, 3, {"e4", "c5"}, QStringLiteral("8/8/8/8/8/8/8/8 w - - 0 1"), reference(86400.5)});
    records.insert(studyB, StudyMetaRecord{0, 0, {}, std::nullopt, reference(0)});
    const auto bytes = encodeMeta(records);
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(bytes->contains('\n'));
    EXPECT_FALSE(bytes->contains(": "));
    // One day and a half second, written as a plain number of seconds with its fraction kept.
    EXPECT_TRUE(bytes->contains("\"computedAt\":86400.5"));
    EXPECT_EQ(bytes->count("previewFEN"), 1);
    EXPECT_EQ(decodeMeta(*bytes), records);

    EXPECT_FALSE(decodeMeta(R"(["0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D", {"mainLineCount": 1,
        "variationCount": 0, "firstMoves": []}])"))
        << "a record without its date";
}

TEST(StudyFolderFiles, FoldersAndTagsRoundTrip) {
    // The first folder has no parent and the second lies inside it, so parentID appears once in
    // the text. The sort index 0 must also come back as 0 and not as an absent value.
    const QList<StudyFolder> folders{{studyA, QStringLiteral("Ouvertures"), std::nullopt, std::nullopt},
                                     {studyB, QStringLiteral("Sicilienne"), studyA, 0}};
    const QByteArray folderBytes = encodeFolders(folders);
    const QString text = QString::fromUtf8(folderBytes);
    EXPECT_LT(text.indexOf(QStringLiteral("\"id\"")), text.indexOf(QStringLiteral("\"name\"")));
    EXPECT_EQ(text.count(QStringLiteral("parentID")), 1);
    EXPECT_EQ(decodeFolders(folderBytes), folders);
    EXPECT_FALSE(decodeFolders(R"([{"name": "Sans id"}])"));

    // An unknown colour survives a rewrite.
    const QList<Tag> tags{{tagX, QStringLiteral("Urgent"), QStringLiteral("mauve"), reference(10)},
                          {studyA, QStringLiteral("Sans couleur"), std::nullopt, reference(20)}};
    const auto tagBytes = encodeTags(tags);
    ASSERT_TRUE(tagBytes);
    EXPECT_EQ(decodeTags(*tagBytes), tags);
    // A tag without its date is refused, just as a folder without its id is above.
    EXPECT_FALSE(decodeTags(R"([{"id": "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE", "name": "x"}])"));
}

TEST(StudyFolderFiles, PositionIndexKeepsOnlyItsKeyVersion) {
    StudyPositionIndexFile index;
    index.stamps.insert(studyA, QStringLiteral("1700000000123-512"));
    index.truncated.insert(studyB);
    // The two occurrences cover an optional last field that is present in one and absent in the
    // other, and both must survive the round trip.
    index.occurrences.insert(QStringLiteral("463b96181691fc9c"),
                             {PositionOccurrence{studyA, 1, QStringLiteral("e4"), std::nullopt},
                              PositionOccurrence{studyB, 3, QStringLiteral("Nf3"), QStringLiteral("0.1")}});
    QByteArray bytes = encodePositionIndex(index);
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_TRUE(bytes.contains("\"keyVersion\":3"));
    EXPECT_EQ(decodePositionIndex(bytes), index);

    // The content is otherwise unchanged, so the version number alone causes the refusal. A file
    // without any version is refused as well.
    EXPECT_FALSE(decodePositionIndex(QByteArray(bytes).replace("\"keyVersion\":3", "\"keyVersion\":2")));
    EXPECT_FALSE(decodePositionIndex(R"({"stamps": {}, "truncated": [], "occurrences": {}})"));

    // Ids that are no UUID text are dropped, lower-case ones kept.
    const auto loose = decodePositionIndex(R"({"keyVersion": 3, "stamps": {"nope": "1-2",
        "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d": "5-6"}, "truncated": ["nope"], "occurrences": {}})");
    ASSERT_TRUE(loose);
    // The stamp under the unreadable id is gone, but the one beside it is kept, so one bad id does
    // not cost the whole index.
    EXPECT_EQ(loose->stamps, (QHash<QUuid, QString>{{studyA, QStringLiteral("5-6")}}));
    EXPECT_TRUE(loose->truncated.isEmpty());
}

} // namespace
