/*
 * Builds the appearance page and keeps it in step with the stored display preferences. The
 * constructor lays out pickers, check boxes, theme tiles, piece tiles and a combined preview,
 * calls refresh(), then connects the pickers and check boxes to their keys. A gesture writes a key
 * and does not touch the other widgets itself; the Settings::changed signal brings the new value
 * to refresh(), which updates the controls, the marks on the tiles and the preview together.
 * Stored texts decide which tile is marked, while the parsed theme and style decide what is drawn.
 */
#include "app/settings/AppearanceSettingsTab.h"

#include "app/board/BoardOverlayAssembly.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "core/model/NotationStyle.h"
#include "core/session/GameKeyCommands.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>

namespace corvane {

namespace {

// The order must match the segments of the scheme picker, since the position in this list is the
// segment index in both directions: "light" is 1 when read and 1 when written.
const QStringList schemeValues{QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")};
// Same pairing as above, with the segments of the notation picker.
const QStringList notationValues{QStringLiteral("french"), QStringLiteral("english")};

// Tiles in rows of `columns`, centred.
QWidget* grid(const std::vector<QWidget*>& tiles, int columns, int spacing) {
    // The holder starts without a parent, so the caller has to place it in a row or a scroll area.
    // Adding the tiles to its layout makes them children of the holder.
    auto* holder = new QWidget;
    auto* layout = new QGridLayout(holder);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setHorizontalSpacing(spacing);
    layout->setVerticalSpacing(spacing);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Fills row by row: with 5 columns, tile 7 lands in row 1, column 2. columns must not be zero.
    for (int i = 0; i < int(tiles.size()); ++i)
        layout->addWidget(tiles[i], i / columns, i % columns);
    return holder;
}

// The stored texts, with the defaults of an absent key; marks compare them exactly.
QString storedTheme(const Settings& settings) {
    return settings.string(QLatin1String(BoardThemeInfo::settingsKey), QStringLiteral("brown"));
}

// Returns the raw text rather than a PieceStyle, so that an unknown stored name can be told apart
// from the fallback set.
QString storedPieceStyle(const Settings& settings) {
    return settings.string(QLatin1String(PieceStyleInfo::settingsKey), QStringLiteral("miravel"));
}

// The theme to draw with, as opposed to the text from storedTheme() that decides which tile is
// marked.
BoardTheme currentTheme(const Settings& settings) {
    return BoardThemeInfo::stored(settings);
}

} // namespace

// An invalid QVariant means that the key is absent, which is not the same as an unknown text. The
// match is exact and case-sensitive: "light" gives 1, "Light" gives -1.
int AppearanceSettingsTab::schemeIndex(const QVariant& stored) {
    return stored.isValid() ? int(schemeValues.indexOf(stored.toString())) : 2;
}

// An absent key gives 0, French; "english" gives 1; any other text gives -1, which matches no
// segment.
int AppearanceSettingsTab::notationIndex(const QVariant& stored) {
    return stored.isValid() ? int(notationValues.indexOf(stored.toString())) : 0;
}

// The order matters here: all widgets first, then refresh(), then the connections of the pickers
// and check boxes. The background executor is only handed on to the piece tiles.
AppearanceSettingsTab::AppearanceSettingsTab(Settings& settings, SerialExecutor* background, QWidget* parent)
    : SettingsPage(parent), settings_(&settings) {
    setObjectName(QStringLiteral("corvane.settings.appearance"));

    SettingsSection* mode = addSection(QStringLiteral("Mode"));
    scheme_ =
        new SegmentedPicker({QStringLiteral("Système"), QStringLiteral("Clair"), QStringLiteral("Sombre")});
    mode->addRow(labelledPicker(QStringLiteral("Apparence"), scheme_));

    SettingsSection* windows = addSection(QStringLiteral("Fenêtres de partie"));
    inspector_ = new QCheckBox(QStringLiteral("Ouvrir les parties avec le panneau d'analyse"));
    windows->addRow(inspector_);
    windows->addCaption(QStringLiteral(
        "Coché, chaque partie s'ouvre avec la liste des coups et la colonne du moteur à droite de "
        "l'échiquier. Décoché, elle s'ouvre sur l'échiquier seul."));
    windows->addCaption(
        QStringLiteral("Dans tous les cas, le bouton de la barre d'outils montre ou masque le "
                       "panneau de la fenêtre où l'on se trouve, sans toucher aux autres."));

    SettingsSection* tips = addSection(QStringLiteral("Info-bulles"));
    tooltips_ = new QCheckBox(QStringLiteral("Afficher les info-bulles au survol"));
    tips->addRow(tooltips_);
    tips->addCaption(QStringLiteral("Désactiver pour une interface plus calme une fois l'app maîtrisée."));

    SettingsSection* ghost = addSection(QStringLiteral("Aperçu"));
    ghost_ = new QCheckBox(QStringLiteral("Afficher l'Aperçu sur l'échiquier"));
    ghost->addRow(ghost_);
    arrowPlaysLine_ = new QCheckBox(QStringLiteral("→ joue le coup de la ligne suivie (en bout de partie)"));
    ghost->addRow(arrowPlaysLine_);
    auto* plain = new QLabel(QStringLiteral(
        "Décoché, l'Aperçu ne pose plus ses pièces semi-transparentes sur l'échiquier. Le choix des sources, "
        "les flèches et la navigation dans les lignes (Tab, Maj+→) restent identiques."));
    // Fixing the format stops QLabel from guessing whether the text is rich text.
    plain->setTextFormat(Qt::PlainText);
    plain->setWordWrap(true);
    ghost->addRow(plain);
    ghost->addCaption(QStringLiteral(
        "Les flèches, elles, se règlent au plus près : chaque panneau de lignes porte une bascule ↗ (toutes "
        "les flèches / la sélection seule), et la lampe Indices (I) reste l'interrupteur maître."));

    SettingsSection* notation = addSection(QStringLiteral("Notation"));
    notation_ = new SegmentedPicker(
        {QStringLiteral("Française (R/D/T/F/C)"), QStringLiteral("Anglaise (K/Q/R/B/N)")});
    notation->addRow(labelledPicker(QStringLiteral("Notation des coups"), notation_));
    notation->addCaption(
        QStringLiteral("Français : R(oi)/D(ame)/T(our)/F(ou)/C(avalier). Anglais : K/Q/R/B/N."));

    // Read once before the tiles are made, so that they are built with the right mark and square
    // colour.
    const BoardTheme theme = currentTheme(settings);
    const QString themeRaw = storedTheme(settings);
    const QString pieceRaw = storedPieceStyle(settings);

    SettingsSection* board = addSection(QStringLiteral("Échiquier"));
    std::vector<QWidget*> themeWidgets;
    for (BoardTheme t : BoardThemeInfo::allCases) {
        // The last argument is the number of squares per side, used when the theme has no texture:
        // a 4 by 4 pattern.
        auto* tile = new BoardThemeTile(t, themeRaw == BoardThemeInfo::rawValue(t), 4);
        // The theme is captured by value because the loop variable is gone by the time of a tap.
        // The tile does not mark itself; the mark moves when refresh() runs.
        connect(tile, &BoardThemeTile::tapped, this, [this, t] {
            settings_->setValue(QLatin1String(BoardThemeInfo::settingsKey), BoardThemeInfo::rawValue(t));
        });
        themeTiles_.push_back(tile);
        themeWidgets.push_back(tile);
    }
    board->addRow(grid(themeWidgets, 5, 12));

    SettingsSection* pieces = addSection(QStringLiteral("Pièces"));
    std::vector<QWidget*> pieceWidgets;
    for (PieceStyle style : PieceStyleInfo::availableStyles()) {
        // The tile's background is the light square of the current theme; refresh() replaces it
        // when the theme changes.
        auto* tile = new PieceStyleTile(style, BoardThemeInfo::lightSquareColor(theme),
                                        pieceRaw == PieceStyleInfo::rawValue(style), background);
        // The image caches are keyed by set: nothing to empty for the boards to change.
        connect(tile, &PieceStyleTile::tapped, this, [this, style] {
            settings_->setValue(QLatin1String(PieceStyleInfo::settingsKey), PieceStyleInfo::rawValue(style));
        });
        // Two lists of the same tiles: pieceTiles_ keeps the concrete type for refresh(),
        // pieceWidgets feeds the layout helper.
        pieceTiles_.push_back(tile);
        pieceWidgets.push_back(tile);
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("corvane.settings.pieces"));
    scroll->setFrameShape(QFrame::NoFrame);
    // A fixed height keeps the page from growing with the number of piece sets; further rows are
    // reached by scrolling.
    scroll->setFixedHeight(264);
    // Lets the grid holder take the width of the viewport, without which its centred alignment
    // would have no spare room to work with.
    scroll->setWidgetResizable(true);
    // A permanent vertical bar keeps the viewport width the same whatever the number of rows.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the grid holder, and with it the tiles.
    scroll->setWidget(grid(pieceWidgets, 5, 10));
    pieces->addRow(scroll);
    pieces->addCaption(QStringLiteral(
        "Jeux de pièces du projet Lichess. Auteurs et licences : À propos de Corvane → Crédits."));

    SettingsSection* preview = addSection(QStringLiteral("Aperçu combiné"));
    using chess::Color;
    using chess::PieceKind;
    // Four pieces a row fill the two rows of four cells that the preview draws; at 34 a cell it
    // measures 136 by 68.
    preview_ = new CombinedPreview(theme, PieceStyleInfo::stored(settings), 34,
                                   {{PieceKind::rook, Color::white},
                                    {PieceKind::queen, Color::white},
                                    {PieceKind::knight, Color::white},
                                    {PieceKind::bishop, Color::white}},
                                   {{PieceKind::pawn, Color::black},
                                    {PieceKind::pawn, Color::black},
                                    {PieceKind::pawn, Color::black},
                                    {PieceKind::pawn, Color::black}});
    auto* previewRow = new QWidget;
    auto* previewLayout = new QHBoxLayout(previewRow);
    previewLayout->setContentsMargins(0, 4, 0, 4);
    // The stretches on both sides centre the preview, whose size is fixed.
    previewLayout->addStretch();
    previewLayout->addWidget(preview_);
    previewLayout->addStretch();
    preview->addRow(previewRow);

    // refresh() uses the pickers, toggles, tiles and preview, so it must stay below the creation
    // of all of them.
    refresh();
    // Written only on the user's gestures: a stored value no control shows stays as it is.
    connect(scheme_, &SegmentedPicker::picked, this, [this](int index) {
        settings_->setValue(QLatin1String(Appearance::settingKey), schemeValues.value(index));
    });
    connect(notation_, &SegmentedPicker::picked, this, [this](int index) {
        settings_->setValue(QLatin1String(NotationStyle::settingsKey), notationValues.value(index));
    });
    // The inner lambda keeps the key pointer, not a copy of the text, so a key passed here must
    // outlive the tab, as a static constant does. It listens to clicked, which setChecked() does
    // not emit, so refresh() causes no write.
    const auto bindToggle = [this](QCheckBox* toggle, const char* key) {
        connect(toggle, &QCheckBox::clicked, this,
                [this, key](bool on) { settings_->setValue(QLatin1String(key), on); });
    };
    bindToggle(inspector_, inspectorKey);
    bindToggle(tooltips_, AppTooltip::enabledKey);
    bindToggle(ghost_, BoardOverlayInputs::projectOnBoardKey);
    bindToggle(arrowPlaysLine_, GameKeyCommands::arrowPlaysLineKey);
    connect(&settings, &Settings::changed, this, [this](const QString& key) {
        // Built once, at the first change signalled. A new control needs its key added here as
        // well as in refresh(), or outside writes will not reach it.
        static const QStringList followed{QLatin1String(Appearance::settingKey),
                                          QLatin1String(NotationStyle::settingsKey),
                                          QLatin1String(BoardThemeInfo::settingsKey),
                                          QLatin1String(PieceStyleInfo::settingsKey),
                                          QLatin1String(inspectorKey),
                                          QLatin1String(AppTooltip::enabledKey),
                                          QLatin1String(BoardOverlayInputs::projectOnBoardKey),
                                          QLatin1String(GameKeyCommands::arrowPlaysLineKey)};
        if (followed.contains(key))
            refresh();
    });
}

void AppearanceSettingsTab::refresh() {
    // The QPointer is null once the Settings object has been destroyed; the widgets then stay as
    // they were.
    if (!settings_)
        return;
    const Settings& settings = *settings_;
    scheme_->setSelected(schemeIndex(settings.value(QLatin1String(Appearance::settingKey))));
    notation_->setSelected(notationIndex(settings.value(QLatin1String(NotationStyle::settingsKey))));
    // These defaults apply when a key is absent: the panel, the tooltips and the ghost preview
    // start on, while playing the followed line with the arrow starts off.
    inspector_->setChecked(settings.boolean(QLatin1String(inspectorKey), true));
    tooltips_->setChecked(settings.boolean(QLatin1String(AppTooltip::enabledKey), true));
    ghost_->setChecked(settings.boolean(QLatin1String(BoardOverlayInputs::projectOnBoardKey), true));
    arrowPlaysLine_->setChecked(settings.boolean(QLatin1String(GameKeyCommands::arrowPlaysLineKey), false));

    // An unknown value marks nothing; the colours and pieces fall back to brown and miravel.
    const QString themeRaw = storedTheme(settings);
    const QString pieceRaw = storedPieceStyle(settings);
    const BoardTheme theme = currentTheme(settings);
    for (BoardThemeTile* tile : themeTiles_)
        tile->setSelected(themeRaw == BoardThemeInfo::rawValue(tile->theme()));
    for (PieceStyleTile* tile : pieceTiles_) {
        // Both setters return early when nothing changed, so flipping a check box does not repaint
        // the tiles.
        tile->setSelected(pieceRaw == PieceStyleInfo::rawValue(tile->style()));
        tile->setSquareColor(BoardThemeInfo::lightSquareColor(theme));
    }
    // These two setters ask for a repaint on each call, but Qt merges the requests into one paint.
    preview_->setTheme(theme);
    preview_->setPieceStyle(PieceStyleInfo::stored(settings));
}

} // namespace corvane
