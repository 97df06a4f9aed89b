// A file that exists but cannot be read is never written over. The read fails
// through the store's reader rather than through file modes, which do not stop
// root.
#include "core/storage/CodableFileStore.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace corvane {
namespace {

const QByteArray original = R"({"games":["kept"]})";

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UnreadableStore : public ::testing::Test {
  protected:
    ~UnreadableStore() override { CodableFileStore::fileReader().reset(); }
};

TEST_F(UnreadableStore, AFileThatExistsButCannotBeReadIsNeverWrittenOver) {
    test::TempDir dir;
    const QString path = dir.filePath("library.json");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    // Denied or failing half-way: either way nothing comes back.
    QStringList reads;
    CodableFileStore::fileReader().install([&](const QString& read) -> std::optional<QByteArray> {
        reads << read;
        return std::nullopt;
    });
    EXPECT_FALSE(CodableFileStore::loadJson(path));
    EXPECT_EQ(reads, QStringList{path});
    EXPECT_FALSE(CodableFileStore::saveJson(QJsonDocument(QJsonObject{{"games", QJsonArray()}}), path));
    EXPECT_FALSE(CodableFileStore::writeAtomically(dir.path() + "/./library.json", "{}")) << "the same file";
    EXPECT_EQ(readAll(path), original);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"library.json"})
        << "neither a copy nor a temporary file";

    // Once it reads again, it loads and saves as any other.
    CodableFileStore::fileReader().reset();
    ASSERT_TRUE(CodableFileStore::loadJson(path));
    EXPECT_TRUE(CodableFileStore::saveJson(QJsonDocument(QJsonObject{{"games", QJsonArray()}}), path));
    EXPECT_EQ(readAll(path), R"({"games":[]})");
}

} // namespace
} // namespace corvane
