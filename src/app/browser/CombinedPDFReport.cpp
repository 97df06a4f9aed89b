/*
 * Turns a selection of games into one PDF file. Each game's PGN is parsed into a document and
 * paired with its cached analysis, or with an empty one, to make an entry; the exporter then
 * renders all the entries to bytes, which are written atomically to the path the user picked. The
 * steps run in sequence and the first that fails ends the export with false. A missing exporter or
 * a dismissed file dialog ends it silently, while the other failures show an error toast.
 */
#include "app/browser/CombinedPDFReport.h"
#include "core/util/CountText.h"

#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "core/model/BoardOrientationRule.h"
#include "core/model/GameDocument.h"
#include "core/openings/ECODatabase.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/util/AtomicFile.h"

#include <QDateTime>
#include <QStringList>

namespace corvane::CombinedPDFReport {

namespace {

constexpr double errorSeconds = 5;

// Does nothing when the services hold no toast centre, so callers need no check of their own.
void showError(const AppServices& services, const QString& message) {
    if (ToastCenter* toasts = services.toasts)
        toasts->show(message, Toast::Level::error, QStringLiteral("xmark.octagon.fill"), errorSeconds);
}

} // namespace

AnalysisResult analysisOf(const GameDocument& document, const AnalysisCache::LoadedAnalysis& cached,
                          const ECODatabase* openings) {
    QHash<QUuid, int> plyByID;
    const auto& line = document.mainLine();
    // The ids are those of this freshly parsed document, and the first node of the main line gets
    // ply 1, the second ply 2.
    for (size_t i = 0; i < line.size(); ++i)
        plyByID.insert(line[i]->id(), int(i) + 1);
    const std::optional<ECOEntry> opening = openings ? openings->lookupMainLine(document) : std::nullopt;
    const chess::Position start = document.root()->position();
    // The origin comes from the root position, so a game set up with Black to move at move 30 is
    // numbered from there and not from move 1.
    const DocumentPly::Origin origin(start.sideToMove(), start.fullmoveNumber());
    return AnalysisResult(cached.annotations, std::move(plyByID), cached.evalHistory, origin, opening);
}

std::vector<BatchPDFExporter::Entry> entries(const QList<UnifiedGameItem>& items, const ECODatabase* openings,
                                             const QSet<QString>& handles) {
    std::vector<BatchPDFExporter::Entry> made;
    for (const UnifiedGameItem& item : items) {
        std::shared_ptr<GameDocument> document = PGNDocumentImporter::tryParse(item.pgn());
        // An unreadable game is dropped without a word, so the result can be shorter than `items`
        // and its indexes need not match.
        if (!document)
            continue;
        const std::optional<AnalysisCache::LoadedAnalysis> cached = AnalysisCache::loadAnalysis(*document);
        AnalysisResult analysis = cached ? analysisOf(*document, *cached, openings) : AnalysisResult::empty();
        // Naming the opening takes no analysis.
        if (!cached && openings)
            analysis.openingECO = openings->lookupMainLine(*document);
        const QString account = item.accountUsername();
        const GameTags& tags = document->tags();
        // The row's account name wins; only when it is empty does the viewer named by the document
        // take its place.
        const std::optional<chess::Color> userSide = BoardOrientationRule::userSide(
            tags.white, tags.black, account.isEmpty() ? document->viewerUsername() : std::optional(account),
            handles);
        made.push_back(
            {std::make_shared<GameSession>(document), std::move(analysis), chess::Color::white, userSide});
    }
    return made;
}

QString suggestedFileName(qsizetype count) {
    return QStringLiteral("rapport-batch-") + QString::number(count) + QStringLiteral("-parties.pdf");
}

bool isAvailable(const AppServices& services) {
    return services.batchPDFExporter != nullptr;
}

bool exportCombinedPDF(AppState& state, const QList<UnifiedGameItem>& items) {
    const AppServices& services = state.services();
    const std::shared_ptr<BatchPDFExporter> exporter = services.batchPDFExporter;
    if (!exporter)
        return false;
    // The games are read before the dialog opens because the proposed name carries their number:
    // five selected with two unreadable gives "rapport-batch-3-parties.pdf".
    const std::vector<BatchPDFExporter::Entry> made =
        entries(items, services.openings,
                services.onlineAccounts ? services.onlineAccounts->normalizedUsernames() : QSet<QString>());
    if (made.empty()) {
        showError(services, QStringLiteral("Aucune partie parsable parmi la sélection"));
        return false;
    }
    const qsizetype count = qsizetype(made.size());
    const auto& save = state.panels().save;
    // With no save panel installed the path stays unset, which ends the export just as a cancelled
    // dialog does.
    const std::optional<QString> path =
        save ? save(QStringLiteral("Exporter le PDF batch"), suggestedFileName(count), QStringLiteral("pdf"))
             : std::nullopt;
    if (!path || path->isEmpty())
        return false;
    // Rendering waits until a path is chosen, so cancelling costs no rendering.
    const BatchPDFExporter::Outcome built = exporter->buildDocument(made, QDateTime::currentDateTime());
    if (const auto* failure = std::get_if<BatchPDFExporter::Failure>(&built)) {
        showError(services, failure->description);
        return false;
    }
    // The failure alternative has returned above; std::get would throw if the outcome held
    // anything but the bytes.
    if (!writeFileAtomically(*path, std::get<QByteArray>(built))) {
        showError(services, QStringLiteral("Échec de l'écriture du PDF"));
        return false;
    }
    if (ToastCenter* toasts = services.toasts)
        toasts->show(QStringLiteral("PDF généré · ") + countText(count, u"partie", u"parties"),
                     Toast::Level::success, QStringLiteral("doc.richtext"), 3);
    return true;
}

} // namespace corvane::CombinedPDFReport
