// Asks, from where it is started, what an installed Corvane finds: its data
// folder, the piece pictures drawn, the ECO table, the opening book and the
// engine. The install test copies it beside an installed "corvane" and runs it
// there with the checkout out of reach. Prints one line per check and exits
// with the number of checks that failed.

#include "app/board/PieceStyle.h"
#include "chess/Position.h"
#include "core/openings/ECODatabase.h"
#include "core/openings/PolyglotBook.h"
#include "core/storage/CoreResourceLocator.h"
#include "stockfish/EngineExecutableLocator.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

using namespace corvane;

namespace {

int failures = 0;

void report(bool ok, const char* what, const QString& detail) {
    std::printf("%s %s: %s\n", ok ? "found" : "MISSING", what, qPrintable(detail));
    failures += ok ? 0 : 1;
}

bool inPrefix(const QString& path, const QString& prefix) {
    return QFileInfo(path).canonicalFilePath().startsWith(prefix + QLatin1Char('/'));
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString program = CoreResourceLocator::executablePath();
    const QString prefix = QDir(QFileInfo(program).absolutePath() + QStringLiteral("/..")).canonicalPath();

    const QStringList folders = CoreResourceLocator::resourceFolders(program);
    report(folders == QStringList{prefix + QStringLiteral("/share/corvane")}, "data folders",
           folders.join(QLatin1Char(' ')));

    int drawn = 0;
    for (const chess::Color color : {chess::Color::white, chess::Color::black})
        for (int kind = 0; kind < 6; ++kind) {
            const PieceImage* image =
                PieceStyleInfo::pieceImage(PieceStyle::miravel, color, static_cast<chess::PieceKind>(kind));
            drawn += image && !image->raster(48).isNull() && image->raster(48).pixelColor(24, 24).alpha() > 0;
        }
    report(drawn == 12, "pieces", QStringLiteral("%1 of 12 drawn").arg(drawn));

    const auto ecoPath = CoreResourceLocator::url(QStringLiteral("eco"), QStringLiteral("tsv"));
    const auto eco = ECODatabase::load();
    const auto sicilian = eco ? eco->lookup({QStringLiteral("e4"), QStringLiteral("c5")}) : std::nullopt;
    report(ecoPath && inPrefix(*ecoPath, prefix) && sicilian, "ECO table",
           ecoPath.value_or(QString()) + QStringLiteral(" — ") +
               (sicilian ? sicilian->name : QStringLiteral("no name for 1. e4 c5")));

    const auto bookPath = CoreResourceLocator::url(QStringLiteral("Book"), QStringLiteral("bin"));
    const auto book = PolyglotBook::init(QStringLiteral("Book"), QStringLiteral("bin"));
    const auto openingMoves = book ? book->moves(chess::Position::standard()).size() : 0;
    report(bookPath && inPrefix(*bookPath, prefix) && openingMoves > 0, "opening book",
           bookPath.value_or(QString()) + QStringLiteral(" — %1 first moves").arg(openingMoves));

    const auto layout = stockfish::EngineExecutableLocator::Layout::current();
    const auto engine = stockfish::EngineExecutableLocator::locate();
    report(layout.sourceRoot.empty() && engine.has_value(), "engine",
           engine ? QString::fromStdString(engine->string()) : QStringLiteral("none"));
    return failures;
}
