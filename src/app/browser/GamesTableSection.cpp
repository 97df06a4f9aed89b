/*
 * Builds the centre of the games browser and keeps its search field, table and preview pane in
 * step. Search text goes from the field to the view model and comes back through its change
 * signal, so the model's text is the one that counts. Callbacks written for UnifiedGameItem are
 * wrapped into the DisplayableGame form the table takes; the static casts rely on the table
 * holding only UnifiedGameItem rows. refreshPreview alone decides whether the preview and its
 * divider show, and runs after a change of selection, items or the visibility setting.
 */
#include "app/browser/GamesTableSection.h"

#include "app/browser/GamePreviewPane.h"
#include "app/browser/LibraryGamesTable.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/state/AppState.h"
#include "app/tables/GameTableView.h"
#include "app/tables/RowMenuTableView.h"
#include "app/widgets/BrowserDivider.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/settings/Settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The search row's band, with a divider along its bottom edge.
class SearchBand : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // Colours are resolved at each paint, so a repaint is enough to follow the palette. The
    // divider is drawn after the background, which would cover it otherwise: in a band 40 high it
    // fills row 39.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::background.resolve(this));
        painter.fillRect(QRect(0, height() - 1, width(), 1), Palette::borderEmphasis.resolve(this));
    }
};

} // namespace

GamesTableSection::GamesTableSection(AppState& appState, AllGamesBrowserViewModel& vm, QWidget* parent)
    : QWidget(parent), appState_(appState), vm_(vm) {
    setObjectName(QStringLiteral("corvane.browser.tableSection"));
    const AppServices& services = appState.services();
    // A bare state (a test's) has no settings of its own: read the stored ones.
    if (!services.settings)
        fallbackSettings_ = std::make_unique<Settings>();
    // A plain pointer to either the shared settings or the fallback owned by this object. It must
    // be set before the preview pane is built and before refreshPreview runs, as both use it.
    settings_ = services.settings ? services.settings.data() : fallbackSettings_.get();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // This layout and bottom_ start empty and hold the places above and below the table, so that
    // bars and panels added later land there.
    top_ = new QVBoxLayout();
    top_->setSpacing(0);
    column->addLayout(top_);
    column->addWidget(searchRow());
    table_ = new LibraryGamesTable(appState, vm_, this);
    // The stretch of 1 gives the spare height to the table.
    column->addWidget(table_, 1);
    bottom_ = new QVBoxLayout();
    bottom_->setSpacing(0);
    column->addLayout(bottom_);
    row->addLayout(column, 1);
    divider_ = new BrowserDivider(Qt::Vertical, this);
    row->addWidget(divider_);
    preview_ = new GamePreviewPane(*settings_,
                                   {.tooltips = services.tooltips,
                                    .analysisStatus = services.libraryAnalysisStatus,
                                    .batchQueue = services.batchQueue,
                                    .loader = {}},
                                   this);
    row->addWidget(preview_);

    NativeGameTable* native = table_->view()->table();
    // The preview is brought up to date before the signal goes on, so listeners find it matching
    // the selection. refreshPreview reads the selection from the table, not from `ids`.
    connect(native, &NativeGameTable::selectedIDsChanged, this, [this](const QSet<QString>& ids) {
        refreshPreview();
        emit selectedIDsChanged(ids);
    });
    connect(native, &NativeGameTable::gameDoubleClicked, this, [this](const DisplayableGame& game) {
        emit itemActivated(static_cast<const UnifiedGameItem&>(game));
    });
    connect(settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(GamePreviewPane::visibleKey))
            refreshPreview();
    });
    // Sets the first state: without a single selected game, the preview and divider start hidden.
    refreshPreview();
}

// Defined here because destroying the std::unique_ptr needs the complete Settings type, which the
// header only declares.
GamesTableSection::~GamesTableSection() = default;

QWidget* GamesTableSection::searchRow() {
    auto* band = new SearchBand(this);
    band->setObjectName(QStringLiteral("corvane.browser.searchRow"));
    auto* layout = new QHBoxLayout(band);
    layout->setContentsMargins(12, 8, 12, 8);
    auto* glass = new QLabel(band);
    glass->setPixmap(SymbolIcons::pixmap(QStringLiteral("magnifyingglass"), 14,
                                         Palette::textTertiary.resolve(this), devicePixelRatioF()));
    layout->addWidget(glass);
    search_ = new QLineEdit(band);
    search_->setObjectName(QStringLiteral("corvane.browser.search"));
    search_->setPlaceholderText(QStringLiteral("Rechercher (joueur, ouverture)…"));
    search_->setFrame(false);
    // Filled before textChanged is connected, so the starting text is not sent back to the view
    // model.
    search_->setText(vm_.searchText());
    layout->addWidget(search_, 1);
    clearSearch_ = new QToolButton(band);
    clearSearch_->setObjectName(QStringLiteral("corvane.browser.clearSearch"));
    clearSearch_->setAccessibleName(QStringLiteral("Effacer la recherche"));
    clearSearch_->setToolTip(QStringLiteral("Effacer la recherche"));
    clearSearch_->setAutoRaise(true);
    clearSearch_->setMinimumSize(24, 24);
    clearSearch_->setIcon(QIcon(SymbolIcons::pixmap(
        QStringLiteral("xmark.circle.fill"), 14, Palette::textTertiary.resolve(this), devicePixelRatioF())));
    clearSearch_->setVisible(!vm_.searchText().isEmpty());
    layout->addWidget(clearSearch_);
    connect(search_, &QLineEdit::textChanged, &vm_, [this](const QString& text) { vm_.setSearchText(text); });
    connect(&vm_, &AllGamesBrowserViewModel::searchTextChanged, this, [this] {
        // Typing comes back here with the same text. Setting it again would move the cursor to the
        // end, which would disturb an edit in the middle of a word, so only a differing text is
        // written.
        if (search_->text() != vm_.searchText())
            search_->setText(vm_.searchText());
        clearSearch_->setVisible(!vm_.searchText().isEmpty());
    });
    // Clears the model, not the field; the field and this button then follow through
    // searchTextChanged.
    connect(clearSearch_, &QToolButton::clicked, this, [this] { vm_.setSearchText(QString()); });
    return band;
}

void GamesTableSection::addTopBar(QWidget* bar) {
    // As the new parent, the section owns the bar and deletes it with its other children.
    bar->setParent(this);
    top_->addWidget(bar);
}

void GamesTableSection::addBottomPanel(QWidget* panel) {
    panel->setParent(this);
    bottom_->addWidget(panel);
}

// The table must have the new list first: refreshPreview looks the selected game up in the table's
// model, where it may have changed or gone.
void GamesTableSection::setItems(UnifiedGameList items, bool fromTop) {
    table_->setItems(std::move(items), fromTop);
    refreshPreview();
}

void GamesTableSection::setMenuProvider(std::function<QMenu*(const UnifiedGameItem&)> provider) {
    NativeGameTable::MenuProvider forward;
    // An empty provider stays an empty function, so the table can see there is none. A wrapper
    // around it would look valid and throw when called.
    if (provider)
        forward = [provider = std::move(provider)](const DisplayableGame& game) {
            return provider(static_cast<const UnifiedGameItem&>(game));
        };
    table_->view()->table()->setMenuProvider(std::move(forward));
}

void GamesTableSection::setPasteboardItem(
    std::function<std::unique_ptr<QMimeData>(const QList<const UnifiedGameItem*>&)> item) {
    GameTableModel::PasteboardItem forward;
    if (item)
        forward = [item = std::move(item)](const std::vector<DisplayableGamePtr>& games) {
            QList<const UnifiedGameItem*> items;
            // The raw pointers are borrowed from `games`, so the callback must not keep them after
            // it returns.
            for (const DisplayableGamePtr& game : games)
                items << static_cast<const UnifiedGameItem*>(game.get());
            return item(items);
        };
    table_->view()->table()->setPasteboardItem(std::move(forward));
}

void GamesTableSection::refreshPreview() {
    const QSet<QString>& selected = table_->view()->table()->selectedIDs();
    std::optional<UnifiedGameItem> item;
    // The setting counts as true when it has never been stored. No selection, or two games or
    // more, leaves `item` empty and hides the pane.
    if (selected.size() == 1 && settings_->boolean(QLatin1String(GamePreviewPane::visibleKey), true)) {
        const GameTableModel* model = table_->view()->table()->model();
        // A selected ID may have no row in the model; the null result then hides the preview as
        // well. A found game is copied into `item`.
        if (const DisplayableGame* game = model->itemAt(model->rowOf(*selected.begin())))
            item = static_cast<const UnifiedGameItem&>(*game);
    }
    divider_->setVisible(item.has_value());
    preview_->setVisible(item.has_value());
    // Comes last because it moves `item` away, and the two lines above still ask whether it holds
    // a game.
    preview_->setItem(std::move(item));
}

} // namespace corvane
