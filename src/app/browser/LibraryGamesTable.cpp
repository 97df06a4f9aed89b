#include "app/browser/LibraryGamesTable.h"

#include "app/state/AppState.h"
#include "app/tables/GameTableHeader.h"
#include "app/tables/GameTableView.h"
#include "core/gamelibrary/GameLibrary.h"

#include "core/settings/Settings.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

namespace {

// What the sort reads of a row.
struct SortRow {
    DisplayableGamePtr game;
    QString rowID() const { return game->idString(); }
    QString white() const { return game->white(); }
    QString black() const { return game->black(); }
    QString result() const { return game->result(); }
    std::optional<QString> timeControl() const { return game->timeControl(); }
    std::optional<QString> ecoCode() const { return game->ecoCode(); }
    std::optional<QDateTime> date() const { return game->date(); }
};

} // namespace

LibraryGamesTable::LibraryGamesTable(AppState& appState, QWidget* parent)
    : QWidget(parent), appState_(appState) {
    setObjectName(QStringLiteral("corvane.browser.gamesTable"));
    const AppServices& services = appState_.services();
    // A bare state (a test's) has no settings of its own: read the stored ones.
    if (!services.settings)
        fallbackSettings_ = std::make_unique<Settings>();
    options_ = new GameTableOptions(services.settings ? *services.settings : *fallbackSettings_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new GameTableHeader(*options_, this);
    view_ = new GameTableView(QStringLiteral("corvane.browser.gameTable"), this);
    layout->addWidget(header_);
    layout->addWidget(view_, 1);
    footer_ = new QLabel(this);
    footer_->setContentsMargins(12, 4, 12, 4);
    view_->setFooter(footer_);

    QPointer<BatchAnalysisQueue> queue = services.batchQueue;
    QPointer<OnlineAccountsStore> accounts = services.onlineAccounts;
    const ECODatabase* eco = services.openings;
    view_->showGameRows(
        [queue, accounts, eco](const DisplayableGame& game) {
            GameTableRowInput input;
            input.eco = eco;
            input.youAreUsernames = [accounts](std::optional<OnlinePlatform>) {
                return accounts ? QStringList(accounts->normalizedUsernames().values()) : QStringList();
            };
            // Tags are not kept by the library yet: no game shows any.
            input.allTags = [] { return std::vector<GameTableTag>{}; };
            if (queue) {
                const QString source = game.idString();
                input.analysisState = queue->rowState(source);
                if (const auto it = queue->accuracyBySourceID().find(source);
                    it != queue->accuracyBySourceID().end())
                    input.accuracy = *it;
                if (const auto it = queue->specialCountsBySourceID().find(source);
                    it != queue->specialCountsBySourceID().end())
                    input.specialCounts = *it;
            }
            return input;
        },
        *options_, services.tooltips);

    connect(header_, &GameTableHeader::sortChanged, this, [this](const LibraryQuery::Sort& sort) {
        sort_ = sort;
        refresh();
    });
    connect(&appState_.gameLibrary(), &GameLibrary::gamesChanged, this, &LibraryGamesTable::refresh);
    if (queue)
        connect(queue, &BatchAnalysisQueue::statusChanged, this, &LibraryGamesTable::refresh);
    if (accounts)
        connect(accounts, &OnlineAccountsStore::accountsChanged, this, &LibraryGamesTable::refresh);
    refresh();
}

LibraryGamesTable::~LibraryGamesTable() = default;

void LibraryGamesTable::refresh() {
    std::vector<SortRow> rows;
    for (const LibraryGame& game : appState_.gameLibrary().games())
        rows.push_back({std::make_shared<DisplayableLibraryGame>(game)});
    if (sort_)
        rows = LibraryQuery::sorted(rows, *sort_);
    NativeGameTable::Contents contents;
    for (const SortRow& row : rows)
        contents.items.push_back(row.game);
    contents.selectedIDs = view_->table()->selectedIDs();
    contents.revision = ++revision_;
    view_->table()->setContents(std::move(contents));
    const qsizetype count = rows.size();
    if (footer_)
        footer_->setText(count == 1 ? QStringLiteral("1 partie") : QStringLiteral("%1 parties").arg(count));
}

void LibraryGamesTable::setFooter(QWidget* footer) {
    view_->setFooter(footer);
}

void LibraryGamesTable::setEmptyStateView(QWidget* view) {
    delete emptyState_;
    emptyState_ = view;
    if (!view)
        return;
    view->setParent(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(view, 1);
    showEmptyState(false);
}

void LibraryGamesTable::showEmptyState(bool shown) {
    if (!emptyState_)
        shown = false;
    view_->setVisible(!shown);
    if (emptyState_)
        emptyState_->setVisible(shown);
}

} // namespace corvane
