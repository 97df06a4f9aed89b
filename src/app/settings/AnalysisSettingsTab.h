#pragma once

#include "app/settings/SettingsForm.h"
#include "core/settings/Settings.h"

#include <QPointer>

class QCheckBox;

namespace corvane {

// Fork stops, live lines, analysis on opening and the engine threads of
// whole-game analysis. Each control writes its key at once and follows
// writes made elsewhere.
class AnalysisSettingsTab : public SettingsPage {
    Q_OBJECT
  public:
    static constexpr const char* forkPromptKey = "ui.forkPromptEnabled";
    static constexpr const char* autoOnOpenKey = "analysis.autoOnOpen";
    static constexpr const char* quietAnalysisKey = "engineQuietAnalysis";

    explicit AnalysisSettingsTab(Settings& settings, QWidget* parent = nullptr);

    QCheckBox* forkToggle() const { return fork_; }
    QCheckBox* autoAnalyzeToggle() const { return autoOnOpen_; }
    // "1 ligne", "3 lignes".
    SegmentedPicker* lineCountPicker() const { return lines_; }
    // "Silencieux", "Performance".
    SegmentedPicker* modePicker() const { return mode_; }

  private:
    void refresh();

    QPointer<Settings> settings_;
    QCheckBox* fork_ = nullptr;
    QCheckBox* autoOnOpen_ = nullptr;
    SegmentedPicker* lines_ = nullptr;
    SegmentedPicker* mode_ = nullptr;
};

} // namespace corvane
