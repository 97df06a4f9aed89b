// Times the library's analysis status over 10,000 games of 40 moves without
// stored keys, 2,000 of them with complete analyses: the first refresh, which
// parses every game to find its key, then a fresh status object that reads the
// remembered keys from "analysisStatusKeys.json" and parses nothing.
#include "chess/MoveGen.h"
#include "chess/Position.h"
#include "chess/San.h"
#include "core/analysis/CachedAnalysis.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/evaluation/CachedEvaluation.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/storage/AppDataDirectory.h"
#include "core/util/AtomicFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

using namespace corvane;

namespace {

constexpr int gameCount = 10000;
constexpr int analysedCount = 2000;
constexpr int plies = 80;

QStringList randomGame(std::mt19937& random) {
    for (;;) {
        chess::Position position = chess::Position::standard();
        QStringList sans;
        while (sans.size() < plies) {
            const chess::MoveList moves = chess::legalMoves(position);
            if (moves.size() == 0)
                break;
            const chess::Move move = moves[int(random() % unsigned(moves.size()))];
            sans << QString::fromStdString(chess::toSan(position, move));
            position = position.after(move);
        }
        if (sans.size() == plies)
            return sans;
    }
}

QString pgnOf(const QStringList& sans) {
    QString text = QStringLiteral("[Event \"Bench\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"*\"]\n\n");
    for (int i = 0; i < sans.size(); ++i) {
        if (i % 2 == 0)
            text += QString::number(i / 2 + 1) + QStringLiteral(". ");
        text += sans[i] + u' ';
    }
    return text + QStringLiteral("*\n");
}

CachedAnalysis completeRecord(const QStringList& sans) {
    CachedAnalysis record;
    QStringList path;
    for (const QString& san : sans) {
        path << san;
        MoveAnnotation annotation;
        annotation.accuracy = 80;
        record.entries.push_back({path.join(u' '), annotation});
    }
    record.expectedMoveCount = sans.size();
    record.evalHistory = std::vector<double>(sans.size() + 1, 50.0);
    return record;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    setAppDataDirectoryOverride(dir.path());

    std::mt19937 random(34);
    const QString fen = QString::fromStdString(chess::Position::standard().fen());
    QList<LibraryGame> games;
    for (int i = 0; i < gameCount; ++i) {
        const QStringList sans = randomGame(random);
        if (i < analysedCount) {
            const QString key = AnalysisCache::makeKey(fen, sans.join(u' '), AnalysisCache::analysisDepth,
                                                       AnalysisCache::analysisMultiPV,
                                                       CachedEvaluation::currentEngineVersion);
            writeFileAtomically(AnalysisCache::resultPath(key), *completeRecord(sans).toJson());
        }
        games.append(LibraryGame(QUuid::createUuid(), std::nullopt, {}, "W", "B", std::nullopt, std::nullopt,
                                 std::nullopt, "*", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                 std::nullopt, std::nullopt, std::nullopt, pgnOf(sans),
                                 QDateTime::currentDateTimeUtc(), std::nullopt));
    }

    // No UI-thread poster is installed: the job runs inline, yields included.
    QElapsedTimer clock;
    LibraryAnalysisStatus first(LibraryAnalysisStatus::defaultKeysPath());
    clock.start();
    first.refresh(games);
    const double firstMs = double(clock.nsecsElapsed()) / 1e6;

    clock.restart();
    LibraryAnalysisStatus second(LibraryAnalysisStatus::defaultKeysPath());
    second.refresh(games);
    const double secondMs = double(clock.nsecsElapsed()) / 1e6;

    if (first.analyzedGameIDs().size() != analysedCount ||
        second.analyzedGameIDs() != first.analyzedGameIDs()) {
        std::printf("analysed games: %lld then %lld, expected %d\n", qint64(first.analyzedGameIDs().size()),
                    qint64(second.analyzedGameIDs().size()), analysedCount);
        return 1;
    }
    std::printf("refresh of %d games (%d analysed), keys derived by parsing: %.0f ms\n", gameCount,
                analysedCount, firstMs);
    std::printf(
        "fresh status reading analysisStatusKeys.json, then refresh: %.0f ms (%.3f of the first; goal < "
        "0.1)\n",
        secondMs, secondMs / firstMs);
    return 0;
}
