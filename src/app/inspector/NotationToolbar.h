/*
 * Declares a toolbar widget whose raw setting strings are turned into an icon, a tooltip and the
 * following mode by static functions, so these mappings can be used without an instance. The
 * cycling and toggling methods are public, which lets other code trigger the same changes as the
 * buttons.
 */
#pragma once

#include "app/look/PaletteFollower.h"
#include "app/widgets/TintedToolButton.h"
#include "app/widgets/ToolbarMenuItem.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace corvane {

class AppTooltips;
class GameSession;
class Settings;

// The four controls at the end of the moves header: the move-text size, how
// much of the variations and comments the list shows, and the analysis
// column. They only write the settings and the session's column flag.
class NotationToolbar : public QWidget {
    Q_OBJECT
  public:
    struct TextScalePreset {
        const char* label;
        double scale;
    };
    // The last label holds a non-ASCII letter, so it has to be decoded as UTF-8 when it becomes a
    // QString; a Latin-1 view would garble it.
    static constexpr TextScalePreset textScalePresets[] = {
        {"Normal", 1.0}, {"Grand", 1.15}, {"Très grand", 1.3}};

    NotationToolbar(GameSession& session, Settings& settings, AppTooltips* tooltips,
                    QWidget* parent = nullptr);

    // These accessors dereference without a check, and the pointers have no default value, so the
    // constructor must set every one of them.
    TintedToolButton& textSizeButton() const { return *textSize_; }
    TintedToolButton& variationButton() const { return *variation_; }
    TintedToolButton& commentButton() const { return *comment_; }
    TintedToolButton& analysisButton() const { return *analysis_; }
    QLabel& principalBadge() const { return *principalBadge_; }
    ToolbarMenuItems textSizeMenuItems() const;

    static QString variationIcon(const QString& raw);
    static QString variationTooltip(const QString& raw);
    static QString nextVariationMode(const QString& raw);
    static QString commentIcon(const QString& raw);
    static QString commentTooltip(const QString& raw);
    static QString nextCommentMode(const QString& raw);

    void cycleVariationMode();
    void cycleCommentMode();
    void toggleAnalysisColumn();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void refresh();
    double storedScale() const;
    QString storedVariationMode() const;
    QString storedCommentMode() const;

    // Turns null once the session is destroyed, so test it before use. The settings below are a
    // plain reference and must outlive the toolbar.
    QPointer<GameSession> session_;
    Settings& settings_;
    QPointer<AppTooltips> tooltips_;
    TintedToolButton* textSize_;
    TintedToolButton* variation_;
    QLabel* principalBadge_;
    TintedToolButton* comment_;
    TintedToolButton* analysis_;
    PaletteFollower palette_;
};

} // namespace corvane
