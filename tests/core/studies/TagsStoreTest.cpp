/*
 * Exercises a tag store that keeps its list in a tags.json file inside the directory it is given.
 * The tests drive the store through its own calls and then read the file back directly, so the
 * list in memory and the list on disk are checked apart. Comparing raw bytes from before and after
 * a call shows whether that call changed the file, and a signal spy counts the change notices.
 * Tests that need earlier content write the file before they construct the store.
 */
#include "core/studies/TagsStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

class TagsStoreTest : public ::testing::Test {
  protected:
    // A file that is missing or cannot be opened gives empty bytes, the same as an empty file.
    QByteArray fileBytes() const {
        QFile file(dir.filePath(QStringLiteral("tags.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Bytes that do not parse give a null document and so an empty array.
    QJsonArray fileArray() const { return QJsonDocument::fromJson(fileBytes()).array(); }
    // ASSERT_TRUE returns from this helper alone, so after a failed open the calling test still
    // runs on. The bytes are flushed when `file` closes at the end of the function.
    void writeFile(const QByteArray& bytes) {
        QFile file(dir.filePath(QStringLiteral("tags.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // GoogleTest builds a new fixture for each test, and the directory is removed with it, so no
    // tags carry over.
    QTemporaryDir dir;
};

TEST_F(TagsStoreTest, CreatingTrimsTheNameAndFindsAnExistingOneWhateverItsCase) {
    TagsStore store(dir.path());
    EXPECT_TRUE(store.allTags().isEmpty());
    EXPECT_FALSE(QFile::exists(store.filePath()));

    const Tag blue = store.createTag(QStringLiteral("  Finales \n"), TagColor::blue);
    EXPECT_EQ(blue.name, QStringLiteral("Finales"));
    ASSERT_EQ(fileArray().size(), 1);
    const QJsonObject stored = fileArray().first().toObject();
    EXPECT_EQ(stored.value(QStringLiteral("colorID")).toString(), QStringLiteral("blue"));
    EXPECT_EQ(stored.value(QStringLiteral("name")).toString(), QStringLiteral("Finales"));
    // 36 characters are the 32 hex digits and 4 hyphens of a UUID; QUuid's default text has braces
    // as well and would give 38.
    EXPECT_EQ(stored.value(QStringLiteral("id")).toString().size(), 36);
    EXPECT_EQ(stored.value(QStringLiteral("id")).toString(), stored.value(QStringLiteral("id")).toString().toUpper());
    EXPECT_TRUE(stored.value(QStringLiteral("createdAt")).isDouble());

    const QByteArray before = fileBytes();
    // The name differs only in case, so the stored blue tag comes back and the requested red is
    // ignored.
    const Tag again = store.createTag(QStringLiteral("finales"), TagColor::red);
    EXPECT_EQ(again, blue);
    EXPECT_EQ(store.allTags().size(), 1);
    EXPECT_EQ(fileBytes(), before);

    const Tag blank = store.createTag(QStringLiteral("   "), TagColor::green);
    EXPECT_TRUE(blank.name.isEmpty());
    EXPECT_EQ(store.allTags().size(), 1);
    EXPECT_EQ(fileBytes(), before);

    // Creation order, not alphabetical; keys sorted in each object.
    store.createTag(QStringLiteral("Attaque"), std::nullopt);
    EXPECT_EQ(store.allTags().at(1).name, QStringLiteral("Attaque"));
    EXPECT_EQ(fileArray().at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Attaque"));
    EXPECT_FALSE(fileArray().at(1).toObject().contains(QStringLiteral("colorID")));
    const QString text = QString::fromUtf8(fileBytes());
    // indexOf finds the first occurrence, which lies in the first object; that tag has a colour,
    // so all four keys are there to compare.
    EXPECT_LT(text.indexOf(QStringLiteral("\"colorID\"")), text.indexOf(QStringLiteral("\"createdAt\"")));
    EXPECT_LT(text.indexOf(QStringLiteral("\"createdAt\"")), text.indexOf(QStringLiteral("\"id\"")));
    EXPECT_LT(text.indexOf(QStringLiteral("\"id\"")), text.indexOf(QStringLiteral("\"name\"")));

    TagsStore reopened(dir.path());
    EXPECT_EQ(reopened.allTags(), store.allTags());
}

TEST_F(TagsStoreTest, RenamingRecolouringAndDeletingWriteAtOnce) {
    TagsStore store(dir.path());
    const Tag first = store.createTag(QStringLiteral("Ouvertures"), TagColor::green);
    const Tag second = store.createTag(QStringLiteral("Pièges"), TagColor::pink);
    QSignalSpy changed(&store, &TagsStore::tagsChanged);

    // The second tag already bears this name: the rename goes through, as names are matched
    // against existing tags on creation but not here.
    store.renameTag(first.id, QStringLiteral("Pièges"));
    EXPECT_EQ(store.tag(first.id)->name, QStringLiteral("Pièges"));
    EXPECT_EQ(store.tag(first.id)->colorID, QStringLiteral("green"));
    EXPECT_EQ(store.tag(first.id)->createdAt, first.createdAt);

    const QByteArray renamed = fileBytes();
    // A blank name and an unknown id both change nothing and send no signal, so the count below is
    // still the one from the first rename.
    store.renameTag(first.id, QStringLiteral(" \n "));
    store.renameTag(QUuid::createUuid(), QStringLiteral("Autre"));
    EXPECT_EQ(fileBytes(), renamed);
    EXPECT_EQ(changed.count(), 1);

    store.setColor(std::nullopt, second.id);
    EXPECT_FALSE(fileArray().at(1).toObject().contains(QStringLiteral("colorID")));
    EXPECT_EQ(effectiveColor(*store.tag(second.id)), TagColor::gray);

    const QByteArray recoloured = fileBytes();
    // With the file gone, the bytes can only come back if the store writes again, which shows that
    // deleting an unknown id still saves the list.
    QFile::remove(store.filePath());
    store.deleteTag(QUuid::createUuid());
    EXPECT_EQ(fileBytes(), recoloured);
    store.deleteTag(first.id);
    EXPECT_EQ(store.allTags().size(), 1);
    EXPECT_EQ(fileArray().size(), 1);
    EXPECT_FALSE(store.tag(first.id));
}

TEST_F(TagsStoreTest, AnUnknownColourIsKeptAndShownGray) {
    // The fractional date and the unknown key "extra" do not stop the tag from loading.
    writeFile(R"([{"colorID": "turquoise", "createdAt": 10.5, "id": "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE",)"
              R"( "name": "Ancien", "extra": 1}])");
    TagsStore store(dir.path());
    ASSERT_EQ(store.allTags().size(), 1);
    EXPECT_EQ(effectiveColor(store.allTags().first()), TagColor::gray);
    store.createTag(QStringLiteral("Nouveau"), std::nullopt);
    EXPECT_EQ(fileArray().first().toObject().value(QStringLiteral("colorID")).toString(), QStringLiteral("turquoise"));
}

TEST_F(TagsStoreTest, AFileWithAnIncompleteTagIsNoTagsAndTheNextCreationReplacesIt) {
    // Without "createdAt" the entry is incomplete, and the whole file then counts as holding no
    // tags.
    writeFile(R"([{"id": "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE", "name": "Sans date"}])");
    TagsStore store(dir.path());
    EXPECT_TRUE(store.allTags().isEmpty());
    store.createTag(QStringLiteral("Neuf"), TagColor::teal);
    ASSERT_EQ(fileArray().size(), 1);
    EXPECT_EQ(fileArray().first().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Neuf"));
}

TEST_F(TagsStoreTest, AssigningTheListWritesNothingAndAnEqualListNotifiesNobody) {
    TagsStore store(dir.path());
    const Tag tag = store.createTag(QStringLiteral("A"), std::nullopt);
    QSignalSpy changed(&store, &TagsStore::tagsChanged);
    store.setAllTags(store.allTags());
    EXPECT_EQ(changed.count(), 0);
    // Removing the file first makes a write visible: it would create the file again.
    QFile::remove(store.filePath());
    store.setAllTags({});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(QFile::exists(store.filePath()));
    EXPECT_FALSE(store.tag(tag.id));
}

} // namespace
