/*
 * Builds the panel from which a training session is configured and started. The constructor picks
 * one of two layouts, a short one for exercises and a fuller one for a study or a folder. Control
 * handlers write to the controller and leave the widgets alone; signals from the controller, the
 * analysis store and the document then lead to a refresh, which reads the state back and updates
 * the widgets. Because data flows in this circle, the refresh blocks the check boxes' signals
 * while it sets them. Colours are registered while building and applied when a change event calls
 * for it.
 */
#include "app/training/TrainingSetupPanel.h"

#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/BusyIndicator.h"
#include "app/look/MenuToolButton.h"
#include "app/look/Palette.h"
#include "app/look/SegmentedPicker.h"
#include "app/look/Typography.h"
#include "app/training/TrainingScreenModel.h"
#include "core/model/GameDocument.h"
#include "core/session/TrainingController.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

using Model = TrainingScreenModel::Setup;

// Ties each segment of the picker to a scope by index: segment 1 is punishments. The labels, the
// pick handler and the button lookup all read this array, so reordering it keeps them in step.
constexpr TrainingScope scopeOrder[] = {TrainingScope::repertoire, TrainingScope::punishments,
                                        TrainingScope::everything};

// A wrapped text takes the height its lines need at the column's width,
// whatever room the panel has left.
void fitWrapped(QLabel* label) {
    // The width fixed here and the width measured below must be the same number, or the height
    // would belong to other line breaks. Call this again after each change of text, as the refresh
    // does.
    label->setFixedWidth(280);
    // A label never given a text measures no height (-1) until its first one.
    label->setMinimumHeight(std::max(0, label->heightForWidth(280)));
}

QLabel* text(const QString& value, const QFont& font, QWidget* parent, bool wraps = false) {
    auto* l = new QLabel(value, parent);
    // Plain text keeps Qt from reading markup into a string that happens to look like it.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    if (wraps) {
        // Font and word wrap are set before measuring, since both change the height the text
        // needs.
        l->setWordWrap(true);
        fitWrapped(l);
    }
    return l;
}

QFont title() {
    return Typography::sized(16, QFont::Medium);
}

QFont small() {
    return Typography::sized(11, QFont::Normal);
}

QPixmap disc(chess::Color color, const QWidget* scheme, qreal ratio) {
    // Sized in device pixels but painted in logical ones: at a ratio of 2 the pixmap is 20 by 20,
    // while the painter still works in a square of 10 by 10.
    QPixmap pixmap(QSize(10, 10) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap holds undefined pixels, so the corners around the disc have to be cleared.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color == chess::Color::white ? Qt::white : Qt::black);
    // White's disc fades into a light panel: there it takes the rim every white mark takes.
    if (color == chess::Color::white && colorSchemeOf(scheme) == ColorScheme::light) {
        painter.setPen(QPen(Palette::whiteMarkRim, 1));
        // The pen is centred on the outline. With a width of 1, an inset of 0.5 makes the rim run
        // from 0 to 10 and fit the pixmap without being cut.
        painter.drawEllipse(QRectF(0.5, 0.5, 9, 9));
        return pixmap;
    }
    QColor outline = Palette::textTertiary.resolve(scheme);
    outline.setAlphaF(0.6);
    painter.setPen(QPen(outline, 0.5));
    // The same sum for the thinner pen: an inset of 0.25 plus half of 0.5 reaches the edge
    // exactly.
    painter.drawEllipse(QRectF(0.25, 0.25, 9.5, 9.5));
    return pixmap;
}

} // namespace

TrainingSetupPanel::TrainingSetupPanel(TrainingController& controller, const StudiesStore* studies,
                                       AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), controller_(controller), studies_(studies), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.training.setup"));
    // Created before the layout is chosen, because both builders place this button in their
    // column.
    start_ = new QPushButton(QStringLiteral("Commencer"), this);
    start_->setObjectName(QStringLiteral("corvane.training.setup.start"));
    start_->setDefault(true);
    giveTooltip(tooltips_, start_, QStringLiteral("Démarrer (Entrée)"));
    connect(start_, &QPushButton::clicked, this, [this] { controller_.start(); });
    // The layout is chosen once. The refresh asks the controller again and, unless it is an
    // exercise, uses the scope widgets without a null check, so the kind of session must not
    // change during the panel's life.
    if (controller_.isExerciseSession())
        buildExercise();
    else
        buildLines();

    connect(&controller_, &TrainingController::chosenColorChanged, this, &TrainingSetupPanel::refresh);
    connect(&controller_, &TrainingController::optionsChanged, this, &TrainingSetupPanel::refresh);
    // The store can be absent, and then there is nothing to follow. The loop works because the
    // three signals have the same pointer type.
    if (StudyAnalysisStore* analyses = controller_.analyses()) {
        for (auto signal : {&StudyAnalysisStore::entriesChanged, &StudyAnalysisStore::runningKeyChanged,
                            &StudyAnalysisStore::phaseChanged})
            connect(analyses, signal, this, &TrainingSetupPanel::refresh);
    }
    // An edit of the study can make its analysis stale.
    connect(&controller_.document(), &GameDocument::structureVersionChanged, this,
            &TrainingSetupPanel::refresh);
    // Fills what the builders left empty, such as the scope explanation and the colour text, and
    // sets the initial visibility of the prompt.
    refresh();
}

// Has no options to keep up to date, so the refresh returns early for it. The stretches at both
// ends centre the content vertically.
void TrainingSetupPanel::buildExercise() {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);
    column->addStretch();
    auto* heading = text(QStringLiteral("Exercice"), title(), this);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    auto* explanation = text(
        QStringLiteral("Trouvez le meilleur coup à chaque position. Un coup faux est signalé — à vous de "
                       "chercher ; le bouton Indice peut aider, jusqu'à révéler. Les positions ratées vous "
                       "seront reproposées."),
        small(), this, true);
    column->addWidget(explanation, 0, Qt::AlignHCenter);
    column->addWidget(start_, 0, Qt::AlignHCenter);
    column->addStretch();
    colors_.add(heading, Palette::textTitle);
    colors_.add(explanation, Palette::textTertiary);
}

// Lays out, from top to bottom, a heading or colour row, the scope picker with its options, the
// analysis prompt and the start button. Texts that depend on state are created empty and filled by
// the refresh.
void TrainingSetupPanel::buildLines() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(16);
    column->addStretch();
    // Sources mean a folder, where each study brings its own colour. The colour row is therefore
    // built only in the other branch, and the refresh checks for it before use.
    if (controller_.sources()) {
        auto* heading = text(QStringLiteral("Réviser tout le dossier"), title(), this);
        column->addWidget(heading, 0, Qt::AlignHCenter);
        auto* explanation = text(
            QStringLiteral("Chaque étude est révisée de son propre côté (Blancs ou Noirs selon sa couleur). "
                           "L'app joue l'autre camp ; un coup faux est signalé et la ligne vous sera "
                           "reproposée à la fin."),
            small(), this, true);
        column->addWidget(explanation, 0, Qt::AlignHCenter);
        colors_.add(heading, Palette::textTitle);
        colors_.add(explanation, Palette::textTertiary);
    } else {
        colorRow_ = new QWidget(this);
        colorRow_->setObjectName(QStringLiteral("corvane.training.setup.colorRow"));
        auto* row = new QHBoxLayout(colorRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        colorDisc_ = new QLabel(colorRow_);
        colorDisc_->setObjectName(QStringLiteral("corvane.training.setup.colorDisc"));
        colorDisc_->setFixedSize(10, 10);
        colorLabel_ = text({}, Typography::sized(13, QFont::Medium), colorRow_);
        colorLabel_->setObjectName(QStringLiteral("corvane.training.setup.color"));
        colorMenu_ = new MenuToolButton(colorRow_);
        colorMenu_->setObjectName(QStringLiteral("corvane.training.setup.changeColor"));
        colorMenu_->setText(QStringLiteral("Changer"));
        colorMenu_->setFont(small());
        colorMenu_->setAutoRaise(true);
        colorMenu_->setPopupMode(QToolButton::InstantPopup);
        giveTooltip(
            tooltips_, colorMenu_,
            QStringLiteral("Cette couleur vient de l'étude — à ne changer que pour travailler l'autre "
                           "camp"));
        // The button is made the parent because setMenu does not take ownership; the menu is then
        // deleted along with the button.
        auto* menu = new QMenu(colorMenu_);
        // The action changes nothing on the panel itself. The label and the disc follow through
        // the controller's chosenColorChanged signal.
        menu->addAction(QStringLiteral("Blancs"), this,
                        [this] { controller_.setChosenColor(chess::Color::white); });
        menu->addAction(QStringLiteral("Noirs"), this,
                        [this] { controller_.setChosenColor(chess::Color::black); });
        colorMenu_->setMenu(menu);
        row->addWidget(colorDisc_);
        row->addWidget(colorLabel_);
        row->addWidget(colorMenu_);
        column->addWidget(colorRow_, 0, Qt::AlignHCenter);
        auto* explanation = text(
            QStringLiteral("L'app jouera l'autre côté. À chaque position où c'est votre trait, jouez le coup "
                           "attendu — un coup faux est signalé et la ligne vous sera reproposée à la fin."),
            small(), this, true);
        column->addWidget(explanation, 0, Qt::AlignHCenter);
        colors_.add(colorLabel_, Palette::textTitle);
        colors_.add(colorMenu_, Palette::accent);
        colors_.add(explanation, Palette::textTertiary);
    }

    auto* scope = new QVBoxLayout();
    scope->setSpacing(6);
    auto* question =
        text(QStringLiteral("Que voulez-vous travailler ?"), Typography::sized(12, QFont::Medium), this);
    scope->addWidget(question, 0, Qt::AlignHCenter);
    colors_.add(question, Palette::textPrimary);
    QStringList scopeLabels;
    // Adds the labels in the order of the array, so that the picked index can be used to look up
    // the scope directly.
    for (TrainingScope value : scopeOrder)
        scopeLabels << TrainingScreenModel::scopeLabel(value);
    scopes_ = new SegmentedPicker(scopeLabels, this, SegmentedPicker::Widths::even);
    scopes_->setObjectName(QStringLiteral("corvane.training.setup.scope"));
    scopes_->setFixedWidth(260);
    scopes_->setSegmentFont(Typography::sized(12, QFont::Normal));
    connect(scopes_, &SegmentedPicker::picked, this,
            [this](int index) { controller_.setScope(scopeOrder[index]); });
    scope->addWidget(scopes_, 0, Qt::AlignHCenter);
    // Empty at first, so its measured height may be -1 and is raised to 0. The real height comes
    // with the first refresh.
    explanation_ = text({}, small(), this, true);
    explanation_->setObjectName(QStringLiteral("corvane.training.setup.scopeExplanation"));
    scope->addWidget(explanation_, 0, Qt::AlignHCenter);
    colors_.add(explanation_, Palette::textTertiary);

    auto* options = new QWidget(this);
    options->setMinimumWidth(260);
    auto* optionColumn = new QVBoxLayout(options);
    optionColumn->setContentsMargins(0, 0, 0, 0);
    optionColumn->setSpacing(4);
    shuffle_ = new QCheckBox(QStringLiteral("Tirer l'ordre des lignes au sort"), options);
    shuffle_->setObjectName(QStringLiteral("corvane.training.setup.shuffle"));
    // A notch under the texts' size: the longer option fits the panel's width whole.
    shuffle_->setFont(Typography::sized(10, QFont::Normal));
    giveTooltip(tooltips_, shuffle_,
                QStringLiteral("Sinon les lignes reviennent toujours dans le même ordre, et on finit par "
                               "reconnaître la suite à sa place dans la file plutôt qu'à la position sur "
                               "l'échiquier"));
    // The toggled signal also fires when code changes the box, not just on a click. Any code that
    // mirrors the controller's state into it has to block signals first.
    connect(shuffle_, &QCheckBox::toggled, this, [this](bool on) { controller_.setShufflesLines(on); });
    unsound_ = new QCheckBox(QStringLiteral("Inclure les lignes que l'étude condamne"), options);
    unsound_->setObjectName(QStringLiteral("corvane.training.setup.unsound"));
    unsound_->setFont(Typography::sized(10, QFont::Normal));
    giveTooltip(tooltips_, unsound_,
                QStringLiteral("Par défaut, les lignes où votre camp joue un coup que l'étude montre pour le "
                               "condamner sont écartées du drill"));
    connect(unsound_, &QCheckBox::toggled, this,
            [this](bool on) { controller_.setIncludesUnsoundLines(on); });
    optionColumn->addWidget(shuffle_);
    optionColumn->addWidget(unsound_);
    scope->addWidget(options, 0, Qt::AlignHCenter);

    // Groups the warning with the two things that can stand under it. The refresh shows the
    // progress row, the button or neither, as the model's single action value rules out both at
    // once.
    prompt_ = new QWidget(this);
    prompt_->setObjectName(QStringLiteral("corvane.training.setup.prompt"));
    auto* promptColumn = new QVBoxLayout(prompt_);
    promptColumn->setContentsMargins(0, 0, 0, 0);
    promptColumn->setSpacing(6);
    auto* warning =
        text(QStringLiteral("Cette étude n'est pas analysée : le drill ne peut pas encore distinguer "
                            "une faute de votre camp d'une faute adverse."),
             small(), prompt_, true);
    promptColumn->addWidget(warning, 0, Qt::AlignHCenter);
    colors_.add(warning, Palette::warning);
    progressRow_ = new QWidget(prompt_);
    auto* progressLine = new QHBoxLayout(progressRow_);
    progressLine->setContentsMargins(0, 0, 0, 0);
    progressLine->setSpacing(6);
    progressLine->addWidget(new BusyIndicator(12, progressRow_));
    progress_ = text({}, small(), progressRow_);
    progress_->setObjectName(QStringLiteral("corvane.training.setup.progress"));
    progressLine->addWidget(progress_);
    colors_.add(progress_, Palette::textTertiary);
    promptColumn->addWidget(progressRow_, 0, Qt::AlignHCenter);
    analyse_ = new QPushButton(QStringLiteral("Analyser les branches"), prompt_);
    analyse_->setObjectName(QStringLiteral("corvane.training.setup.analyse"));
    analyse_->setFont(small());
    connect(analyse_, &QPushButton::clicked, this, [this] {
        // The controller takes the studies by reference, so a null pointer has to be stopped here.
        // The refresh also hides the button in that case.
        if (studies_)
            controller_.analyzeBranches(*studies_);
    });
    promptColumn->addWidget(analyse_, 0, Qt::AlignHCenter);
    scope->addWidget(prompt_, 0, Qt::AlignHCenter);

    column->addLayout(scope);
    column->addWidget(start_, 0, Qt::AlignHCenter);
    column->addStretch();
}

// Gives null when no picker was built, which the loop condition tests before it asks for the
// count. Callers must check the result.
QAbstractButton* TrainingSetupPanel::scopeButton(TrainingScope scope) const {
    for (int i = 0; scopes_ && i < scopes_->count(); ++i)
        if (scopeOrder[i] == scope)
            return scopes_->segment(i);
    return nullptr;
}

// Copies the controller's state into the widgets and can be run any number of times, whichever
// signal asked for it. An exercise leaves at once, since the widgets below belong to the other
// layout.
void TrainingSetupPanel::refresh() {
    const Model model = TrainingScreenModel::setupFor(controller_);
    if (model.kind == Model::Kind::exercise)
        return;
    if (colorRow_) {
        const chess::Color color = controller_.chosenColor();
        colorLabel_->setText(TrainingScreenModel::colorText(color));
        // Drawn anew each time, because the pixmap depends on the chosen colour, the colour scheme
        // and the screen's pixel ratio.
        colorDisc_->setPixmap(disc(color, this, devicePixelRatioF()));
    }
    // A segment that is already checked is left alone, so an unrelated refresh does not touch the
    // selection.
    if (QAbstractButton* current = scopeButton(controller_.scope()); current && !current->isChecked())
        current->setChecked(true);
    // Without a current analysis the segments are disabled but keep their checked state, so the
    // scope in force stays visible.
    for (QAbstractButton* segment : scopes_->group()->buttons())
        segment->setEnabled(model.analysisOptionsEnabled);
    explanation_->setText(TrainingScreenModel::scopeExplanation(controller_.scope()));
    // The explanations differ in length, so the minimum height is measured again for the new text.
    fitWrapped(explanation_);
    {
        // Without the blocker, setting the box would emit toggled and write the value straight
        // back to the controller. The braces end the blocking right after the change, so that
        // later clicks are heard.
        const QSignalBlocker block(shuffle_);
        shuffle_->setChecked(controller_.shufflesLines());
    }
    {
        const QSignalBlocker block(unsound_);
        unsound_->setChecked(controller_.includesUnsoundLines());
    }
    // Tied to a current analysis like the scope segments, while the shuffle box stays usable
    // without one.
    unsound_->setEnabled(model.analysisOptionsEnabled);
    prompt_->setVisible(model.showsPrompt);
    // The row and the button sit inside the prompt, so neither appears while the prompt is hidden,
    // whatever is set here.
    progressRow_->setVisible(model.promptAction == Model::PromptAction::progress);
    progress_->setText(model.progressText);
    // Needs both the model's consent and the studies that the click handler passes on.
    analyse_->setVisible(model.promptAction == Model::PromptAction::analyseButton && studies_);
}

void TrainingSetupPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The follower decides which events lead to the callback. Applying the registered colours is
    // not enough there: the disc is a pixmap with its colours painted in, so the refresh has to
    // draw it again.
    follower_.follow(event, [this] {
        colors_.apply(this);
        refresh();
    });
}

} // namespace corvane
