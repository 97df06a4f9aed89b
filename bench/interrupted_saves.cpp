// Kills a process in the middle of its saves, again and again, then opens the
// store on the folder it left: no temporary file may remain, and the saved
// files must still read whole.
//
//   build/bench/interrupted_saves [kills=50]

#include "core/studies/StudiesStore.h"
#include "core/util/AtomicFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane;

namespace {

// Saves for ever, one byte down the pipe after each.
[[noreturn]] void saveForever(const QString& folder, int ready) {
    const QByteArray pgn = "[Event \"Etude 0\"]\n\n" + QByteArray(200'000, ' ') + "1. e4 e5 *\n";
    const QByteArray index = "[" + QByteArray(100'000, ' ') + "]";
    for (;;) {
        writeFileAtomically(folder + "/Etude 0.pgn", pgn);
        writeFileAtomically(folder + "/studies-index.json", index);
        if (::write(ready, "s", 1) != 1)
            ::_exit(1);
    }
}

QStringList temporaryFiles(const QString& folder) {
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (isAtomicWriteTemporaryName(name))
            names << name;
    return names;
}

} // namespace

int main(int argc, char** argv) {
    const int kills = argc > 1 ? std::atoi(argv[1]) : 50;
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Studies"));
    QDir().mkpath(folder);
    std::mt19937 random(42);
    int leftBehind = 0;
    int leftBefore = 0;
    // Forked before any thread exists: the child runs plain file calls only.
    for (int i = 0; i < kills; ++i) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return 2;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            saveForever(folder, pipeEnds[1]);
        }
        ::close(pipeEnds[1]);
        char byte = 0;
        if (::read(pipeEnds[0], &byte, 1) != 1)
            return 2;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(pipeEnds[0]);
        const QStringList left = temporaryFiles(folder);
        leftBehind += int(left.size()) > leftBefore ? 1 : 0;
        leftBefore = int(left.size());
        // Aged past the minute the store waits, as if the next launch came later.
        for (const QString& name : left) {
            QFile file(QDir(folder).filePath(name));
            if (file.open(QIODevice::ReadWrite))
                file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-120),
                                 QFileDevice::FileModificationTime);
        }
    }
    const int before = int(temporaryFiles(folder).size());

    QCoreApplication app(argc, argv);
    StudiesStore store(folder, false);
    const QStringList after = temporaryFiles(folder);
    const auto pgn = readWholeFile(folder + "/Etude 0.pgn");
    const bool whole = pgn && pgn->endsWith("1. e4 e5 *\n");
    std::printf("kills: %d, kills that left a temporary file: %d, temporary files before opening: %d, "
                "after: %d, saved file whole: %s\n",
                kills, leftBehind, before, int(after.size()), whole ? "yes" : "no");
    return after.isEmpty() && whole ? 0 : 1;
}
