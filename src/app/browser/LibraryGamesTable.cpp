/*
 * Shows a UnifiedGameList in the general game table, under a sort header and over a footer with
 * the count. UnifiedGameRows adapts the list, and the callback given to showGameRows gathers a
 * row's badge, names, tags and analysis. Changes in the queue, the stored analyses or the tags
 * lead to refresh, which computes a new stamp and hands the table its rows, selection and stamp
 * together. Changed accounts only repaint the viewport.
 */
#include "app/browser/LibraryGamesTable.h"
#include "core/util/CountText.h"

#include "app/browser/GamesBrowserBars.h"
#include "app/look/Palette.h"
#include "app/state/AppState.h"
#include "app/tables/GameTableHeader.h"
#include "app/tables/GameTableView.h"
#include "app/tables/RowMenuTableView.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/settings/Settings.h"
#include "core/studies/TagsStore.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The browser's list as the table reads it: a row's item is made when the
// table draws or reads it, never for the whole list.
class UnifiedGameRows final : public GameRows {
  public:
    explicit UnifiedGameRows(UnifiedGameList list) : list_(std::move(list)) {}
    std::size_t size() const override { return std::size_t(list_.size()); }
    const DisplayableGame& at(std::size_t row) const override { return list_.at(qsizetype(row)); }
    QString idAt(std::size_t row) const override { return list_.idAt(qsizetype(row)); }
    // Rows of another class count as different, since the cast then gives null.
    bool sameRowsAs(const GameRows& other) const override {
        const auto* rows = dynamic_cast<const UnifiedGameRows*>(&other);
        return rows && list_.isSameAs(rows->list_);
    }
    // Lists of the same class use the list's own comparison; any other falls back to the general
    // one of GameRows.
    bool sameIDsAs(const GameRows& other) const override {
        if (const auto* rows = dynamic_cast<const UnifiedGameRows*>(&other))
            return list_.sameIDsAs(rows->list_);
        return GameRows::sameIDsAs(other);
    }
    std::optional<std::size_t> find(const QString& id) const override {
        const std::optional<qsizetype> index = list_.indexOf(id);
        return index ? std::optional<std::size_t>(std::size_t(*index)) : std::nullopt;
    }

  private:
    // The adapter has its own list object, so rows still held by the table stay usable after
    // setItems assigns another list to items_.
    UnifiedGameList list_;
};

} // namespace

LibraryGamesTable::LibraryGamesTable(AppState& appState, AllGamesBrowserViewModel& vm, QWidget* parent)
    : QWidget(parent), appState_(appState), vm_(vm) {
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
    header_->setSort(vm_.sort());
    view_ = new GameTableView(QStringLiteral("corvane.browser.games.table"), this);
    layout->addWidget(header_);
    layout->addWidget(view_, 1);
    footer_ = new QLabel(this);
    footer_->setContentsMargins(12, 4, 12, 4);
    view_->setFooter(footer_);

    // The callback below outlives this constructor and may outlive the stores. A QPointer turns
    // null when its store is destroyed, which ownUsernames and the tags loop both check.
    QPointer<OnlineAccountsStore> accounts = services.onlineAccounts;
    QPointer<TagsStore> tags = services.tags;
    const ECODatabase* eco = services.openings;
    view_->showGameRows(
        [this, accounts, tags, eco](const DisplayableGame& game) {
            // Every row of this table is one of the browser's.
            const auto& item = static_cast<const UnifiedGameItem&>(game);
            GameTableRowInput input;
            input.eco = eco;
            input.statusBadge = sourceBadge(item.sourceKind());
            // Names and tags are passed as functions, so the stores are read when the table asks,
            // not when the row's input is made.
            input.youAreUsernames = [accounts](std::optional<OnlinePlatform> platform) {
                return ownUsernames(platform, accounts);
            };
            input.allTags = [tags] {
                std::vector<GameTableTag> all;
                if (tags)
                    for (const Tag& tag : tags->allTags())
                        all.push_back({tag.id, tag.name, tag.colorID});
                return all;
            };
            input.analysisState = rowAnalysisState(item, sources());
            input.accuracy = rowAccuracy(item, sources());
            input.specialCounts = rowSpecialCounts(item, sources());
            return input;
        },
        *options_, services.tooltips);

    // The view model holds the sort. A click in the header goes to it, and the header is set again
    // from sortChanged, which also covers a sort changed elsewhere.
    connect(header_, &GameTableHeader::sortChanged, &vm_,
            [this](const LibraryQuery::Sort& sort) { vm_.setSort(sort); });
    connect(&vm_, &AllGamesBrowserViewModel::sortChanged, this, [this] { header_->setSort(vm_.sort()); });
    if (BatchAnalysisQueue* queue = services.batchQueue)
        connect(queue, &BatchAnalysisQueue::statusChanged, this, [this] { refresh(); });
    if (LibraryAnalysisStatus* status = services.libraryAnalysisStatus)
        connect(status, &LibraryAnalysisStatus::revisionChanged, this, [this] { refresh(); });
    if (accounts)
        connect(accounts, &OnlineAccountsStore::accountsChanged, view_, [this] {
            // The user's names are not in the stamp: repaint what is shown.
            view_->table()->view()->viewport()->update();
        });
    if (tags)
        connect(tags, &TagsStore::tagsChanged, this, [this] {
            // Must come before refresh: the stamp's cache compares this counter and not the tags,
            // so without the step a recoloured tag would keep the old stamp.
            ++tagsChange_;
            refresh();
        });
}

LibraryGamesTable::~LibraryGamesTable() = default;

RowAnalysisSources LibraryGamesTable::sources() const {
    const AppServices& services = appState_.services();
    return {services.batchQueue, services.libraryAnalysisStatus};
}

// Keeps one icon per source kind, in the slot numbered by the enum's value. It is drawn on first
// use and again when the text colour or the pixel ratio differs, for example after a move from a
// screen at ratio 1 to one at 2.
const QIcon& LibraryGamesTable::sourceBadge(UnifiedGameItem::SourceKind kind) {
    Badge& badge = badges_[std::size_t(kind)];
    const QRgb color = Palette::textSecondary.resolve(this).rgb();
    if (badge.icon.isNull() || badge.color != color || badge.ratio != devicePixelRatioF())
        badge = {QIcon(sourceIconPixmap(kind, this)), color, devicePixelRatioF()};
    return badge.icon;
}

void LibraryGamesTable::setItems(UnifiedGameList items, bool fromTop) {
    // The test of rows_ matters on the first call: an empty list may equal the initial items_, and
    // rows_ would then stay null. An unchanged list keeps its adapter, but refresh still runs, for
    // the stamp and `fromTop`.
    if (!rows_ || !items.isSameAs(items_)) {
        items_ = std::move(items);
        rows_ = std::make_shared<UnifiedGameRows>(items_);
    }
    refresh(fromTop);
}

void LibraryGamesTable::setSelectedIDs(const QSet<QString>& ids) {
    // Handing the table's present selection back ends here, without setting its contents again.
    if (ids == view_->table()->selectedIDs())
        return;
    NativeGameTable::Contents contents;
    contents.rows = rows_;
    contents.selectedIDs = ids;
    // The last stamp is reused, so a change of selection alone does not pass for changed row data.
    contents.revision = revision_;
    view_->table()->setContents(std::move(contents));
}

void LibraryGamesTable::refresh(bool fromTop) {
    TagsStore* tags = appState_.services().tags;
    // The counts are taken afresh at each call; the tag part is hashed again only for another
    // library version, list or tagsChange_.
    revision_ = revisionCache_.revision(AnalysisCounts::of(sources()), appState_.gameLibrary().gamesVersion(),
                                        items_, tags ? tags->allTags() : QList<Tag>(), tagsChange_);
    NativeGameTable::Contents contents;
    contents.rows = rows_;
    // The contents replace the selection too, so the present one is read back; left out, it would
    // be an empty set.
    contents.selectedIDs = view_->table()->selectedIDs();
    contents.revision = revision_;
    contents.fromTop = fromTop;
    view_->table()->setContents(std::move(contents));
    // The count is written to the label made in the constructor, and only while footer_ is set;
    // setFooter does not assign footer_.
    if (footer_) {
        const qsizetype count = items_.size();
        footer_->setText(countText(count, u"partie", u"parties"));
    }
}

void LibraryGamesTable::setFooter(QWidget* footer) {
    view_->setFooter(footer);
}

void LibraryGamesTable::setEmptyStateView(QWidget* view) {
    // The table owns its empty state: the former view is deleted, so a caller must not use it
    // afterwards. Passing null just removes it.
    delete emptyState_;
    emptyState_ = view;
    if (!view)
        return;
    view->setParent(this);
    // The constructor installed a QVBoxLayout, which the cast relies on. The view has the same
    // stretch as the table, and since only one of the two is shown, it takes the whole room.
    static_cast<QVBoxLayout*>(layout())->addWidget(view, 1);
    showEmptyState(false);
}

void LibraryGamesTable::showEmptyState(bool shown) {
    // Without an empty state view the request is ignored and the table stays visible, where the
    // area would otherwise be blank.
    if (!emptyState_)
        shown = false;
    view_->setVisible(!shown);
    if (emptyState_)
        emptyState_->setVisible(shown);
}

} // namespace corvane
