/*
 * Collects the details of a pack to export in a window-modal form and picks which host window
 * shows that form. Edits go straight into a draft held by the form, and the create action hands a
 * trimmed copy to a callback. The form does not close itself on create or cancel: a request in the
 * UI flags store drives its life, and a presenter drops it once that request is cleared or
 * replaced. Presenters share a list of themselves and one recorded choice, so that a single one of
 * them opens the form for a given request.
 */
#include "app/packs/PackSheets.h"

#include "app/about/AboutWindow.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/state/AppState.h"
#include "app/widgets/BrowserDivider.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace corvane {

namespace {

constexpr int sideMargin = 22;

// HexArgb writes the alpha first, the order Qt style sheets read in an eight-digit colour, so
// translucent colours keep their opacity: an alpha of 0.4 comes out as 66 in front of the six
// colour digits.
QString css(const QColor& color) {
    return color.name(QColor::HexArgb);
}

// The format is fixed to plain text because a QLabel otherwise guesses, and text that looks like
// markup would be rendered as rich text.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// A rounded surface outlined inside, as the summary card and the cover are drawn.
void paintField(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& line) {
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = 0.8;
    // A pen is centred on its path, so a 0.8 line reaches 0.4 to either side. Drawing on the full
    // rectangle would lose the outer half to the widget's clip; moving each edge in by 0.4 keeps
    // the whole line visible.
    const QRectF inner = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath path;
    path.addRoundedRect(inner, radius, radius);
    painter.fillPath(path, fill);
    painter.setPen(QPen(line, width));
    painter.drawPath(path);
}

// The summary card's surface.
class CardFrame : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colours are resolved at each paint, so this surface needs no part in colour(): a
        // repaint is enough after a scheme change.
        paintField(painter, QRectF(rect()), 6, Palette::surface.resolve(this), Palette::border.resolve(this));
    }
};

// The cover: a borderless field on a rounded key-cap surface.
class CoverField : public QLineEdit {
  public:
    explicit CoverField(QWidget* parent) : QLineEdit(parent) { setFrame(false); }

  protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner block ends this painter before the base class opens its own, since two
            // painters cannot be active on one widget. The text then lands on the surface, which
            // stays visible because colour() gives the field a transparent background.
            QPainter painter(this);
            paintField(painter, QRectF(rect()), 10, Palette::surface.resolve(this),
                       Palette::border.resolve(this));
        }
        QLineEdit::paintEvent(event);
    }
};

} // namespace

// ---- Description ----------------------------------------------------------------------

PackDescriptionBox::PackDescriptionBox(const QString& placeholder, QWidget* parent)
    : QWidget(parent), placeholder_(placeholder), editor_(new QPlainTextEdit(this)) {
    setFixedHeight(fixedHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 4, 5, 4);
    layout->addWidget(editor_);
    editor_->setObjectName(QStringLiteral("corvane.packExport.description"));
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setFont(Typography::sized(12, QFont::Normal));
    // Neither the editor nor its viewport may fill itself, or they would hide the surface and the
    // placeholder that paintEvent() draws on the box behind them.
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setAutoFillBackground(false);
    // Its own margin would set the text off the placeholder beneath.
    editor_->document()->setDocumentMargin(4);
    // Tab goes on to the buttons below: a description has no use for tab stops.
    editor_->setTabChangesFocus(true);
    // The frame and the placeholder belong to the box but depend on the editor's focus, so the box
    // has to watch the editor's events and repaint itself.
    editor_->installEventFilter(this);
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] { update(); });
    colour();
}

// Focus alone hides the placeholder, even while the text is still empty; it comes back when focus
// leaves an empty editor.
bool PackDescriptionBox::placeholderShown() const {
    return editor_->document()->isEmpty() && !editor_->hasFocus();
}

bool PackDescriptionBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The focus events are only observed: the result is the base class's, so the editor still
    // receives them and shows its cursor.
    return QWidget::eventFilter(watched, event);
}

void PackDescriptionBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor line = Palette::border.resolve(this);
    if (editor_->hasFocus()) {
        line = Palette::accent.resolve(this);
        // The focused outline is the accent colour at 60% opacity, in place of the plain border
        // colour.
        line.setAlphaF(0.6f);
    }
    paintField(painter, QRectF(rect()), 6, Palette::surface.resolve(this), line);
    if (!placeholderShown())
        return;
    QColor muted = Palette::textSecondary.resolve(this);
    muted.setAlphaF(0.7f);
    painter.setPen(muted);
    painter.setFont(editor_->font());
    // These insets put the placeholder where typed text begins: 5 of layout margin plus 4 of
    // document margin gives 9 across, and 4 plus 4 gives 8 down. Change the margins in the
    // constructor and these numbers together.
    painter.drawText(rect().adjusted(9, 8, -9, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     placeholder_);
}

void PackDescriptionBox::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    follower_.follow(event, [this] { colour(); });
}

// The style sheet holds the colour as literal text, so it must be written again whenever the
// palette resolves differently; what paintEvent() draws has no such need.
void PackDescriptionBox::colour() {
    editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }")
                               .arg(css(Palette::textTitle.resolve(this))));
}

// ---- Form -----------------------------------------------------------------------------

PackExportSheet::PackExportSheet(const PackExportSummary& summary, const PackExportDraft& initial,
                                 std::function<void()> onCancel,
                                 std::function<void(const PackExportDraft&)> onCreate, AppTooltips* tooltips,
                                 Settings* settings, QWidget* parent)
    : QDialog(parent), counts_(summary), draft_(initial), onCancel_(std::move(onCancel)),
      onCreate_(std::move(onCreate)), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.packExport"));
    setWindowTitle(QStringLiteral("Créer un paquet"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(fixedSize);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The three make functions fill the member pointers that the rest of the constructor uses, so
    // they must run before any value is set or any signal connected.
    column->addWidget(makeHeader());
    column->addWidget(new BrowserDivider(Qt::Horizontal, Palette::border, this));
    column->addWidget(makeBody(), 1);
    column->addWidget(new BrowserDivider(Qt::Horizontal, Palette::border, this));
    column->addWidget(makeFooter());

    // Set before the limit is wired: only a change is cut, never the first value.
    cover_->setText(draft_.coverEmoji);
    name_->setText(draft_.name);
    author_->setText(draft_.author);
    link_->setText(draft_.authorURL);
    description_->editor()->setPlainText(draft_.description);
    folders_->setChecked(draft_.includeFolders);
    tags_->setChecked(draft_.includeTags);

    // Cutting the text with setText() fires this signal again before the call returns. The inner
    // pass finds nothing more to cut and stores the draft, which is why the outer pass returns
    // without storing its longer text. This ends only as long as coverPrefix() leaves its own
    // result unchanged.
    connect(cover_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString kept = PackExportDraft::coverPrefix(text);
        if (kept != text) {
            cover_->setText(kept);
            return;
        }
        draft_.coverEmoji = text;
    });
    // The name and the author also re-evaluate the create button as they change; the other fields
    // are only copied into the draft.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        draft_.name = text;
        refreshCreate();
    });
    connect(author_, &QLineEdit::textChanged, this, [this](const QString& text) {
        draft_.author = text;
        refreshCreate();
    });
    connect(link_, &QLineEdit::textChanged, this, [this](const QString& text) { draft_.authorURL = text; });
    connect(description_->editor(), &QPlainTextEdit::textChanged, this,
            [this] { draft_.description = description_->editor()->toPlainText(); });
    connect(folders_, &QCheckBox::toggled, this, [this](bool on) { draft_.includeFolders = on; });
    connect(tags_, &QCheckBox::toggled, this, [this](bool on) { draft_.includeTags = on; });

    // Qt reports the main Return key and the keypad's Enter as different keys, so both need a
    // shortcut. A shortcut does not look at the button's enabled state, so create() repeats the
    // check itself.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &PackExportSheet::create);
    }
    // The first values were set before the signals were connected, so nothing has yet worked out
    // the button's state.
    refreshCreate();
    WindowAppearance::attach(this, settings);
    colour();
}

QWidget* PackExportSheet::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(sideMargin, 16, sideMargin, 16);
    row->setSpacing(12);

    cover_ = new CoverField(header);
    cover_->setObjectName(QStringLiteral("corvane.packExport.cover"));
    cover_->setFixedSize(46, 46);
    cover_->setAlignment(Qt::AlignCenter);
    cover_->setFont(Typography::sized(24, QFont::Normal));
    giveTooltip(tooltips_, cover_, QStringLiteral("Vignette du paquet — un ou deux emoji"));
    cover_->setAccessibleName(QStringLiteral("Émoji de couverture"));
    row->addWidget(cover_, 0, Qt::AlignVCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = plainLabel(QStringLiteral("Créer un paquet"), Typography::semibold15(), header);
    subtitle_ = plainLabel(QStringLiteral("Un lot d'études, d'exercices et de parties dans un seul fichier"),
                           Typography::regular11(), header);
    subtitle_->setWordWrap(true);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    row->addLayout(titles, 1);
    return header;
}

// Puts an uppercase title above a control and returns the block for the caller to place. Adding
// the control to the layout makes the block its parent, whatever parent it was created with. With
// a null control only the title is added, and the caller appends its own widgets to the block's
// layout, as makeBody() does for the two check boxes.
QWidget* PackExportSheet::labelled(const QString& label, QWidget* control, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QFont font = Typography::semibold11();
    // The capitals are a font setting, so the label's text keeps the case it was given.
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    QLabel* title = plainLabel(label, font, block);
    // Titles are remembered here so that colour() can tint them; a title made outside this
    // function would miss recolouring.
    sectionLabels_ << title;
    column->addWidget(title);
    if (control)
        column->addWidget(control);
    return block;
}

QWidget* PackExportSheet::makeBody() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("corvane.packExport.scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so long labels wrap instead of running past an edge
    // that has no horizontal scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("corvane.packExport.content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(sideMargin, 20, sideMargin, 20);
    column->setSpacing(18);

    // Builds the single-line fields alike. Their borders and colours are left to colour(), which
    // has to list each of them by name.
    const auto field = [content](const QString& name, const QString& placeholder, const QString& accessible) {
        auto* edit = new QLineEdit(content);
        edit->setObjectName(name);
        edit->setPlaceholderText(placeholder);
        edit->setAccessibleName(accessible);
        edit->setFont(Typography::regular13());
        return edit;
    };
    auto* fields = new QVBoxLayout;
    fields->setSpacing(14);
    name_ = field(QStringLiteral("corvane.packExport.name"), QStringLiteral("Milieu de jeu — niveau club"),
                  QStringLiteral("Nom du paquet"));
    fields->addWidget(labelled(QStringLiteral("Nom"), name_, content));
    author_ = field(QStringLiteral("corvane.packExport.author"), QStringLiteral("Votre nom"),
                    QStringLiteral("Auteur du paquet"));
    fields->addWidget(labelled(QStringLiteral("Auteur"), author_, content));

    auto* linkBlock = new QWidget(content);
    auto* linkColumn = new QVBoxLayout(linkBlock);
    linkColumn->setContentsMargins(0, 0, 0, 0);
    linkColumn->setSpacing(4);
    link_ = field(QStringLiteral("corvane.packExport.link"),
                  QStringLiteral("https://www.club-echecs-exemple.fr"), QStringLiteral("Lien de l'auteur"));
    linkHint_ = plainLabel(QStringLiteral("Affiché chez celui qui installe le paquet, sous votre nom."),
                           Typography::regular11(), linkBlock);
    linkHint_->setWordWrap(true);
    linkColumn->addWidget(link_);
    linkColumn->addWidget(linkHint_);
    fields->addWidget(labelled(QStringLiteral("Lien (facultatif)"), linkBlock, content));

    description_ =
        new PackDescriptionBox(QStringLiteral("Douze thèmes tactiques et cinq répertoires courts…"), content);
    fields->addWidget(labelled(QStringLiteral("Description"), description_, content));
    column->addLayout(fields);

    card_ = new CardFrame(content);
    card_->setObjectName(QStringLiteral("corvane.packExport.summaryCard"));
    auto* cardRow = new QHBoxLayout(card_);
    cardRow->setContentsMargins(12, 10, 12, 10);
    cardRow->setSpacing(10);
    // The symbol has no picture yet: colour() draws it, because the pixmap depends on the accent
    // colour and the screen's pixel ratio.
    cardSymbol_ = new QLabel(card_);
    cardRow->addWidget(cardSymbol_, 0, Qt::AlignVCenter);
    summary_ = plainLabel(counts_.text(), Typography::sized(13, QFont::DemiBold), card_);
    summary_->setObjectName(QStringLiteral("corvane.packExport.summary"));
    summary_->setWordWrap(true);
    cardRow->addWidget(summary_, 1, Qt::AlignVCenter);
    column->addWidget(labelled(QStringLiteral("Contenu du paquet"), card_, content));

    // No control is passed because two check boxes share this title; they are added to the block's
    // layout below.
    auto* includes = labelled(QStringLiteral("Ce qu'on embarque"), nullptr, content);
    folders_ = new QCheckBox(QStringLiteral("L'arborescence des dossiers"), includes);
    folders_->setObjectName(QStringLiteral("corvane.packExport.includeFolders"));
    giveTooltip(tooltips_, folders_,
                QStringLiteral("Les dossiers se recréent chez celui qui installe le paquet, au lieu que tout "
                               "arrive en vrac."));
    tags_ = new QCheckBox(QStringLiteral("Les étiquettes"), includes);
    tags_->setObjectName(QStringLiteral("corvane.packExport.includeTags"));
    giveTooltip(
        tooltips_, tags_,
        QStringLiteral("À l'installation, les étiquettes fusionnent par nom avec celles du destinataire "
                       ": pas de deuxième « Débutant »."));
    for (QCheckBox* box : {folders_, tags_})
        box->setFont(Typography::regular13());
    includes->layout()->addWidget(folders_);
    includes->layout()->addWidget(tags_);
    column->addWidget(includes);

    auto* noteRow = new QHBoxLayout;
    noteRow->setSpacing(8);
    noteSymbol_ = new QLabel(content);
    noteSymbol_->setContentsMargins(0, 1, 0, 0);
    noteRow->addWidget(noteSymbol_, 0, Qt::AlignTop);
    note_ = plainLabel(
        QStringLiteral("Les analyses déjà calculées ne sont pas incluses — elles se recalculent chez "
                       "celui qui reçoit le paquet."),
        Typography::regular11(), content);
    note_->setWordWrap(true);
    noteRow->addWidget(note_, 1, Qt::AlignTop);
    column->addLayout(noteRow);
    // The stretch takes any spare height, so the blocks stay together at the top when the content
    // is shorter than the viewport.
    column->addStretch(1);

    scroll->setWidget(content);
    return scroll;
}

QWidget* PackExportSheet::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(sideMargin, 14, sideMargin, 14);
    row->setSpacing(8);
    row->addStretch(1);
    cancelButton_ = new QPushButton(QStringLiteral("Annuler"), footer);
    cancelButton_->setObjectName(QStringLiteral("corvane.packExport.cancel"));
    createButton_ = new QPushButton(QStringLiteral("Créer le paquet…"), footer);
    createButton_->setObjectName(QStringLiteral("corvane.packExport.create"));
    // Return alone types into the fields; only Ctrl+Return creates.
    for (QPushButton* button : {cancelButton_, createButton_})
        button->setAutoDefault(false);
    connect(cancelButton_, &QPushButton::clicked, this, &PackExportSheet::cancel);
    connect(createButton_, &QPushButton::clicked, this, &PackExportSheet::create);
    row->addWidget(cancelButton_);
    row->addWidget(createButton_);
    return footer;
}

// Both conditions must hold: a complete draft with a total of 0 items still cannot be created. The
// counts come from the summary given to the constructor, so editing the form changes only the
// first condition.
bool PackExportSheet::canCreate() const {
    return draft_.canCreate() && counts_.total() >= 1;
}

void PackExportSheet::refreshCreate() {
    if (createButton_)
        createButton_->setEnabled(canCreate());
}

void PackExportSheet::create() {
    if (!canCreate())
        return;
    // The callback gets a trimmed copy, so the spaces the user typed stay in the fields. The sheet
    // stays open here; hiding it is left to whoever owns it.
    if (onCreate_)
        onCreate_(draft_.trimmed());
}

// Serves the cancel button and Escape. It only reports the wish and leaves the dialog open, unlike
// reject(), which hides it first.
void PackExportSheet::cancel() {
    if (onCancel_)
        onCancel_();
}

// Closing the dialog from its window frame arrives here through QDialog. The signal comes after
// the base call, so listeners find the dialog already hidden and can clear the request behind it.
void PackExportSheet::reject() {
    QDialog::reject();
    emit dismissed();
}

void PackExportSheet::keyPressEvent(QKeyEvent* event) {
    // Plain Escape is taken before QDialog can turn it into reject(), so it follows the same path
    // as the cancel button. Other keys, including Escape with a modifier, keep QDialog's handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancel();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PackExportSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus goes to the name on the first showing only; if the sheet is hidden and shown again,
    // the user's place in the form is not overridden.
    if (!focusedOnce_) {
        focusedOnce_ = true;
        name_->setFocus(Qt::OtherFocusReason);
    }
}

void PackExportSheet::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::background.resolve(this));
}

void PackExportSheet::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    follower_.follow(event, [this] { colour(); });
}

void PackExportSheet::colour() {
    // Change events can arrive while the constructor is still building the form. The create button
    // is the last of the widgets used below to be made, so once it exists the others do too.
    if (!createButton_)
        return;
    const QColor primary = Palette::textTitle.resolve(this);
    const QColor secondary = Palette::textSecondary.resolve(this);
    const QColor tertiary = Palette::textTertiary.resolve(this);
    const QColor accent = Palette::accent.resolve(this);
    setTextColor(title_, primary);
    setTextColor(subtitle_, secondary);
    setTextColor(linkHint_, secondary);
    setTextColor(summary_, primary);
    setTextColor(note_, tertiary);
    for (QLabel* label : sectionLabels_)
        setTextColor(label, secondary);
    for (QCheckBox* box : {folders_, tags_})
        setTextColor(box, Palette::textPrimary.resolve(this));
    // Symbols are pixmaps drawn in one colour at one pixel ratio, so they are made anew with each
    // recolouring instead of being tinted in place.
    const qreal ratio = devicePixelRatioF();
    cardSymbol_->setPixmap(SymbolIcons::pixmap(QStringLiteral("shippingbox.fill"), 16, accent, ratio));
    noteSymbol_->setPixmap(SymbolIcons::pixmap(QStringLiteral("info.circle"), 12, tertiary, ratio));

    cover_->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }").arg(css(primary)));
    const QString fieldStyle =
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; "
                       "padding: 5px 8px; } QLineEdit:focus { border-color: %4; }")
            .arg(css(Palette::surfaceRaised.resolve(this)), css(primary),
                 css(Palette::borderEmphasis.resolve(this)), css(accent));
    for (QLineEdit* edit : {name_, author_, link_})
        edit->setStyleSheet(fieldStyle);
    cancelButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; "
                       "padding: 5px 14px; } QPushButton:pressed { background: %4; }")
            .arg(css(Palette::surfaceRaised.resolve(this)), css(primary),
                 css(Palette::borderEmphasis.resolve(this)), css(Palette::surfaceMuted.resolve(this))));
    // The disabled button keeps the accent hue at 40% opacity, with its white text at 170 of 255,
    // about two thirds.
    QColor disabled = accent;
    disabled.setAlphaF(0.4f);
    createButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: #FFFFFF; border: none; border-radius: 6px; "
                       "padding: 5px 14px; font-weight: 600; } QPushButton:disabled { background: %2; "
                       "color: %3; }")
            .arg(css(accent), css(disabled), css(QColor(255, 255, 255, 170))));
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("corvane.packExport.scroll"))) {
        // The viewport paints the sheet's background and the content is kept from filling itself.
        // QScrollArea::setWidget() turns that filling on, so it has to be switched off after the
        // widget is installed.
        QPalette p = scroll->viewport()->palette();
        p.setColor(QPalette::Window, Palette::background.resolve(this));
        scroll->viewport()->setPalette(p);
        scroll->widget()->setAutoFillBackground(false);
    }
}

// ---- Presenter ------------------------------------------------------------------------

namespace {

// Holds the living presenters in order of creation. The pointers are not owned: each constructor
// adds itself and each destructor must remove itself, or presenter() would follow a dangling
// pointer.
std::vector<PackExportSheetModifier*>& modifiers() {
    static std::vector<PackExportSheetModifier*> all;
    return all;
}

// The request a presenter was last chosen for, so that every modifier agrees.
struct Choice {
    QUuid request;
    // Becomes null by itself when the chosen presenter is destroyed, which tells follow() to
    // choose again for the same request.
    QPointer<PackExportSheetModifier> presenter;
};
Choice& choice() {
    static Choice current;
    return current;
}

} // namespace

// The host is also the QObject parent, so the presenter is deleted with it. The app state is held
// by reference and must outlive both.
PackExportSheetModifier::PackExportSheetModifier(AppState& appState, QWidget* host)
    : QObject(host), appState_(appState), host_(host) {
    modifiers().push_back(this);
    connect(&appState.ui(), &UIFlagsStore::packExportRequestChanged, this, &PackExportSheetModifier::follow);
}

PackExportSheetModifier::~PackExportSheetModifier() {
    auto& all = modifiers();
    // Leaving the list comes first, so that nothing can choose this presenter while its sheet is
    // being dropped. The request itself is left untouched.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    dropSheet();
}

bool PackExportSheetModifier::hostShows() const {
    return host_ && host_->isVisible();
}

bool PackExportSheetModifier::hostIsActive() const {
    if (!hostShows())
        return false;
    const QWidget* mine = host_->window();
    // Climbs from the active window through the windows that own it, so a host counts as active
    // even while one of its dialogs has the focus. With no active window, as when another
    // application is in front, the loop does not run and the answer is false.
    for (const QWidget* window = QApplication::activeWindow(); window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
        if (window == mine)
            return true;
    return false;
}

// Prefers a host in the active window, then the last visible one, then the last one registered,
// and gives null when the app state has none. For example, with A and B visible, C hidden and none
// active, the loop ends with B as shown and C as any, so B is returned.
PackExportSheetModifier* PackExportSheetModifier::presenter(const AppState& appState) {
    PackExportSheetModifier* shown = nullptr;
    PackExportSheetModifier* any = nullptr;
    for (PackExportSheetModifier* modifier : modifiers()) {
        // App states are compared by address, which keeps the presenters of separate states apart
        // although they share one list.
        if (&modifier->appState_ != &appState || !modifier->host_)
            continue;
        if (modifier->hostIsActive())
            return modifier;
        if (modifier->hostShows())
            shown = modifier;
        any = modifier;
    }
    return shown ? shown : any;
}

void PackExportSheetModifier::follow() {
    const std::optional<PackExportRequest>& request = appState_.ui().packExportRequest();
    if (!request) {
        dropSheet();
        return;
    }
    // A repeated signal for the request already on screen changes nothing, so what the user has
    // typed is kept.
    if (sheet_ && shownFor_ == request->id)
        return;
    Choice& chosen = choice();
    // Each presenter gets the signal in turn. The first to arrive chooses and records the result,
    // and the rest read it; choosing afresh each time could give another answer, since opening the
    // sheet can change the active window.
    if (chosen.request != request->id || !chosen.presenter) {
        chosen.request = request->id;
        chosen.presenter = presenter(appState_);
    }
    // Every presenter drops its old sheet, chosen or not, so a request that moves to another host
    // does not leave the previous form behind.
    dropSheet();
    if (chosen.presenter == this)
        present(*request);
}

void PackExportSheetModifier::present(const PackExportRequest& request) {
    const PackExportDraft initial = PackExportDraft::prefilled(
        request, appState_.settings().string(QLatin1String(packAuthorKey)), productSiteRoot());
    // The callbacks capture the app state rather than this presenter, so they do not depend on the
    // presenter still existing when they run.
    AppState* state = &appState_;
    sheet_ = new PackExportSheet(
        request.summary, initial, [state] { cancelPackExport(*state); },
        [state](const PackExportDraft& draft) { createPackFile(*state, draft); },
        appState_.services().tooltips, &appState_.settings(), host_);
    shownFor_ = request.id;
    // The id is copied because the request is a reference into the store, whose value may be gone
    // by the time the sheet is dismissed.
    const QUuid id = request.id;
    connect(sheet_, &PackExportSheet::dismissed, this, [this, id] {
        // Closed from its window: the request it showed goes, and nothing else.
        const auto& pending = appState_.ui().packExportRequest();
        // If a newer request has already replaced this one, the ids differ and the newer one
        // stays. Clearing may call follow() and drop the sheet at once; the call below then finds
        // nothing left to do.
        if (pending && pending->id == id)
            appState_.ui().setPackExportRequest(std::nullopt);
        dropSheet();
    });
    // Unlike exec(), open() returns immediately and runs no event loop of its own, so later
    // request changes reach follow() in the usual way.
    sheet_->open();
}

// May be called with no sheet and may be repeated. The stored id is reset as well, so the same
// request could be presented again.
void PackExportSheetModifier::dropSheet() {
    shownFor_ = QUuid();
    if (PackExportSheet* sheet = sheet_) {
        // The member is cleared before hiding, so a nested call finds no sheet. Hiding does not
        // pass through reject(), so dismissed is not emitted and the request is not cleared from
        // here.
        sheet_ = nullptr;
        // Its own button may be what cleared the request: it goes once that click is over.
        sheet->hide();
        sheet->deleteLater();
    }
}

} // namespace corvane
