/*
 * Makes the data that the benches measure on, and the clocks and memory reading they report with.
 * Random games are lists of SAN moves, which other functions turn into PGN text, a cache key or a
 * complete analysis. Games of a collection file are read once and put under new tags to fill large
 * PGN files. Randomness comes from a generator the caller passes or from a seed worked out from a
 * game's number, so the same moves can be had again on the next run.
 */
#include "BenchFixtures.h"

#include "chess/MoveGen.h"
#include "chess/Position.h"
#include "chess/San.h"
#include "concurrency/MainThread.h"
#include "core/analysis/GameAccuracy.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/analysisstore/AnalysisIndex.h"
#include "core/evaluation/CachedEvaluation.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNContainer.h"
#include "core/pgn/PGNDocumentImporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <algorithm>
#include <ctime>

namespace corvane::bench {

void postToEventLoop() {
    // The queued connection puts `fn` off to a later turn of the event loop, even when it is
    // posted from the application's own thread. A caller that waits for a result therefore has to
    // process events. The application object is looked up at each post, so it must exist by then.
    mainThreadPoster().install([](std::function<void()> fn) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
    });
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's values keep their order. With an even count it takes the
// upper of the two middle values: for 10 values, the sixth smallest. The list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msOf(const std::function<void()>& work) {
    const Clock::time_point start = Clock::now();
    work();
    return msSince(start);
}

// Counted over the whole life of the process, so a piece of work is measured as the difference
// between two readings.
double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

long residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

bool writeFixtureFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A write that takes fewer bytes than given counts as a failure, like a file that cannot be
    // opened.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void writeStudyFiles(const QString& folder, int count,
                     const std::function<QString(const QString&, int)>& body) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString title = QStringLiteral("Étude %1").arg(i);
        // The title handed to `body` is also the file's name without its extension, so a tag made
        // from it agrees with the name.
        writeFixtureFile(QDir(folder).filePath(title + QStringLiteral(".pgn")), body(title, i).toUtf8());
    }
}

QStringList randomGame(std::mt19937& random, int plies) {
    // A game that reaches mate or stalemate before `plies` is dropped and another is begun. The
    // generator is not reset, so the next try draws other moves, and how many numbers a call uses
    // up varies.
    for (;;) {
        chess::Position position = chess::Position::standard();
        QStringList sans;
        while (sans.size() < plies) {
            const chess::MoveList moves = chess::legalMoves(position);
            if (moves.size() == 0)
                break;
            const chess::Move move = moves[int(random() % unsigned(moves.size()))];
            // SAN depends on the position before the move, so the text must be made before
            // `position` advances.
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
        // A number goes before White's moves only: ply 0 gets "1. ", ply 1 none, ply 2 "2. ".
        if (i % 2 == 0)
            text += QString::number(i / 2 + 1) + QStringLiteral(". ");
        text += sans[i] + u' ';
    }
    return text + QStringLiteral("*\n");
}

QString analysisKeyOf(const QStringList& sans) {
    // Worked out on the first call and shared by the later ones.
    static const QString fen = QString::fromStdString(chess::Position::standard().fen());
    return AnalysisCache::makeKey(fen, sans.join(u' '), AnalysisCache::analysisDepth,
                                  AnalysisCache::analysisMultiPV, CachedEvaluation::currentEngineVersion);
}

CachedAnalysis completeAnalysis(const QStringList& sans) {
    CachedAnalysis record;
    QStringList path;
    // An entry is keyed by the whole path to its move: the third ply of e4 e5 Nf3 is stored under
    // "e4 e5 Nf3", not under "Nf3".
    for (const QString& san : sans) {
        path << san;
        MoveAnnotation annotation;
        annotation.accuracy = 80;
        record.entries.push_back({path.join(u' '), annotation});
    }
    record.expectedMoveCount = sans.size();
    // One value more than there are moves, as the start position has one too: 60 plies give 61
    // values.
    record.evalHistory = std::vector<double>(sans.size() + 1, 50.0);
    return record;
}

QString saveCompleteAnalysis(const QStringList& sans, std::optional<SavedAccuracies> accuracies,
                             qint64 brilliant, qint64 excellent) {
    const QString key = analysisKeyOf(sans);
    const CachedAnalysis record = completeAnalysis(sans);
    writeFixtureFile(AnalysisCache::resultPath(key), *record.toJson());
    // Accuracies not given are worked out from the record itself, so the index entry agrees with
    // the result file. The brilliant and excellent counts are not derived: they go to the index as
    // passed.
    if (!accuracies) {
        const auto sides = GameAccuracy::fromCachedAnalysis(record);
        accuracies = SavedAccuracies{sides.white, sides.black};
    }
    AnalysisIndex::update(key, accuracies->white, accuracies->black, brilliant, excellent);
    return key;
}

QString defaultCollectionPath() {
    // The folder is a string literal defined by the build, joined to the rest of the path at
    // compile time.
    return QStringLiteral(CORVANE_SHARED_DATA_DIR "/pgn/collections/gnuchess-book-1.02-first10000.pgn");
}

QStringList collectionPGNs(const QString& path) {
    return PGNContainer::split(PGNDocumentImporter::readFileText(path));
}

QStringList joinedCollectionTexts(int count, int bytes) {
    const QStringList games = collectionPGNs(defaultCollectionPath());
    QStringList texts;
    // Returns before the modulo below, which would divide by zero with no games.
    if (games.isEmpty())
        return texts;
    texts.reserve(count);
    // Runs on from one text to the next and wraps at the end of the collection. With three games
    // and two needed per text, the first text gets games 0 and 1, the second games 2 and 0.
    qsizetype next = 0;
    for (int i = 0; i < count; ++i) {
        QString text;
        // Whole games are added until the size is reached, so a text may run past `bytes` by part
        // of a game.
        while (text.size() < bytes) {
            if (!text.isEmpty())
                text += QStringLiteral("\n\n");
            text += games[next++ % games.size()].trimmed();
        }
        texts.append(text);
    }
    return texts;
}

namespace {

// What is kept of a collection game: its moves as one line, with the result at the end as in the
// file, and the two tags that are reused. The other tags are dropped.
struct CollectionGame {
    QString moves;
    QString result;
    std::optional<QString> eco;
};

const std::vector<CollectionGame>& collectionGames() {
    // The file is read and split on the first call only; later calls return the same list, even if
    // the file has changed since or could not be read.
    static const std::vector<CollectionGame> games = [] {
        std::vector<CollectionGame> read;
        for (const QString& text : collectionPGNs(defaultCollectionPath())) {
            CollectionGame game;
            QStringList moves;
            for (const QString& line : text.split(u'\n')) {
                // Tag lines are skipped here, so the joined text holds the moves without the old
                // headers.
                if (line.startsWith(u'['))
                    continue;
                if (!line.trimmed().isEmpty())
                    moves << line.trimmed();
            }
            game.moves = moves.join(u' ');
            game.result = PGNDocumentImporter::tagValue(QStringLiteral("Result"), text).value_or("*");
            game.eco = PGNDocumentImporter::tagValue(QStringLiteral("ECO"), text);
            // A game with no move text is left out, so the caller can use whichever one it picks.
            if (!game.moves.isEmpty())
                read.push_back(std::move(game));
        }
        return read;
    }();
    return games;
}

} // namespace

QString generatedPGNFile(int file, int games) {
    static const QStringList surnames{
        "Martin",   "Bernard", "Dubois",  "Thomas",   "Robert",   "Richard", "Petit",   "Durand",
        "Leroy",    "Moreau",  "Simon",   "Laurent",  "Lefèvre",  "Michel",  "Garcia",  "David",
        "Bertrand", "Roux",    "Vincent", "Fournier", "Morel",    "Girard",  "André",   "Mercier",
        "Dupont",   "Lambert", "Bonnet",  "François", "Martinez", "Legrand", "Garnier", "Faure",
        "Rousseau", "Blanc",   "Guérin",  "Muller",   "Henry"};
    static const QStringList givenNames{"Alix",   "Camille", "Chloé", "Denis", "Élodie", "Hugo",
                                        "Inès",   "Jules",   "Léa",   "Lucas", "Manon",  "Noé",
                                        "Paul",   "Rose",    "Sacha", "Théo",  "Zoé",    "Yanis",
                                        "Maëlle", "Gaspard", "Lina",  "Adèle", "Émile"};
    static const QStringList timeControls{"600+5", "180+2", "5400+30", "300", "60+1", "900+10"};
    const std::vector<CollectionGame>& collection = collectionGames();
    if (collection.empty())
        return {};
    // The given name changes every seven numbers while the surname changes at each one: 40 gives
    // surname 3 of the 37 and given name 5 of the 23.
    const auto player = [&](qint64 n) {
        return surnames[n % surnames.size()] + QStringLiteral(", ") + givenNames[(n / 7) % givenNames.size()];
    };
    QString text;
    text.reserve(qsizetype(games) * 700);
    for (int i = 0; i < games; ++i) {
        // The game's number in the whole series: with 2,000 games per file, file 1 holds 2000 to
        // 3999. The files of a series must share one value of `games`, or their numbers would
        // overlap and games would repeat.
        const qint64 n = qint64(file) * games + i;
        // Seeded from the game's number, so a game comes out the same whichever files were
        // generated before it.
        std::mt19937 random(std::uint32_t(n * 2654435761u + 17));
        QString moves;
        QString result;
        std::optional<QString> eco;
        // Picks numbers 7, 15, 23 and so on; the length drawn is 40 plus 0 to 80 plies.
        if (n % 8 == 7) {
            const QStringList sans = randomGame(random, 40 + int(random() % 81));
            for (int ply = 0; ply < sans.size(); ++ply) {
                if (ply % 2 == 0)
                    moves += QString::number(ply / 2 + 1) + QStringLiteral(". ");
                moves += sans[ply] + u' ';
            }
            result = QStringLiteral("*");
            moves += result;
        } else {
            // The stride spreads neighbouring numbers over the collection: with 10,000 games,
            // number 1 takes game 7919 and number 2 game 5838.
            const CollectionGame& game = collection[std::size_t((n * 7919) % qint64(collection.size()))];
            moves = game.moves;
            result = game.result;
            // Numbers divisible by three go without an ECO tag even if the source game has one, so
            // the file mixes games with and without it.
            if (n % 3 != 0)
                eco = game.eco;
        }
        const QDate day = QDate(1990, 1, 1).addDays((n * 37) % 12000);
        text += QStringLiteral("[Event \"Tournoi %1\"]\n[Site \"?\"]\n[Date \"%2\"]\n[Round \"%3.%4\"]\n")
                    .arg(n / 100)
                    .arg(day.toString(QStringLiteral("yyyy.MM.dd")))
                    .arg(file + 1)
                    .arg(i + 1);
        text += QStringLiteral("[White \"%1\"]\n[Black \"%2\"]\n[Result \"%3\"]\n")
                    .arg(player(n), player(n * 31 + 11), result);
        // Ratings stay between 1200 and 2699. Number 100 gives White 2500 and Black 1400, since
        // 1700 wraps to 200.
        text += QStringLiteral("[WhiteElo \"%1\"]\n[BlackElo \"%2\"]\n")
                    .arg(1200 + (n * 13) % 1500)
                    .arg(1200 + (n * 17) % 1500);
        if (n % 5 != 0)
            text += QStringLiteral("[TimeControl \"%1\"]\n").arg(timeControls[n % timeControls.size()]);
        if (eco)
            text += QStringLiteral("[ECO \"%1\"]\n").arg(*eco);
        text += u'\n' + moves + QStringLiteral("\n\n");
    }
    return text;
}

QStringList writeGeneratedPGNFiles(const QString& folder, int first, int count, int games) {
    QDir().mkpath(folder);
    QStringList paths;
    for (int file = first; file < first + count; ++file) {
        const QString path = QDir(folder).filePath(QStringLiteral("parties-%1.pgn").arg(file + 1));
        // A file already there is kept as it is, whatever `games` says, so other contents need an
        // empty folder. The first failed write ends the call with an empty list and leaves the
        // files written so far.
        if (!QFile::exists(path) && !writeFixtureFile(path, generatedPGNFile(file, games).toUtf8()))
            return {};
        paths << path;
    }
    return paths;
}

LibraryGame libraryGameOf(const QString& pgn, LibraryGameShape shape) {
    const auto tag = [&](const char* name) {
        return PGNDocumentImporter::tagValue(QString::fromLatin1(name), pgn).value_or(QStringLiteral("?"));
    };
    std::optional<QDateTime> date;
    if (shape.dated) {
        const QDate day = QDate::fromString(tag("Date"), QStringLiteral("yyyy.MM.dd"));
        if (day.isValid())
            date = QDateTime(day, QTime(12, 0), QTimeZone::utc());
    }
    std::optional<qint64> classVersion;
    if (shape.classified)
        classVersion = LibraryGame::currentOpeningClassVersion;
    // The id is new on each call, so two records made from one text are still distinct games.
    return LibraryGame(QUuid::createUuid(), std::nullopt, {}, tag("White"), tag("Black"), std::nullopt,
                       std::nullopt, std::nullopt, tag("Result"), date, std::nullopt, std::nullopt,
                       std::nullopt, classVersion, std::nullopt, std::nullopt, pgn,
                       QDateTime::currentDateTimeUtc(), std::nullopt);
}

QList<LibraryGame> libraryGamesOf(const QStringList& pgns, int count, LibraryGameShape shape) {
    QList<LibraryGame> games;
    if (pgns.isEmpty())
        return games;
    games.reserve(count);
    // Cycles through the texts: five records from two texts use 0, 1, 0, 1, 0. The test for an
    // empty list above keeps the modulo from dividing by zero.
    for (int i = 0; i < count; ++i)
        games.push_back(libraryGameOf(pgns[i % pgns.size()], shape));
    return games;
}

std::unique_ptr<GameLibrary> quietLibrary(const QString& folder) {
    auto library = std::make_unique<GameLibrary>(folder);
    // An hour is longer than a bench runs, so the pass does not start in the middle of a measure.
    library->setReclassifyDelay(std::chrono::hours(1));
    return library;
}

std::shared_ptr<GameDocument> generatedStudy(std::mt19937& random, int moves, int branchPlies) {
    std::shared_ptr<GameDocument> document = GameDocument::newStudy(QStringLiteral("Bench"));
    std::vector<MoveNode::Ptr> nodes{document->root()};
    // The root is in `nodes` but is not a move, hence the minus one. A branch cut short leaves the
    // count below `moves`, and the loop draws another node until the number is reached exactly.
    while (int(nodes.size()) - 1 < moves) {
        MoveNode::Ptr node = nodes[random() % nodes.size()];
        for (int i = 0; i < branchPlies && int(nodes.size()) - 1 < moves; ++i) {
            const chess::Position position = node->position();
            const chess::MoveList legal = chess::legalMoves(position);
            if (legal.empty())
                break;
            const chess::Move move = legal[int(random() % unsigned(legal.size()))];
            // A move the node already has would make two children of one move.
            if (std::any_of(node->children().begin(), node->children().end(),
                            [&](const MoveNode::Ptr& child) { return child->move() == move; }))
                break;
            auto child = MoveNode::makeChild(QUuid::createUuid(), move, position.after(move), node);
            node->appendChild(child);
            // `node` takes its copy before `child` is moved into the list; the other way round it
            // would be null at the next step.
            node = child;
            nodes.push_back(std::move(child));
        }
    }
    return document;
}

} // namespace corvane::bench
