#pragma once

#include "app/settings/AppearanceTiles.h"
#include "app/settings/SettingsForm.h"
#include "core/settings/Settings.h"

#include <QPointer>

#include <vector>

class QCheckBox;

namespace corvane {

class SerialExecutor;

// The display preferences: colour scheme, game windows, tooltips, the ghost
// preview, notation, board theme and piece set, with a preview of the last
// two. Every control writes its key at once; the tab follows the keys, also
// when another part of the application writes them.
class AppearanceSettingsTab : public SettingsPage {
    Q_OBJECT
  public:
    static constexpr const char* inspectorKey = "fenetrePartie.panneauParDefaut";

    // Piece thumbnails are read on `background`; at once without it.
    AppearanceSettingsTab(Settings& settings, SerialExecutor* background, QWidget* parent = nullptr);

    // "Système", "Clair", "Sombre"; none for another stored value.
    SegmentedPicker* schemePicker() const { return scheme_; }
    // "Française (R/D/T/F/C)", "Anglaise (K/Q/R/B/N)".
    SegmentedPicker* notationPicker() const { return notation_; }
    QCheckBox* inspectorToggle() const { return inspector_; }
    QCheckBox* tooltipsToggle() const { return tooltips_; }
    QCheckBox* ghostToggle() const { return ghost_; }
    QCheckBox* arrowPlaysLineToggle() const { return arrowPlaysLine_; }
    const std::vector<BoardThemeTile*>& themeTiles() const { return themeTiles_; }
    const std::vector<PieceStyleTile*>& pieceTiles() const { return pieceTiles_; }
    CombinedPreview* preview() const { return preview_; }

    // The segment of a stored scheme: "dark" when none is stored, -1 for an unknown value.
    static int schemeIndex(const QVariant& stored);
    static int notationIndex(const QVariant& stored);

  private:
    void refresh();

    QPointer<Settings> settings_;
    SegmentedPicker* scheme_ = nullptr;
    SegmentedPicker* notation_ = nullptr;
    QCheckBox* inspector_ = nullptr;
    QCheckBox* tooltips_ = nullptr;
    QCheckBox* ghost_ = nullptr;
    QCheckBox* arrowPlaysLine_ = nullptr;
    std::vector<BoardThemeTile*> themeTiles_;
    std::vector<PieceStyleTile*> pieceTiles_;
    CombinedPreview* preview_ = nullptr;
};

} // namespace corvane
