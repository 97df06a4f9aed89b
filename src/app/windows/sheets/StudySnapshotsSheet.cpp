/*
 * Lists the snapshots of one study and lets the user create, restore or delete them through
 * StudySnapshotStore. Data runs one way: reload reads the store into snapshots_, and rebuildList
 * makes a new row for each entry. Creating acts at once, while restoring and deleting first store
 * the chosen snapshot in a pending field and open an alert, whose finished handler does the work.
 * Store failures of type PGNFileError end up in the footer's error line and leave the list as it
 * was. The callbacks are optional and are tested before each call.
 */
#include "app/windows/sheets/StudySnapshotsSheet.h"

#include "app/browser/sheets/SmartFolderOpeningPicker.h"
#include "app/look/Alert.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "core/pgn/PGNDocumentImportError.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Plain text matters here: study titles and snapshot labels are shown exactly as written, with no
// markup read into them. The colour is set through the palette's WindowText role, which QLabel
// uses for its text.
QLabel* text(const QString& content, double points, QFont::Weight weight, const QColor& colour,
             QWidget* parent) {
    auto* label = new QLabel(content, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::sized(points, weight));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    return label;
}

// Needs a non-null `parent`, whose pixel ratio sizes the pixmap.
QLabel* symbol(const QString& name, int points, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(SymbolIcons::pixmap(name, points, colour, parent->devicePixelRatioF()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Resolves the palette's textTertiary, despite its name.
QColor secondary(const QWidget* widget) {
    return Palette::textTertiary.resolve(widget);
}

} // namespace

// Converts to local time before formatting, so the day can change too: 23:30 UTC on 5 March reads
// 00:30 on 6 March in a UTC+1 zone. Month names follow the default QLocale.
QString StudySnapshotRow::dateText(const QDateTime& when) {
    return QLocale().toString(when.toLocalTime(), QStringLiteral("d MMM yyyy · HH:mm"));
}

// Builds the widgets but connects neither button; rebuildList does that, as the sheet owns the
// confirmations.
StudySnapshotRow::StudySnapshotRow(const StudySnapshot& snapshot, AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), snapshot_(snapshot) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(18, 9, 18, 9);
    line->setSpacing(12);
    QColor tint = Palette::accent.resolve(parent);
    tint.setAlphaF(0.8);
    QLabel* icon = symbol(QStringLiteral("doc.badge.clock"), 14, tint, this);
    icon->setFixedWidth(22);
    line->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A missing label and an empty one both fall back to "Instantané", so a row always has a
    // title.
    const QString shownTitle =
        snapshot.label && !snapshot.label->isEmpty() ? *snapshot.label : QStringLiteral("Instantané");
    title_ = text(shownTitle, 12, QFont::DemiBold, Palette::textTitle.resolve(parent), this);
    texts->addWidget(title_);
    auto* details = new QHBoxLayout;
    details->setSpacing(6);
    date_ = text(dateText(snapshot.createdAt), 10, QFont::Normal, secondary(parent), this);
    moves_ = text(QString::number(snapshot.moveCount) + QStringLiteral(" coups"), 10, QFont::Normal,
                  secondary(parent), this);
    details->addWidget(date_);
    details->addWidget(text(QStringLiteral("·"), 10, QFont::Normal, secondary(parent), this));
    details->addWidget(moves_);
    details->addStretch(1);
    texts->addLayout(details);
    line->addLayout(texts, 1);

    restore_ = new QPushButton(QStringLiteral("Restaurer"), this);
    restore_->setAutoDefault(false);
    restore_->setFont(Typography::sized(11, QFont::Normal));
    line->addWidget(restore_);
    delete_ = new QToolButton(this);
    delete_->setAutoRaise(true);
    delete_->setIcon(QIcon(SymbolIcons::pixmap(QStringLiteral("trash"), 13, secondary(parent),
                                               parent ? parent->devicePixelRatioF() : 1.0)));
    delete_->setIconSize(QSize(13, 13));
    if (tooltips)
        tooltips->give(delete_, QStringLiteral("Supprimer cet instantané"));
    delete_->setAccessibleName(QStringLiteral("Supprimer l'instantané"));
    line->addWidget(delete_);
}

// Works on its own copy of the entry and loads the list before returning. The callbacks are set
// afterwards, so none of them can run during construction.
StudySnapshotsSheet::StudySnapshotsSheet(StudyEntry entry, AppTooltips* tooltips, QWidget* parent)
    : QDialog(parent), entry_(std::move(entry)), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.studySnapshots"));
    // Takes the presenting window's scheme now, so the colours resolved below match it.
    ensurePolished();
    setWindowTitle(QStringLiteral("Instantanés"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(500, 480);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 14, 18, 14);
    header->setSpacing(10);
    QLabel* clock = symbol(QStringLiteral("clock.arrow.circlepath"), 16, Palette::accent.resolve(this), this);
    header->addWidget(clock);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        text(QStringLiteral("Instantanés"), 15, QFont::DemiBold, Palette::textTitle.resolve(this), this));
    QLabel* studyTitle = text(entry_.title, 11, QFont::Normal, secondary(this), this);
    studyTitle->setObjectName(QStringLiteral("corvane.studySnapshots.study"));
    titles->addWidget(studyTitle);
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addWidget(new SheetDivider(1.0, this));

    auto* creation = new QHBoxLayout;
    creation->setContentsMargins(18, 12, 18, 12);
    creation->setSpacing(8);
    label_ = new QLineEdit(this);
    label_->setPlaceholderText(QStringLiteral("Étiquette (optionnel) — ex. avant refonte Najdorf"));
    label_->setAccessibleName(QStringLiteral("Étiquette de l'instantané"));
    creation->addWidget(label_, 1);
    create_ = new QPushButton(QStringLiteral("Créer un instantané"), this);
    // Keeps Enter on "Fermer", the dialog's default button, even when this one has the focus. The
    // "Restaurer" button of each row does the same.
    create_->setAutoDefault(false);
    create_->setIcon(
        QIcon(SymbolIcons::pixmap(QStringLiteral("plus.circle.fill"), 13, Qt::white, devicePixelRatioF())));
    create_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                          "border-radius: 5px; padding: 5px 10px; }")
                               .arg(Palette::accent.resolve(this).name()));
    connect(create_, &QPushButton::clicked, this, &StudySnapshotsSheet::create);
    creation->addWidget(create_);
    column->addLayout(creation);
    column->addWidget(new SheetDivider(1.0, this));

    // A lasting slot for the changing part of the sheet: rebuildList replaces what is inside,
    // while the stretch keeps the footer at the bottom.
    listHolder_ = new QVBoxLayout;
    listHolder_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(listHolder_, 1);
    column->addWidget(new SheetDivider(1.0, this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(18, 12, 18, 12);
    const QColor warning = Palette::warning.resolve(this);
    errorIcon_ = symbol(QStringLiteral("exclamationmark.triangle.fill"), 11, warning, this);
    footer->addWidget(errorIcon_);
    error_ = text(QString(), 11, QFont::Normal, warning, this);
    error_->setObjectName(QStringLiteral("corvane.studySnapshots.error"));
    error_->setWordWrap(true);
    footer->addWidget(error_, 1);
    footer->addStretch(0);
    close_ = new QPushButton(QStringLiteral("Fermer"), this);
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &StudySnapshotsSheet::reject);
    footer->addWidget(close_);
    column->addLayout(footer);

    // Hides the error icon and label, which would otherwise show from the start; both must exist
    // by now.
    setError(std::nullopt);
    reload();
}

void StudySnapshotsSheet::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::background.resolve(this));
}

// QDialog::reject is not called, so the dialog stays visible and QDialog ignores the window's
// close event unless the callback closes the sheet.
void StudySnapshotsSheet::reject() {
    if (onClose_)
        onClose_();
}

// Reads the store again instead of patching the list in memory, so the rows match what it now
// holds.
void StudySnapshotsSheet::reload() {
    snapshots_ = StudySnapshotStore::listSnapshots(entry_);
    rebuildList();
}

// Starts from nothing each time. rows_, dividers_ and empty_ are reset together with the holder,
// so the accessors don't refer to widgets of the previous list.
void StudySnapshotsSheet::rebuildList() {
    discardItems(listHolder_);
    rows_.clear();
    dividers_ = 0;
    empty_ = nullptr;
    if (snapshots_.isEmpty()) {
        // empty_ is set only on this path, so emptyState returns null whenever there are rows.
        empty_ = new QWidget(this);
        empty_->setObjectName(QStringLiteral("corvane.studySnapshots.empty"));
        auto* stack = new QVBoxLayout(empty_);
        stack->setSpacing(8);
        stack->addStretch(1);
        stack->addWidget(symbol(QStringLiteral("clock.badge.questionmark"), 30, secondary(this), empty_));
        QLabel* none = text(QStringLiteral("Aucun instantané pour cette étude"), 13, QFont::Medium,
                            Palette::textTitle.resolve(this), empty_);
        none->setAlignment(Qt::AlignCenter);
        stack->addWidget(none);
        QLabel* hint =
            text(QStringLiteral("Créez-en un avant d'expérimenter une refonte —\nvous pourrez toujours y "
                                "revenir."),
                 11, QFont::Normal, secondary(this), empty_);
        hint->setAlignment(Qt::AlignCenter);
        stack->addWidget(hint);
        stack->addStretch(1);
        listHolder_->addWidget(empty_);
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* list = new QWidget(scroll);
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (const StudySnapshot& snapshot : snapshots_) {
        auto* row = new StudySnapshotRow(snapshot, tooltips_, list);
        // The handlers capture the snapshot by value, because the loop variable refers into
        // snapshots_, which the next reload replaces.
        connect(row->restoreButton(), &QPushButton::clicked, this,
                [this, snapshot] { askRestore(snapshot); });
        connect(row->deleteButton(), &QToolButton::clicked, this, [this, snapshot] { askDelete(snapshot); });
        stack->addWidget(row);
        rows_.append(row);
        // Puts a divider after each row but the last, told apart by id: three snapshots with
        // distinct ids get two dividers.
        if (snapshot.id != snapshots_.last().id) {
            stack->addWidget(new SheetDivider(0.4, list));
            ++dividers_;
        }
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    stack->addStretch(1);
    scroll->setWidget(list);
    listHolder_->addWidget(scroll);
}

// Keeps the stored message and the footer in step. nullopt clears the text and hides both label
// and icon.
void StudySnapshotsSheet::setError(const std::optional<QString>& message) {
    errorMessage_ = message;
    error_->setText(message.value_or(QString()));
    error_->setVisible(message.has_value());
    errorIcon_->setVisible(message.has_value());
}

// A label of spaces alone is passed as no label, and "  avant refonte " as "avant refonte". On
// failure the typed label stays in the field for another try; it is cleared only once the snapshot
// exists.
void StudySnapshotsSheet::create() {
    const QString trimmed = label_->text().trimmed();
    try {
        StudySnapshotStore::createSnapshot(entry_, trimmed.isEmpty() ? std::nullopt : std::optional(trimmed));
    } catch (const PGNFileError& error) {
        setError(QStringLiteral("Création impossible : ") + error.message());
        return;
    }
    label_->clear();
    setError(std::nullopt);
    reload();
}

// Returns while the alert is still open, since open() doesn't block. The snapshot therefore waits
// in pendingRestore_ until the alert finishes.
void StudySnapshotsSheet::askRestore(const StudySnapshot& snapshot) {
    pendingRestore_ = snapshot;
    QMessageBox* alert =
        makeAlert(this, QStringLiteral("corvane.studySnapshots.confirmRestore"),
                  QStringLiteral("Restaurer cet instantané ?"),
                  QStringLiteral("L'étude actuelle sera remplacée. Un instantané de l'état "
                                 "courant est créé automatiquement avant — rien n'est perdu."));
    QPushButton* confirm = alert->addButton(QStringLiteral("Restaurer"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("corvane.studySnapshots.confirm"));
    alert->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    // Only the confirm button leads to restore; "Annuler" or Escape just clears the pending
    // snapshot. The reset comes after restore because restore reads that field, and it also covers
    // a restore that failed.
    connect(alert, &QMessageBox::finished, this, [this, alert, confirm] {
        if (alert->clickedButton() == confirm)
            restore();
        pendingRestore_.reset();
    });
    // Held in a QPointer, so confirmation returns null once the alert is destroyed.
    confirmation_ = alert;
    alert->open();
}

// Follows the same path as askRestore, with its own pending field.
void StudySnapshotsSheet::askDelete(const StudySnapshot& snapshot) {
    pendingDelete_ = snapshot;
    QMessageBox* alert = makeAlert(this, QStringLiteral("corvane.studySnapshots.confirmDelete"),
                                   QStringLiteral("Supprimer cet instantané ?"), QString());
    QPushButton* confirm = alert->addButton(QStringLiteral("Supprimer"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("corvane.studySnapshots.confirm"));
    alert->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    // remove reads pendingDelete_ and doesn't clear it, so the reset here must come last.
    connect(alert, &QMessageBox::finished, this, [this, alert, confirm] {
        if (alert->clickedButton() == confirm)
            remove();
        pendingDelete_.reset();
    });
    confirmation_ = alert;
    alert->open();
}

// Does nothing without a pending snapshot. onRestoring_ runs before the store is touched, so a
// failed restore has called it but never reaches onRestored_.
void StudySnapshotsSheet::restore() {
    if (!pendingRestore_)
        return;
    if (onRestoring_)
        onRestoring_();
    try {
        StudySnapshotStore::restoreSnapshot(*pendingRestore_, entry_);
    } catch (const PGNFileError& error) {
        setError(QStringLiteral("Restauration impossible : ") + error.message());
        return;
    }
    setError(std::nullopt);
    // Cleared before onRestored_ runs, so the callback finds no restore pending and a list already
    // reloaded.
    pendingRestore_.reset();
    reload();
    if (onRestored_)
        onRestored_();
}

// Has no callback to run: deleting a snapshot only needs the list read again. On failure the
// message is shown and the row stays.
void StudySnapshotsSheet::remove() {
    if (!pendingDelete_)
        return;
    try {
        StudySnapshotStore::deleteSnapshot(*pendingDelete_, entry_);
    } catch (const PGNFileError& error) {
        setError(QStringLiteral("Suppression impossible : ") + error.message());
        return;
    }
    reload();
}

} // namespace corvane
