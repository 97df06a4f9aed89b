/*
 * Builds the settings page for fork stops, live engine lines, analysis on opening and the quiet or
 * fast analysis mode. The constructor creates the controls section by section, fills them through
 * refresh(), and only then connects them. A click writes one key to the shared Settings, and a
 * change signalled for one of the four keys leads back to refresh(), which reloads all four
 * controls.
 */
#include "app/settings/AnalysisSettingsTab.h"

#include "core/session/GameSession.h"
#include "core/settings/Settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

namespace corvane {

AnalysisSettingsTab::AnalysisSettingsTab(Settings& settings, QWidget* parent)
    : SettingsPage(parent), settings_(&settings) {
    setObjectName(QStringLiteral("corvane.settings.analysis"));

    SettingsSection* navigation = addSection(QStringLiteral("Navigation"));
    fork_ = new QCheckBox(QStringLiteral("S'arrêter aux bifurcations"));
    navigation->addRow(fork_);
    navigation->addCaption(QStringLiteral(
        "Désactivé (recommandé) : la flèche → suit toujours la ligne choisie sans s'arrêter ; Tab choisit "
        "la zone de lignes (suites, moteur, collection…), ↑/↓ y circulent — sur une suite, → la joue. "
        "Activé : → s'arrête aux positions offrant plusieurs suites et ouvre un menu (↑/↓ choisir, ↩ ou → "
        "jouer, Échap passer)."));

    SettingsSection* engine = addSection(QStringLiteral("Moteur"));
    lines_ = new SegmentedPicker({QStringLiteral("1 ligne"), QStringLiteral("3 lignes")});
    engine->addRow(labelledPicker(QStringLiteral("Lignes d'analyse en direct"), lines_));
    engine->addCaption(QStringLiteral(
        "Nombre de variantes proposées par le moteur pendant l'analyse en direct. 3 lignes donnent une "
        "meilleure visibilité — et alimentent la bascule ↗ du panneau MEILLEURES LIGNES (les trois flèches "
        "sur l'échiquier). Sur 1 ligne, cette bascule n'a qu'une flèche à montrer."));

    SettingsSection* analysis = addSection(QStringLiteral("Analyse"));
    autoOnOpen_ = new QCheckBox(QStringLiteral("Analyser automatiquement à l'ouverture"));
    analysis->addRow(autoOnOpen_);
    analysis->addCaption(QStringLiteral("Coché, une partie non analysée lance son analyse dès son ouverture. "
                                        "Décoché (défaut), l'analyse ne part que sur le bouton Analyser."));

    SettingsSection* cooling = addSection(QStringLiteral("Ventilation"));
    mode_ = new SegmentedPicker({QStringLiteral("Silencieux"), QStringLiteral("Performance")});
    cooling->addRow(labelledPicker(QStringLiteral("Mode d'analyse"), mode_));
    cooling->addCaption(QStringLiteral(
        "Silencieux (recommandé) : l'analyse des parties utilise 2 cœurs — environ deux fois plus lente, "
        "mais le ventilateur reste muet. Performance : 4 cœurs, plus rapide, peut faire souffler la machine "
        "pendant une file d'analyses. L'analyse en direct est toujours silencieuse."));

    // refresh() uses the four controls without a null check, so it has to come after the last of
    // them is created.
    refresh();
    // Written only on the user's gestures: a stored value no control shows stays as it is.
    connect(fork_, &QCheckBox::clicked, this,
            [this](bool on) { settings_->setValue(QLatin1String(forkPromptKey), on); });
    // QCheckBox::clicked is not emitted by setChecked(), so a refresh does not write the value
    // back and start a loop.
    connect(autoOnOpen_, &QCheckBox::clicked, this,
            [this](bool on) { settings_->setValue(QLatin1String(autoOnOpenKey), on); });
    // The setting holds the number of lines, not the segment index: index 0 stores 1 and index 1
    // stores 3.
    connect(lines_, &SegmentedPicker::picked, this, [this](int index) {
        settings_->setValue(QLatin1String(GameSession::liveLineCountKey), index == 0 ? 1 : 3);
    });
    // The key means "quiet", so the first segment, Silencieux, stores true and Performance stores
    // false.
    connect(mode_, &SegmentedPicker::picked, this,
            [this](int index) { settings_->setValue(QLatin1String(quietAnalysisKey), index == 0); });
    // A new control on this page needs its key in this test, or it will go stale when the key is
    // written elsewhere.
    connect(&settings, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(forkPromptKey) || key == QLatin1String(autoOnOpenKey) ||
            key == QLatin1String(quietAnalysisKey) || key == QLatin1String(GameSession::liveLineCountKey))
            refresh();
    });
}

void AnalysisSettingsTab::refresh() {
    // settings_ is a QPointer and turns null once the Settings object is destroyed; the controls
    // then keep their last state.
    if (!settings_)
        return;
    fork_->setChecked(settings_->boolean(QLatin1String(forkPromptKey), false));
    autoOnOpen_->setChecked(settings_->boolean(QLatin1String(autoOnOpenKey), false));
    // Any count other than 1 selects "3 lignes". The stored number is left untouched by this.
    lines_->setSelected(GameSession::liveLineCount(settings_) == 1 ? 0 : 1);
    // With no stored value the default is true, which gives index 0, Silencieux.
    mode_->setSelected(settings_->boolean(QLatin1String(quietAnalysisKey), true) ? 0 : 1);
}

} // namespace corvane
