#include "core/storage/CodableFileStore.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

const char* const pathVariable = "CORVANE_UNREADABLE_STORE";
const QByteArray original = R"({"games":["kept"]})";

// What the store must do with a file it cannot open: read nothing and refuse every save.
void expectNeitherReadNorWritten(const QString& path) {
    EXPECT_FALSE(CodableFileStore::loadJson(path));
    EXPECT_FALSE(CodableFileStore::saveJson(QJsonDocument(QJsonObject{{"games", QJsonArray()}}), path));
    EXPECT_FALSE(CodableFileStore::writeAtomically(path, "{}"));
}

// Run only by the test below, in a process of an unprivileged user.
TEST(UnreadableStore, DISABLED_AsAnotherUser) {
    const QByteArray path = qgetenv(pathVariable);
    ASSERT_FALSE(path.isEmpty());
    expectNeitherReadNorWritten(QString::fromLocal8Bit(path));
}

TEST(UnreadableStore, AFileThatExistsButCannotBeReadIsNeverWrittenOver) {
    test::TempDir dir;
    // Anyone may create files beside it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath("library.json");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    // Writable but not readable, so that only the store's own refusal protects it.
    const QByteArray nativePath = QFile::encodeName(path);
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(nativePath.constData(), 0200), 0);
        expectNeitherReadNorWritten(path);
        ::chmod(nativePath.constData(), 0600);
    } else {
        // Root reads every file: the reading and saving run as "nobody", who owns it.
        ASSERT_EQ(::chown(nativePath.constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(nativePath.constData(), 0200), 0);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(pathVariable, path);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                QCoreApplication::applicationFilePath(), "--gtest_also_run_disabled_tests",
                                "--gtest_filter=UnreadableStore.DISABLED_AsAnotherUser"});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), original);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"library.json"});
}

} // namespace
} // namespace corvane
