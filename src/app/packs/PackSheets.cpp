#include "app/packs/PackSheets.h"

#include "app/widgets/PlaceholderView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The placeholder page with its buttons in a row at the foot, trailing.
QHBoxLayout* footerOf(PlaceholderView* page) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(20, 0, 20, 20);
    row->addStretch();
    static_cast<QVBoxLayout*>(page->layout())->addLayout(row);
    return row;
}

PlaceholderView* fill(QWidget* sheet, const QString& title, const QString& line) {
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new PlaceholderView(title, line, sheet);
    layout->addWidget(page);
    return page;
}

} // namespace

PackComposerSheet::PackComposerSheet(std::vector<StudyEntry> studies, std::vector<StudyEntry> exercises,
                                     QList<LibraryGame> games, QHash<QUuid, QString> folderNames,
                                     QHash<QUuid, PackComposerStudyMeta> studyMeta,
                                     std::optional<QHash<QUuid, QString>> tagTable, ComposeAction onCompose,
                                     std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), onCompose_(std::move(onCompose)), onCancel_(std::move(onCancel)) {
    Q_UNUSED(studies);
    Q_UNUSED(exercises);
    Q_UNUSED(games);
    Q_UNUSED(folderNames);
    Q_UNUSED(studyMeta);
    Q_UNUSED(tagTable);
    setObjectName(QStringLiteral("corvane.packComposer.sheet"));
    PlaceholderView* page =
        fill(this, QStringLiteral("Composer un paquet"),
             QStringLiteral("Choisissez les études, exercices et parties à partager dans un paquet."));
    cancel_ = new QPushButton(QStringLiteral("Annuler"), page);
    cancel_->setObjectName(QStringLiteral("corvane.packComposer.cancel"));
    footerOf(page)->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (onCancel_)
            onCancel_();
    });
}

PackExportSheetModifier::PackExportSheetModifier(AppState& appState, QWidget* host) : QObject(host) {
    Q_UNUSED(appState);
}

} // namespace corvane
