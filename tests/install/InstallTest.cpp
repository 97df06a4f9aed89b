/*
 * Installs the built project once into a temporary folder and checks the result from outside:
 * which files are there, whether the desktop entry and its types fit together, and whether the
 * installed binaries find their data and libraries there. The suite's set-up runs cmake and keeps
 * its exit code and output, and each test first asserts that this install succeeded. Expected
 * lists come from the source and build trees, so a new library or data file is covered without
 * touching the tests.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace corvane {
namespace {

struct Ran {
    int exitCode = -1;
    QString output;
};

// Runs a program to its end and returns its exit code, or -1 after a crash, with stdout and stderr
// merged into one text. An empty environment leaves the child with the one it inherits.
Ran run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {}) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(300000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

// Paths come back relative to the folder and sorted, so lists taken under different roots can be
// compared. Hidden files are left out, because the filter does not ask for them.
QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// One staged install for the suite: `cmake --install` into a temporary
// DESTDIR, with the default prefix. Named by its component (every rule's),
// so its list of files goes beside the user's install_manifest.txt, not over it.
class InstallTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        stage_ = std::make_unique<test::TempDir>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // DESTDIR goes in front of the absolute prefix, so bin/corvane lands in
        // <stage>/usr/local/bin and the system's own /usr/local stays untouched.
        environment.insert(QStringLiteral("DESTDIR"), stage_->path());
        install_ =
            run(QStringLiteral(CORVANE_CMAKE_COMMAND),
                {QStringLiteral("--install"), QStringLiteral(CORVANE_BINARY_DIR), QStringLiteral("--prefix"),
                 QStringLiteral("/usr/local"), QStringLiteral("--component"), QStringLiteral("Unspecified")},
                environment);
    }
    static void TearDownTestSuite() { stage_.reset(); }

    // A failed install stops every test here, with cmake's own output as the message, before it
    // can report files as missing.
    void SetUp() override { ASSERT_EQ(install_.exitCode, 0) << install_.output.toStdString(); }

    // With a stage at /tmp/x, "bin/corvane" gives /tmp/x/usr/local/bin/corvane; without an
    // argument cleanPath drops the trailing slash.
    static QString prefix(const QString& relative = {}) {
        return QDir::cleanPath(stage_->path() + QStringLiteral("/usr/local/") + relative);
    }

    static inline std::unique_ptr<test::TempDir> stage_;
    static inline Ran install_;
};

TEST_F(InstallTest, HoldsTheProgramItsLibrariesAndEveryDataFile) {
    EXPECT_TRUE(QFileInfo(prefix("bin/corvane")).isExecutable());

    QStringList built =
        QDir(QStringLiteral(CORVANE_BINARY_DIR "/lib")).entryList({"libcorvane_*.so"}, QDir::Files);
    built.sort();
    // Two empty lists would compare equal below, so an empty build folder has to fail first.
    ASSERT_FALSE(built.isEmpty());
    // This filter is wider than the one for the build tree, so a foreign library in the folder
    // also makes the lists differ.
    QStringList installed =
        QDir(prefix(QStringLiteral(CORVANE_INSTALL_LIBDIR "/corvane"))).entryList({"*.so"}, QDir::Files);
    installed.sort();
    EXPECT_EQ(installed, built);

    // Every data file of the sources, and the opening book the build copies in.
    QStringList expected = filesUnder(QStringLiteral(CORVANE_SOURCE_DIR "/resources"))
                           << QStringLiteral("Book.bin");
    expected.sort();
    const QStringList data = filesUnder(prefix("share/corvane"));
    for (const QString& file : expected)
        EXPECT_TRUE(data.contains(file)) << file.toStdString() << " is not installed";
    // The expected list is read from disk, so a resource gone from the sources would vanish from
    // the check unnoticed; one known file of each kind guards against that.
    for (const char* file : {"eco.tsv", "Book.bin", "Pieces/miravel/wK.svg", "Boards/board-walnut.jpg",
                             "Sounds/wood/capture.wav", "Licenses/Stockfish-GPLv3.txt"})
        EXPECT_TRUE(expected.contains(QLatin1String(file))) << file << " is among the files checked";
    for (const QString& file : expected) {
        const QString source = file == u"Book.bin"
                                   ? QStringLiteral(CORVANE_BINARY_DIR "/share/corvane/Book.bin")
                                   : QStringLiteral(CORVANE_SOURCE_DIR "/resources/") + file;
        // Sizes alone are compared, which catches an empty or cut-off copy but not changed bytes.
        EXPECT_EQ(QFileInfo(prefix("share/corvane/" + file)).size(), QFileInfo(source).size())
            << file.toStdString();
    }
}

TEST_F(InstallTest, DesktopEntryTypesAndIconAreInPlace) {
    const QString entry = prefix("share/applications/corvane.desktop");
    const Ran validation = run(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(validation.exitCode, 0) << validation.output.toStdString();
    // The validator can print hints and still exit with 0, so its output must be empty too.
    EXPECT_EQ(validation.output, QString()) << "no hint either";

    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QHash<QString, QString> keys;
    // Splits at the first '=' only: "Exec=corvane %U" gives the key "Exec" and the value "corvane
    // %U". Lines without a key are skipped, and a repeated key keeps its last value.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
        if (const qsizetype at = line.indexOf(u'='); at > 0)
            keys.insert(line.left(at), line.mid(at + 1));
    EXPECT_EQ(keys.value(QStringLiteral("Exec")), QStringLiteral("corvane %U"));
    const QString icon = keys.value(QStringLiteral("Icon"));
    // Lists in desktop entries end with a ';', which would otherwise add an empty type.
    const QStringList types = keys.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
    for (const char* type :
         {"application/vnd.chess-pgn", "application/x-corvane-pack", "x-scheme-handler/corvane"})
        EXPECT_TRUE(types.contains(QLatin1String(type))) << type;

    QFile picture(prefix("share/icons/hicolor/scalable/apps/" + icon + ".svg"));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly)) << "the entry's icon " << icon.toStdString();
    EXPECT_TRUE(picture.readAll().startsWith("<svg"));

    QFile mime(prefix("share/mime/packages/corvane-pack.xml"));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    const QString packType = QString::fromUtf8(mime.readAll());
    EXPECT_TRUE(packType.contains(QLatin1String("type=\"application/x-corvane-pack\"")));
    EXPECT_TRUE(packType.contains(QLatin1String("pattern=\"*.corvane\"")));
}

// The checkout (sources and build tree) is covered by an empty folder in a
// mount namespace of the program's own, so nothing of it can be read. Where
// no such namespace can be made (a chroot refuses one), the probe still shows
// that the locator looks in the prefix alone and finds everything there.
TEST_F(InstallTest, InstalledProgramFindsItsDataWithTheCheckoutOutOfReach) {
    const QString probe = prefix("bin/corvane-install-probe");
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_INSTALL_PROBE), probe));
    QStringList hidden{QStringLiteral(CORVANE_SOURCE_DIR)};
    // A build tree inside the checkout is already covered by the first mount, and its path no
    // longer exists under the empty folder, so a second mount there would fail.
    if (!QStringLiteral(CORVANE_BINARY_DIR).startsWith(QStringLiteral(CORVANE_SOURCE_DIR "/")))
        hidden << QStringLiteral(CORVANE_BINARY_DIR);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A value set in the tester's shell must not decide the outcome.
    environment.remove(QStringLiteral("CORVANE_STOCKFISH_PATH"));
    const bool canHide =
        run(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}).exitCode == 0;
    // Runs a command with the hidden folders covered, or plainly where that cannot be done. In the
    // script $0 is the source folder, $1 onward are the folders to cover, and the command follows
    // them.
    const auto hiddenRun = [&](const QStringList& command) {
        if (!canHide)
            return run(command.front(), command.mid(1), environment);
        QString script;
        for (int i = 0; i < hidden.size(); ++i)
            script += QStringLiteral("mount -t tmpfs tmpfs \"$%1\" && ").arg(i + 1);
        // With one hidden folder the script is: mount over $1, shift 1, count the entries of $0,
        // exec the rest. The shift leaves $0 alone, and exec makes the command's exit code the one
        // returned.
        script += QStringLiteral("shift %1 && ls \"$0\" | wc -l && exec \"$@\"").arg(hidden.size());
        return run(QStringLiteral("unshare"),
                   QStringList{QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                               QStringLiteral(CORVANE_SOURCE_DIR)} +
                       hidden + command,
                   environment);
    };

    const Ran probed = hiddenRun({probe});
    EXPECT_EQ(probed.exitCode, 0) << probed.output.toStdString();
    // The first line of output is the entry count of the source folder, 0 once the cover is in
    // place.
    if (canHide)
        EXPECT_TRUE(probed.output.startsWith(QLatin1String("0\n"))) << "the checkout is out of reach";
    else
        std::printf("No mount namespace here: the checkout stays in reach of the probe.\n");
    for (const char* line : {"found data folders", "found pieces: 12 of 12", "found ECO table",
                             "found opening book", "found engine"})
        EXPECT_TRUE(probed.output.contains(QLatin1String(line))) << line << "\n"
                                                                 << probed.output.toStdString();

    const Ran libraries = hiddenRun({QStringLiteral("ldd"), prefix("bin/corvane")});
    EXPECT_EQ(libraries.exitCode, 0) << libraries.output.toStdString();
    EXPECT_FALSE(libraries.output.contains(QLatin1String("not found"))) << libraries.output.toStdString();
    const QRegularExpression ours(QStringLiteral("libcorvane_\\w+\\.so => (\\S+)"));
    int resolved = 0;
    for (auto it = ours.globalMatch(libraries.output); it.hasNext(); ++resolved) {
        // ldd may print a path with ".." in it, which would defeat the prefix comparison.
        const QString path = QDir::cleanPath(it.next().captured(1));
        EXPECT_TRUE(path.startsWith(prefix(QStringLiteral(CORVANE_INSTALL_LIBDIR "/corvane/"))))
            << path.toStdString();
    }
    // Without a match the loop above checks nothing, so a minimum number of our libraries is
    // required.
    EXPECT_GT(resolved, 10) << libraries.output.toStdString();
}

} // namespace
} // namespace corvane
