/*
 * Carries a study import through its phases: input, loading, preview, importing, done. A failed
 * download or a step back returns to input, while a preview given at construction leads straight
 * to the choice of chapters. Downloading and writing are functions passed in, so what stays here
 * is the state: the typed text, the preview, the ticked chapters and the chosen colours. Listeners
 * are told through changed() and read the state back, which is why fields are set before the
 * signal goes out.
 */
#include "app/studies/StudyImportModel.h"

#include "core/util/CountText.h"

namespace corvane {

StudyImportModel::StudyImportModel(std::optional<LichessStudyImporter::Preview> initialPreview,
                                   LichessStudyImporter::Fetcher fetch, Import import, QObject* parent)
    : QObject(parent), initialPreview_(std::move(initialPreview)), fetch_(std::move(fetch)),
      import_(std::move(import)) {}

QString StudyImportModel::title() const {
    return fileMode() ? QStringLiteral("Importer des études (PGN)")
                      : QStringLiteral("Importer une étude Lichess");
}

// Emits even when the phase stays the same. Set the fields that belong to the new phase before
// calling this.
void StudyImportModel::setPhase(Phase phase) {
    phase_ = phase;
    emit changed();
}

void StudyImportModel::setInput(const QString& text) {
    // Entering the same text again leaves a shown error in place and emits nothing.
    if (text == input_)
        return;
    input_ = text;
    errorMessage_.reset();
    emit changed();
}

bool StudyImportModel::paste(const std::optional<QString>& text) {
    if (!text)
        return false;
    setInput(text->trimmed());
    emit focusRequested();
    return true;
}

std::optional<QString> StudyImportModel::detectedID() const {
    return LichessStudyImporter::parseStudyID(input_);
}

QString StudyImportModel::statusText() const {
    if (errorMessage_)
        return *errorMessage_;
    if (const std::optional<QString> id = detectedID())
        return QStringLiteral("Étude Lichess détectée (ID ") + *id + u')';
    return {};
}

QString StudyImportModel::invalidInputMessage() {
    return QStringLiteral("URL ou ID invalide. Format : 8 caractères alphanumériques.");
}

void StudyImportModel::adoptInitialPreview() {
    // The phase and preview tests make a second call harmless: it neither replaces a loaded study
    // nor leaves a later phase.
    if (initialPreview_ && phase_ == Phase::input && !preview_) {
        preview_ = initialPreview_;
        setPhase(Phase::preview);
    }
    if (phase_ == Phase::input)
        emit focusRequested();
}

void StudyImportModel::loadStudy() {
    // Also keeps a second Return from starting another download while one is running.
    if (phase_ != Phase::input)
        return;
    errorMessage_.reset();
    const std::optional<QString> id = detectedID();
    if (!id || !fetch_) {
        errorMessage_ = invalidInputMessage();
        emit changed();
        return;
    }
    // Set before the fetch, so that a fetcher answering within the call still has the last word on
    // the phase.
    setPhase(Phase::loading);
    fetch_(*id, [this, alive = std::weak_ptr<int>(alive_)](
                    std::optional<LichessStudyImporter::Preview> preview, QString error) {
        // alive_ is a member and expires with the model, so this test must come before anything
        // touches `this`. It holds as long as the answer arrives on the model's own thread.
        if (alive.expired())
            return;
        if (preview) {
            preview_ = std::move(preview);
            setPhase(Phase::preview);
        } else {
            // The typed address is kept, so the user can correct it or try again.
            errorMessage_ = error;
            setPhase(Phase::input);
        }
    });
}

void StudyImportModel::initializeSelection() {
    if (hasInitializedSelection_ || !preview_)
        return;
    selected_.clear();
    for (const LichessStudyImporter::Chapter& chapter : preview_->chapters)
        selected_.insert(chapter.id);
    // Set before the signal: the sheet's refresh calls this method again from changed(), and
    // without the flag the two would recurse.
    hasInitializedSelection_ = true;
    emit changed();
}

void StudyImportModel::setSelected(const QUuid& chapterID, bool selected) {
    // Deselecting removes the id right here and learns whether it was there; selecting only tests,
    // and inserts below.
    const bool changedNow = selected ? !selected_.contains(chapterID) : selected_.remove(chapterID);
    if (!changedNow)
        return;
    if (selected)
        selected_.insert(chapterID);
    emit changed();
}

void StudyImportModel::toggleSelectAll() {
    if (!preview_)
        return;
    // Comparing sizes is enough while selected_ holds only ids of this preview's chapters. With 3
    // of 5 ticked, the first call ticks all 5 and the next clears them.
    if (selected_.size() == preview_->chapters.size()) {
        selected_.clear();
    } else {
        for (const LichessStudyImporter::Chapter& chapter : preview_->chapters)
            selected_.insert(chapter.id);
    }
    emit changed();
}

QString StudyImportModel::selectAllTitle() const {
    const bool all = preview_ && selected_.size() == preview_->chapters.size();
    return all ? QStringLiteral("Tout désélectionner") : QStringLiteral("Tout sélectionner");
}

bool StudyImportModel::showsFolderNotice() const {
    return preview_ && preview_->chapters.size() >= 2;
}

QString StudyImportModel::folderNotice() const {
    return QStringLiteral("Un dossier « ") + (preview_ ? preview_->studyName : QString()) +
           QStringLiteral(" » sera créé pour les chapitres sélectionnés.");
}

QString StudyImportModel::chapterCountText() const {
    const qsizetype count = preview_ ? preview_->chapters.size() : 0;
    return countText(count, u"chapitre", u"chapitres");
}

QString StudyImportModel::detectedColorText(const std::optional<chess::Color>& color) {
    if (!color)
        return QStringLiteral("Couleur détectée : indéterminée");
    return QStringLiteral("Couleur détectée : ") +
           (*color == chess::Color::white ? QStringLiteral("Blancs") : QStringLiteral("Noirs"));
}

std::optional<chess::Color>
StudyImportModel::effectiveColor(const LichessStudyImporter::Chapter& chapter) const {
    // Looks for the entry itself, because a stored empty value counts as a choice. With black
    // detected and "Auto" picked, the result is no side, not black.
    const auto it = colorOverrides_.constFind(chapter.id);
    return it != colorOverrides_.cend() ? *it : chapter.detectedColor;
}

void StudyImportModel::setColor(const QUuid& chapterID, std::optional<chess::Color> color) {
    colorOverrides_.insert(chapterID, color);
    emit changed();
}

QString StudyImportModel::importTitle() const {
    const qsizetype count = selected_.size();
    if (count == 0)
        return QStringLiteral("Importer");
    if (count == 1)
        return QStringLiteral("Importer 1 chapitre");
    return QStringLiteral("Importer ") + groupedNumber(count) + QStringLiteral(" chapitres");
}

std::optional<LichessStudyImporter::Preview> StudyImportModel::previewForImport() const {
    if (!preview_)
        return std::nullopt;
    LichessStudyImporter::Preview taken;
    // The preview gets a new id but its chapters keep theirs, so the colour choices still match
    // them.
    taken.id = QUuid::createUuid();
    taken.studyName = preview_->studyName;
    for (const LichessStudyImporter::Chapter& chapter : preview_->chapters)
        if (selected_.contains(chapter.id))
            taken.chapters.append(chapter);
    if (taken.chapters.isEmpty())
        return std::nullopt;
    return taken;
}

void StudyImportModel::goBackToInput() {
    preview_.reset();
    colorOverrides_.clear();
    selected_.clear();
    // Without this reset the next study loaded would open with no chapter ticked.
    hasInitializedSelection_ = false;
    setPhase(Phase::input);
    emit focusRequested();
}

void StudyImportModel::startImport() {
    const std::optional<LichessStudyImporter::Preview> taken = previewForImport();
    if (!taken || !import_)
        return;
    errorMessage_.reset();
    setPhase(Phase::importing);
    // The import holds the UI thread while it writes: the step above is drawn first.
    QMetaObject::invokeMethod(
        this,
        [this, taken = *taken] {
            // The queued call carries its own copy of the chosen chapters and is dropped if the
            // model is destroyed first. The count is stored before the phase changes, since the
            // done page reads it on that signal.
            importedCount_ = import_(taken, colorOverrides_);
            setPhase(Phase::done);
        },
        Qt::QueuedConnection);
}

QString StudyImportModel::doneText(int count) {
    return countText(count, u"étude importée", u"études importées");
}

QString StudyImportModel::doneHint(int count) {
    if (count < 1)
        return {};
    return count == 1 ? QStringLiteral("Vous pouvez la retrouver dans Mes études.")
                      : QStringLiteral("Vous pouvez les retrouver dans Mes études.");
}

std::vector<StudyImportModel::Button> StudyImportModel::footerButtons() const {
    const QString cancel = QStringLiteral("Annuler");
    switch (phase_) {
    case Phase::input: {
        // Blanks are removed only to decide whether the button is enabled; input_ is untouched.
        QString typed = input_;
        typed.remove(u' ').remove(u'\t');
        return {{cancel, Action::close, true, false, true},
                {QStringLiteral("Charger l'étude"), Action::load, !typed.isEmpty(), true, false}};
    }
    case Phase::loading:
    case Phase::importing:
        return {{cancel, Action::close, true, false, false}};
    case Phase::preview: {
        const Button secondary = fileMode()
                                     ? Button{cancel, Action::close, true, false, true}
                                     : Button{QStringLiteral("Retour"), Action::back, true, false, false};
        return {secondary, {importTitle(), Action::import, selected_.size() > 0, true, false}};
    }
    case Phase::done:
        // Nothing is left to lose once done: Escape closes as Return does.
        return {{QStringLiteral("Fermer"), Action::close, true, true, true}};
    }
    return {};
}

} // namespace corvane
