/*
 * Builds a window-modal sheet that names a tag and picks its colour, either for a new tag or to
 * rename one. The constructor makes nearly everything, and adds the introduction, suggestions and
 * instructions only for a new tag. Afterwards the name field drives refreshName, the swatches
 * drive pickColor, and Return, its Control shortcut and the main button all lead to submit. submit
 * and reject only call `onSave_` and `onCancel_`; neither closes the sheet, which is left to
 * whoever set them. Label colours are resolved once at construction, while the custom-painted
 * parts resolve theirs at each paint.
 */
#include "app/browser/sheets/TagEditorSheet.h"

#include "app/browser/frame/TagColorSwatch.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "app/widgets/MoveFlowLayout.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// White on dark sheets; black of the same strength on light ones.
QColor veil(const QWidget* widget, qreal opacity) {
    // Judged from the resolved background rather than a system setting, so it follows the sheet's
    // own scheme. A lightness of exactly 0.5 counts as light.
    const bool dark = Palette::background.resolve(widget).lightnessF() < 0.5;
    QColor colour = dark ? QColor(Qt::white) : QColor(Qt::black);
    colour.setAlphaF(opacity);
    return colour;
}

// Plain text is the default so that characters such as "<" or "*" are shown as they are; a caller
// that wants markup must ask for it. The colour goes into the label's palette and does not follow
// a later change of scheme.
QLabel* text(const QString& content, double points, QFont::Weight weight, const QColor& colour,
             QWidget* parent, Qt::TextFormat format = Qt::PlainText) {
    auto* label = new QLabel(content, parent);
    label->setTextFormat(format);
    label->setFont(Typography::sized(points, weight));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    return label;
}

QLabel* sectionTitle(const QString& title, QWidget* parent) {
    QLabel* label = text(title, 11, QFont::DemiBold, Palette::textTertiary.resolve(parent), parent);
    // Starts from the font that text() has just set, so size and weight are kept. The capitals are
    // a matter of drawing: the label's text stays as it was written.
    QFont font = label->font();
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    label->setFont(font);
    return label;
}

// Needs a non-null parent, whose pixel ratio gives a sharp pixmap. The label is fixed to the
// symbol's size, which a caller may widen afterwards.
QLabel* symbol(const QString& name, int points, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(SymbolIcons::pixmap(name, points, colour, parent->devicePixelRatioF()));
    label->setFixedSize(points, points);
    return label;
}

// The name field's frame, lit with the accent while the field has focus.
class FieldFrame : public QWidget {
  public:
    explicit FieldFrame(QWidget* parent) : QWidget(parent) {}
    // Set after construction, because the field is itself a child of the frame. While it is null
    // the frame paints unlit.
    QLineEdit* field = nullptr;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half the 0.8 pen, so that the whole stroke falls inside the widget and is not
        // cut at its edges.
        const QRectF box = QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4);
        QPainterPath shape;
        shape.addRoundedRect(box, 7, 7);
        painter.fillPath(shape, veil(this, 0.05));
        QColor border = Palette::accent.resolve(this);
        border.setAlphaF(0.6);
        // Focus is read at paint time, so the frame has to be repainted whenever focus moves; the
        // sheet's constructor connects that.
        painter.strokePath(shape, QPen(field && field->hasFocus() ? border : veil(this, 0.1), 0.8));
    }
};

// A suggested name: "+" and the text on a faint capsule.
class SuggestionChip : public QAbstractButton {
  public:
    SuggestionChip(const QString& label, QWidget* parent) : QAbstractButton(parent) {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        // A click must not take focus for the chip, as the sheet puts it in the name field.
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(Typography::sized(11, QFont::Medium));
        // The terms are the padding, the plus sign, the gap, the label and the padding: a label 40
        // wide gives 70. Here text() is the button's own, not the helper above, which the class
        // member hides.
        return {9 + 8 + 4 + metrics.horizontalAdvance(text()) + 9, 4 + metrics.height() + 4};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half the 0.6 pen, for the same reason as in FieldFrame.
        const QRectF box = QRectF(rect()).adjusted(0.3, 0.3, -0.3, -0.3);
        QPainterPath capsule;
        // A radius of half the height turns both ends into half circles.
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, veil(this, 0.06));
        painter.strokePath(capsule, QPen(veil(this, 0.1), 0.6));
        const QColor ink = Palette::textTitle.resolve(this);
        painter.drawPixmap(9, (height() - 8) / 2,
                           SymbolIcons::pixmap(QStringLiteral("plus"), 8, ink, devicePixelRatioF()));
        painter.setFont(Typography::sized(11, QFont::Medium));
        painter.setPen(ink);
        // Starts after the padding, the sign and the gap, 21 in all, and runs to the chip's right
        // edge. These offsets must stay in step with sizeHint.
        painter.drawText(QRect(9 + 8 + 4, 0, width() - 21, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
    }
};

// The sheet's header badge: the tag on a soft accent disc.
class TagBadge : public QWidget {
  public:
    // The fixed 44 goes with the icon's place in paintEvent: 13 + 18 + 13 = 44 centres it.
    explicit TagBadge(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor from = Palette::accent.resolve(this);
        QColor to = from;
        from.setAlphaF(0.25);
        to.setAlphaF(0.10);
        // Runs from corner to corner, the accent fading from 0.25 to 0.10 of its strength.
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(rect());
        painter.drawPixmap(13, 13,
                           SymbolIcons::pixmap(QStringLiteral("tag.fill"), 18, Palette::accent.resolve(this),
                                               devicePixelRatioF()));
    }
};

// The prefix on the object name is what section() searches for. The layout must stay a
// QVBoxLayout, because callers cast it back to that type to add nested layouts.
QWidget* column(QWidget* parent, int spacing, const QString& name) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("corvane.tagEditor.") + name);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return holder;
}

} // namespace

const QStringList& TagEditorSheet::suggestions() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList names{"À revoir", "Blunder",   "Brillant",   "Ouverture", "Endgame",
                                   "Tactique", "Stratégie", "Sicilienne", "Caro-Kann", "Tournoi"};
    return names;
}

// A rename starts from the tag's present colour, a new tag from gray. The field, the swatches and
// the buttons are filled from `mode` here, and it is not needed after that.
TagEditorSheet::TagEditorSheet(Mode mode, AppTooltips* tooltips, QWidget* parent)
    : QDialog(parent), selected_(mode.rename ? mode.color : TagColor::gray) {
    setObjectName(QStringLiteral("corvane.tagEditor"));
    // Takes the presenting window's scheme now, so the colours resolved below match it.
    ensurePolished();
    setWindowModality(Qt::WindowModal);
    // The size does not follow the content: what is too long scrolls between the header and the
    // footer.
    setFixedSize(sheetWidth, sheetHeight);
    const QString title = mode.rename ? QStringLiteral("Renommer le tag") : QStringLiteral("Nouveau tag");
    setWindowTitle(title);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(22, 16, 22, 16);
    header->setSpacing(12);
    header->addWidget(new TagBadge(this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(text(title, 15, QFont::DemiBold, Palette::textTitle.resolve(this), this));
    QLabel* subtitle =
        text(mode.rename ? QStringLiteral("Le nouveau nom sera appliqué à toutes les parties tagguées")
                         : QStringLiteral("Organisez vos parties par thème ou contexte"),
             11, QFont::Normal, Palette::textTertiary.resolve(this), this);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    outer->addLayout(header);
    // Makes a new line at each call, one for under the header and one for above the footer.
    auto divider = [this] {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        QPalette colours = line->palette();
        colours.setColor(QPalette::WindowText, Palette::border.resolve(this));
        line->setPalette(colours);
        return line;
    };
    outer->addWidget(divider());

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A click on the swatches or the clear button leaves the focus where it was.
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto* form = new QWidget(scroll_);
    form->setAutoFillBackground(false);
    auto* sections = new QVBoxLayout(form);
    sections->setContentsMargins(22, 20, 22, 20);
    sections->setSpacing(20);

    const QColor body = Palette::textPrimary.resolve(this);
    if (!mode.rename) {
        QWidget* intro = column(form, 6, QStringLiteral("intro"));
        intro->layout()->addWidget(text(QStringLiteral("À quoi servent les tags ?"), 12, QFont::DemiBold,
                                        Palette::textTertiary.resolve(this), intro));
        // The only label here in Markdown, for the words in bold.
        QLabel* explained =
            text(QStringLiteral(
                     "Les tags sont des étiquettes libres que vous attachez aux parties. Une partie peut "
                     "porter plusieurs tags. Combinés avec les **dossiers intelligents**, ils permettent de "
                     "regrouper automatiquement vos parties selon vos propres critères — sans toucher aux "
                     "dossiers réels."),
                 12, QFont::Normal, body, intro, Qt::MarkdownText);
        explained->setWordWrap(true);
        intro->layout()->addWidget(explained);
        sections->addWidget(intro);
    }

    QWidget* nameSection = column(form, 6, QStringLiteral("name"));
    nameSection->layout()->addWidget(sectionTitle(QStringLiteral("Nom du tag"), nameSection));
    auto* frame = new FieldFrame(nameSection);
    auto* fieldRow = new QHBoxLayout(frame);
    fieldRow->setContentsMargins(10, 9, 10, 9);
    fieldRow->setSpacing(8);
    fieldRow->addWidget(symbol(QStringLiteral("tag"), 13, Palette::textTertiary.resolve(this), frame));
    name_ = new QLineEdit(mode.rename ? mode.currentName : QString(), frame);
    name_->setFrame(false);
    name_->setPlaceholderText(QStringLiteral("Ex. À revoir, Blunder, Ouverture…"));
    name_->setAccessibleName(QStringLiteral("Nom de l'étiquette"));
    // FieldFrame already shows the focus, so the system's own ring would be a second one.
    name_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette fieldColours = name_->palette();
    // Lets the frame's rounded fill show through the field.
    fieldColours.setColor(QPalette::Base, Qt::transparent);
    name_->setPalette(fieldColours);
    frame->field = name_;
    fieldRow->addWidget(name_, 1);
    clear_ = new QToolButton(frame);
    clear_->setAutoRaise(true);
    clear_->setIcon(QIcon(SymbolIcons::pixmap(QStringLiteral("xmark.circle.fill"), 14,
                                              Palette::textTertiary.resolve(this), devicePixelRatioF())));
    clear_->setMinimumSize(24, 24);
    // Typing can go on in the field after a click, as the focus has not moved.
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->setAccessibleName(QStringLiteral("Effacer le nom"));
    // Clearing emits textChanged, so refreshName then hides this button and disables the main one.
    connect(clear_, &QToolButton::clicked, name_, &QLineEdit::clear);
    fieldRow->addWidget(clear_);
    nameSection->layout()->addWidget(frame);
    sections->addWidget(nameSection);
    // Connected after the first text is in place, so that text does not pass through here; the
    // constructor calls refreshName itself at its end.
    connect(name_, &QLineEdit::textChanged, this, &TagEditorSheet::refreshName);
    connect(name_, &QLineEdit::returnPressed, this, &TagEditorSheet::submit);
    // The frame follows the field's focus.
    connect(qApp, &QApplication::focusChanged, frame, [frame] { frame->update(); });

    QWidget* colourSection = column(form, 8, QStringLiteral("color"));
    colourSection->layout()->addWidget(sectionTitle(QStringLiteral("Couleur"), colourSection));
    auto* swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(8);
    for (TagColor colour : TagColors::allCases) {
        // Each swatch reports its own colour to pickColor, so the swatches need not know of one
        // another.
        auto* swatch = new TagColorSwatch(
            colour, colour == selected_, [this, colour] { pickColor(colour); }, tooltips, colourSection);
        // Kept so that pickColor can update the marks of the whole row.
        swatches_.append(swatch);
        swatchRow->addWidget(swatch);
    }
    swatchRow->addStretch(1);
    // QWidget::layout() returns a plain QLayout, which has no addLayout. The cast holds because
    // column() made the layout.
    static_cast<QVBoxLayout*>(colourSection->layout())->addLayout(swatchRow);
    sections->addWidget(colourSection);

    if (!mode.rename) {
        QWidget* suggested = column(form, 8, QStringLiteral("suggestions"));
        suggested->layout()->addWidget(sectionTitle(QStringLiteral("Suggestions"), suggested));
        auto* chipsHolder = new QWidget(suggested);
        auto* flow = new MoveFlowLayout(6, std::nullopt, chipsHolder);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString& suggestion : suggestions()) {
            auto* chip = new SuggestionChip(suggestion, chipsHolder);
            // Replaces whatever was typed, which enables the main button through refreshName. The
            // focus then goes to the field so that the suggestion can be edited; nothing is saved
            // yet.
            connect(chip, &QAbstractButton::clicked, this, [this, suggestion] {
                name_->setText(suggestion);
                name_->setFocus();
            });
            flow->addWidget(chip);
            chips_.append(chip);
        }
        suggested->layout()->addWidget(chipsHolder);
        sections->addWidget(suggested);

        QWidget* howTo = column(form, 10, QStringLiteral("howto"));
        howTo->layout()->addWidget(sectionTitle(QStringLiteral("Comment ça marche"), howTo));
        // The texts are held as UTF-8 bytes and decoded with fromUtf8 because they contain accents
        // and arrows. The symbol names are plain ASCII, so fromLatin1 is enough for them.
        struct Step {
            const char* symbol;
            const char* title;
            const char* text;
        };
        static constexpr Step steps[] = {
            {"hand.point.up.left.fill", "Assigner",
             "Clic droit sur une partie → menu Tags → cochez les tags à appliquer."},
            {"checkmark.square.fill", "Multi-sélection",
             "Sélectionnez plusieurs parties et utilisez la barre du bas pour les tagguer toutes d'un coup."},
            {"gearshape.2.fill", "Dossier intelligent",
             "Créez un dossier intelligent qui rassemble automatiquement toutes les parties portant un (ou "
             "plusieurs) tag(s)."},
        };
        for (const Step& step : steps) {
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            auto* icon = symbol(QString::fromLatin1(step.symbol), 11, Palette::accent.resolve(this), howTo);
            // Overrides the width of 11 set by symbol(), so that the icons sit in a column of 16
            // and the texts beside them line up.
            icon->setFixedWidth(16);
            icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            icon->setContentsMargins(0, 1, 0, 0);
            row->addWidget(icon, 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(text(QString::fromUtf8(step.title), 12, QFont::DemiBold,
                                  Palette::textTitle.resolve(this), howTo));
            QLabel* detail = text(QString::fromUtf8(step.text), 11, QFont::Normal, body, howTo);
            detail->setWordWrap(true);
            texts->addWidget(detail);
            row->addLayout(texts, 1);
            static_cast<QVBoxLayout*>(howTo->layout())->addLayout(row);
        }
        sections->addWidget(howTo);
    }
    // Takes the spare height, mainly in a rename, which has just the name and colour sections, so
    // that they stay at the top.
    sections->addStretch(1);
    scroll_->setWidget(form);
    // The stretch gives this area the height that the header and the footer leave, so the buttons
    // stay in view while the form scrolls.
    outer->addWidget(scroll_, 1);
    outer->addWidget(divider());

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(22, 14, 22, 14);
    footer->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Annuler"), this);
    primary_ =
        new QPushButton(mode.rename ? QStringLiteral("Renommer") : QStringLiteral("Créer le tag"), this);
    for (QPushButton* button : {cancel_, primary_}) {
        // Return in the name field already calls submit. A default button would be pressed by the
        // same key and could save twice, and an auto-default one could be made the default when
        // the dialog is shown.
        button->setAutoDefault(false);
        button->setDefault(false);
        footer->addWidget(button);
    }
    const QColor accent = Palette::accent.resolve(this);
    // The colours are written into the style as fixed values, and name() gives them without their
    // alpha. They are those of the scheme at construction.
    primary_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                           "border-radius: 5px; padding: 5px 14px; font-weight: 600; }"
                                           "QPushButton:disabled { background: %2; color: %3; }")
                                .arg(accent.name(), Palette::surfaceMuted.resolve(this).name(),
                                     Palette::textDisabled.resolve(this).name()));
    connect(cancel_, &QPushButton::clicked, this, &TagEditorSheet::reject);
    connect(primary_, &QPushButton::clicked, this, &TagEditorSheet::submit);
    outer->addLayout(footer);
    // Covers both the main Return key and the keypad's Enter, wherever the focus is in the sheet.
    // Qt maps this modifier to Command on macOS.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, key)), this);
        connect(shortcut, &QShortcut::activated, this, &TagEditorSheet::submit);
    }
    // Sets the starting state: a new tag has no name, so the clear button is hidden and the main
    // button disabled, while a rename starts with its current name in place.
    refreshName();
    name_->setFocus();
}

// Takes the short names given to column(), such as "name" or "color". The result is null for a
// section this mode does not have, for example "howto" in a rename.
QWidget* TagEditorSheet::section(const QString& name) const {
    return findChild<QWidget*>(QStringLiteral("corvane.tagEditor.") + name);
}

// The checks are repeated here because Return and the shortcuts do not pass through the main
// button and so ignore its disabled state. "  Blunder " is saved as "Blunder", and a name of
// spaces is not saved. The sheet stays open after the callback.
void TagEditorSheet::submit() {
    const QString trimmed = name_->text().trimmed();
    if (trimmed.isEmpty() || !onSave_)
        return;
    onSave_(trimmed, selected_);
}

// QDialog's version is not called, so Escape, the close button and Annuler leave the sheet open
// unless the callback closes it. With no callback set, nothing happens.
void TagEditorSheet::reject() {
    if (onCancel_)
        onCancel_();
}

void TagEditorSheet::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::background.resolve(this));
}

void TagEditorSheet::refreshName() {
    // Tests the raw text, while the next line tests the trimmed one: a name of two spaces can be
    // cleared but not submitted.
    clear_->setVisible(!name_->text().isEmpty());
    primary_->setEnabled(!name_->text().trimmed().isEmpty());
}

// Goes over all the swatches so that the mark also leaves the one chosen before. The colour is
// only remembered here and reaches the caller through submit.
void TagEditorSheet::pickColor(TagColor colour) {
    selected_ = colour;
    for (TagColorSwatch* swatch : swatches_)
        swatch->setSelected(swatch->color() == colour);
}

} // namespace corvane
