/*
 * Takes the web address of a game, hands it to AppState and shows how the request goes. The
 * visible state hangs on phase_ and error_: setPhase changes both and then calls refresh, which
 * works out the status line and the "Ouvrir" button from them and the field's text. submit moves
 * the sheet from idle or error to loading. The answer then either runs the dismiss callback or
 * sets the error phase, and the next edit of the text brings it back to idle. Link detection only
 * feeds the badge: an address of no known kind is still sent.
 */
#include "app/windows/sheets/OpenGameURLSheet.h"

#include "app/browser/sheets/SmartFolderOpeningPicker.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/BusyIndicator.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/state/AppState.h"
#include "app/windows/sheets/SheetBars.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// `parent` must not be null: its pixel ratio sizes the pixmap so the symbol stays sharp on
// high-density screens.
QLabel* symbolLabel(const QString& name, int points, const QColor& tint, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(SymbolIcons::pixmap(name, points, tint, parent->devicePixelRatioF()));
    return label;
}

QColor dotColor(OpenGameURLSheet::LinkKind kind, const QWidget* widget) {
    switch (kind) {
    case OpenGameURLSheet::LinkKind::lichessGame:
        return Palette::accent.resolve(widget);
    case OpenGameURLSheet::LinkKind::chessComGame:
        return Palette::success.resolve(widget);
    case OpenGameURLSheet::LinkKind::pgnFileLink:
        break;
    }
    return Palette::textTertiary.resolve(widget);
}

} // namespace

// The order of the tests decides mixed cases: "lichess.org/game.pgn" is a lichessGame, because the
// host is looked for before the suffix. The suffix must end the text, so "GAMES.PGN " matches once
// trimmed and lower-cased, while "games.pgn?x=1" gives no kind.
std::optional<OpenGameURLSheet::LinkKind> OpenGameURLSheet::detectedKind(const QString& text) {
    const QString lower = text.toLower().trimmed();
    if (lower.isEmpty())
        return std::nullopt;
    if (lower.contains(QStringLiteral("lichess.org")))
        return LinkKind::lichessGame;
    if (lower.contains(QStringLiteral("chess.com")))
        return LinkKind::chessComGame;
    if (lower.endsWith(QStringLiteral(".pgn")))
        return LinkKind::pgnFileLink;
    return std::nullopt;
}

// refresh puts this name into its "%1 détecté" text, giving for example "Lichess détecté".
QString OpenGameURLSheet::badgeName(LinkKind kind) {
    switch (kind) {
    case LinkKind::lichessGame:
        return QStringLiteral("Lichess");
    case LinkKind::chessComGame:
        return QStringLiteral("Chess.com");
    case LinkKind::pgnFileLink:
        break;
    }
    return QStringLiteral("Fichier PGN");
}

OpenGameURLSheet::OpenGameURLSheet(AppState& appState, std::function<void()> onDismiss, QWidget* parent)
    : QDialog(parent), appState_(appState), onDismiss_(std::move(onDismiss)) {
    setObjectName(QStringLiteral("corvane.openGameURL"));
    // The scheme first, so the colours resolved below match it.
    WindowAppearance::attach(this, &appState.settings());
    ensurePolished();
    setWindowTitle(QStringLiteral("Ouvrir une partie depuis une URL"));
    setWindowModality(Qt::WindowModal);
    // Wider only when the system font needs it.
    setMinimumWidth(460);
    AppTooltips* tooltips = appState.services().tooltips;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Holds the window at the layout's size hint, so the user can't resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);

    QWidget* header = sheetBar(this, 14);
    // The cast relies on sheetBar giving its widget a QHBoxLayout; the footer below does the same.
    auto* headerRow = static_cast<QHBoxLayout*>(header->layout());
    headerRow->setSpacing(10);
    headerRow->addWidget(symbolLabel(QStringLiteral("link"), 18, Palette::accent.resolve(this), header));
    auto* title = new QLabel(QStringLiteral("Ouvrir une partie depuis une URL"), header);
    title->setFont(Typography::semibold16());
    setTextColor(title, Palette::textPrimary.resolve(this));
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    close_ = new QToolButton(header);
    close_->setObjectName(QStringLiteral("corvane.openGameURL.close"));
    close_->setAutoRaise(true);
    close_->setMinimumSize(24, 24);
    close_->setIcon(QIcon(SymbolIcons::pixmap(QStringLiteral("xmark"), 13,
                                              Palette::textTertiary.resolve(this), devicePixelRatioF())));
    close_->setAccessibleName(QStringLiteral("Fermer"));
    connect(close_, &QToolButton::clicked, this, &OpenGameURLSheet::reject);
    headerRow->addWidget(close_);
    column->addWidget(header);
    column->addWidget(new SheetDivider(1.0, this));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(12);
    auto* addressRow = new QHBoxLayout;
    addressRow->setSpacing(8);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("corvane.openGameURL.field"));
    field_->setAccessibleName(QStringLiteral("Adresse de la partie"));
    field_->setFont(Typography::regular13());
    field_->setPlaceholderText(QStringLiteral("https://lichess.org/…  ou  chess.com/game/…"));
    styleField();
    // Editing after a failure drops the old message by going back to idle. During loading the
    // phase stays as it is, so typing can't re-enable "Ouvrir" while a request is pending.
    connect(field_, &QLineEdit::textChanged, this, [this] {
        if (phase_ == Phase::error)
            setPhase(Phase::idle);
        else
            refresh();
    });
    addressRow->addWidget(field_, 1);
    paste_ = new QPushButton(this);
    paste_->setObjectName(QStringLiteral("corvane.openGameURL.paste"));
    // Push buttons in a dialog are auto-default unless told otherwise. Turning that off here and
    // on "Annuler" keeps Enter on "Ouvrir", even when one of them has the focus.
    paste_->setAutoDefault(false);
    paste_->setIcon(QIcon(SymbolIcons::pixmap(QStringLiteral("doc.on.clipboard"), 13,
                                              Palette::textPrimary.resolve(this), devicePixelRatioF())));
    paste_->setIconSize(QSize(13, 13));
    paste_->setFixedSize(38, 36);
    paste_->setAccessibleName(QStringLiteral("Coller depuis le presse-papiers"));
    // The tooltip service may be null; the accessible name above is set either way.
    if (tooltips)
        tooltips->give(paste_, QStringLiteral("Coller depuis le presse-papiers"));
    connect(paste_, &QPushButton::clicked, this, &OpenGameURLSheet::pasteFromClipboard);
    addressRow->addWidget(paste_);
    body->addLayout(addressRow);

    auto* status = new QWidget(this);
    // The fixed height keeps the layout from jumping as the dot, spinner and error icon come and
    // go.
    status->setFixedHeight(16);
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(6);
    dot_ = new QLabel(status);
    dot_->setFixedSize(7, 7);
    statusRow->addWidget(dot_);
    spinner_ = new BusyIndicator(12, status);
    statusRow->addWidget(spinner_);
    errorIcon_ = symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 11,
                             Palette::danger.resolve(this), status);
    statusRow->addWidget(errorIcon_);
    statusText_ = new QLabel(status);
    statusText_->setObjectName(QStringLiteral("corvane.openGameURL.status"));
    // Error texts from AppState land here, so plain text stops QLabel from reading markup into
    // them.
    statusText_->setTextFormat(Qt::PlainText);
    statusText_->setFont(Typography::regular11());
    statusRow->addWidget(statusText_, 1);
    body->addWidget(status);
    auto* hint =
        new QLabel(QStringLiteral("Lichess · Chess.com · ou lien direct vers un fichier .pgn"), this);
    hint->setFont(Typography::regular11());
    setTextColor(hint, Palette::textTertiary.resolve(this));
    body->addWidget(hint);
    column->addLayout(body);
    column->addWidget(new SheetDivider(1.0, this));

    QWidget* footer = sheetBar(this, 12);
    auto* footerRow = static_cast<QHBoxLayout*>(footer->layout());
    footerRow->setSpacing(8);
    footerRow->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Annuler"), footer);
    cancel_->setObjectName(QStringLiteral("corvane.openGameURL.cancel"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &OpenGameURLSheet::reject);
    footerRow->addWidget(cancel_);
    open_ = new QPushButton(QStringLiteral("Ouvrir"), footer);
    open_->setObjectName(QStringLiteral("corvane.openGameURL.open"));
    open_->setDefault(true);
    connect(open_, &QPushButton::clicked, this, &OpenGameURLSheet::submit);
    footerRow->addWidget(open_);
    column->addWidget(footer);

    // Must follow the creation of every widget, since refresh uses the dot, spinner, error icon,
    // status text and "Ouvrir". It also sets their first visibility and disables "Ouvrir" while
    // the field is empty.
    refresh();
    field_->setFocus();
}

// Keeps the same two conditions as the guard in submit, so change them together. Spaces alone
// count as empty.
bool OpenGameURLSheet::canOpen() const {
    return phase_ != Phase::loading && !field_->text().trimmed().isEmpty();
}

// Public, so it repeats the checks behind the button's enabled state instead of relying on them. A
// call during loading does nothing, which keeps one sheet to one request at a time.
void OpenGameURLSheet::submit() {
    const QString address = field_->text().trimmed();
    if (address.isEmpty() || phase_ == Phase::loading)
        return;
    // Set before the request, so that an answer arriving at once is not overwritten by the loading
    // phase.
    setPhase(Phase::loading);
    // The sheet may be gone when the answer comes; a success still dismisses.
    appState_.openGameFromURL(address, [sheet = QPointer<OpenGameURLSheet>(this),
                                        dismiss = onDismiss_](std::optional<QString> message) {
        // No message means success. `dismiss` is a copy of the callback, so it can run without
        // touching the sheet; an error has nowhere to show once the sheet is gone and is dropped.
        if (!message) {
            if (dismiss)
                dismiss();
            return;
        }
        if (sheet)
            sheet->setPhase(Phase::error, *message);
    });
}

// A changed text goes through textChanged, which clears an earlier error and updates the badge.
// Null text returns before the focus moves to the field.
void OpenGameURLSheet::pasteFromClipboard() {
    const QString text = QApplication::clipboard()->text();
    if (text.isNull())
        return;
    // The same text again is no edit: an error line stays.
    if (text.trimmed() != field_->text())
        field_->setText(text.trimmed());
    field_->setFocus();
}

// QDialog::reject is deliberately not called, so the dialog stays open until the callback's owner
// acts. Without a callback nothing happens.
void OpenGameURLSheet::reject() {
    if (onDismiss_)
        onDismiss_();
}

// `error` is kept only for the error phase; any other phase empties error_, so errorText never
// returns a stale message.
void OpenGameURLSheet::setPhase(Phase phase, const QString& error) {
    phase_ = phase;
    error_ = phase == Phase::error ? error : QString();
    refresh();
}

void OpenGameURLSheet::refresh() {
    // Detection runs only in idle, so the dot and badge give way to the progress or error text.
    // Typing "lichess.org/abc" in idle shows the dot and "Lichess détecté"; after submit both are
    // replaced by the spinner and its text.
    const std::optional<LinkKind> kind = phase_ == Phase::idle ? detectedKind(field_->text()) : std::nullopt;
    dot_->setVisible(kind.has_value());
    if (kind)
        dot_->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 3px;").arg(dotColor(*kind, this).name()));
    spinner_->setVisible(phase_ == Phase::loading);
    errorIcon_->setVisible(phase_ == Phase::error);
    QString text;
    QColor colour = Palette::textSecondary.resolve(this);
    switch (phase_) {
    case Phase::idle:
        if (kind)
            text = QStringLiteral("%1 détecté").arg(badgeName(*kind));
        break;
    case Phase::loading:
        text = QStringLiteral("Récupération de la partie…");
        break;
    case Phase::error:
        text = error_;
        colour = Palette::danger.resolve(this);
        break;
    }
    statusText_->setText(text);
    setTextColor(statusText_, colour);
    open_->setEnabled(canOpen());
}

// name() writes colours as #rrggbb, so any transparency in the palette is not carried into the
// style sheet. The four colours fill %1 to %4 in the order of the arguments.
void OpenGameURLSheet::styleField() {
    field_->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 6px; padding: 8px 12px; }"
                       "QLineEdit:focus { border-color: %4; }")
            .arg(Palette::surfaceRaised.resolve(this).name(), Palette::textPrimary.resolve(this).name(),
                 Palette::border.resolve(this).name(), Palette::accent.resolve(this).name()));
}

// Resolves the background at each paint instead of storing it.
void OpenGameURLSheet::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::background.resolve(this));
}

} // namespace corvane
