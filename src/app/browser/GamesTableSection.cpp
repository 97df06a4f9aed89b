#include "app/browser/GamesTableSection.h"

#include "app/browser/BrowserDivider.h"
#include "app/browser/GamePreviewPane.h"
#include "app/browser/LibraryGamesTable.h"
#include "app/state/AppState.h"
#include "app/tables/GameTableView.h"
#include "app/tables/NativeGameTable.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/settings/Settings.h"

#include <QHBoxLayout>

namespace corvane {

GamesTableSection::GamesTableSection(AppState& appState, QWidget* parent)
    : QWidget(parent), appState_(appState) {
    setObjectName(QStringLiteral("corvane.browser.tableSection"));
    const AppServices& services = appState.services();
    // A bare state (a test's) has no settings of its own: read the stored ones.
    if (!services.settings)
        fallbackSettings_ = std::make_unique<Settings>();
    settings_ = services.settings ? services.settings.data() : fallbackSettings_.get();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    table_ = new LibraryGamesTable(appState, this);
    row->addWidget(table_, 1);
    divider_ = new BrowserDivider(Qt::Vertical, this);
    row->addWidget(divider_);
    preview_ = new GamePreviewPane(*settings_,
                                   {.tooltips = services.tooltips,
                                    .analysisStatus = services.libraryAnalysisStatus,
                                    .batchQueue = services.batchQueue,
                                    .loader = {}},
                                   this);
    row->addWidget(preview_);

    connect(table_->view()->table(), &NativeGameTable::selectedIDsChanged, this,
            &GamesTableSection::refreshPreview);
    connect(settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(GamePreviewPane::visibleKey))
            refreshPreview();
    });
    connect(&appState.gameLibrary(), &GameLibrary::gamesChanged, this, &GamesTableSection::refreshPreview);
    refreshPreview();
}

GamesTableSection::~GamesTableSection() = default;

void GamesTableSection::refreshPreview() {
    const QSet<QString>& selected = table_->view()->table()->selectedIDs();
    std::optional<UnifiedGameItem> item;
    if (selected.size() == 1 && settings_->boolean(QLatin1String(GamePreviewPane::visibleKey), true)) {
        QList<UnifiedGameItem> items;
        for (const LibraryGame& game : appState_.gameLibrary().games())
            items << UnifiedGameItem::local(game);
        item = GamePreviewPane::previewedItem(items, selected);
    }
    divider_->setVisible(item.has_value());
    preview_->setVisible(item.has_value());
    preview_->setItem(std::move(item));
}

} // namespace corvane
