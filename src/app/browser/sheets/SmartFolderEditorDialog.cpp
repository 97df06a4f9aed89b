/*
 * Edits a smart folder's name and criteria in a sheet, with a SmartFolderEditor held by value as
 * the single state behind the controls. Controls write to that editor as the user types or clicks;
 * adding or removing a criterion changes it first, then buildContent rebuilds the middle of the
 * sheet from it. Toggling a chip only restyles the row, unless its criterion has become inactive.
 * The name field and the footer are made once and survive the rebuilds. Saving and cancelling go
 * out through callbacks, and the sheet does not close itself.
 */
#include "app/browser/sheets/SmartFolderEditorDialog.h"

#include "app/browser/sheets/SmartFolderOpeningPicker.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SegmentedPicker.h"
#include "app/look/SymbolIcons.h"
#include "app/look/ToneLabel.h"
#include "app/look/Typography.h"
#include "app/widgets/MoveFlowLayout.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The same title column for the name row and for the criteria rows, so the two parts of the sheet
// line up.
constexpr int labelWidth = 116;
using Kind = SmartFolderEditor::Kind;

// A tone, not a colour: the sheet can be open through a switch of scheme.
QLabel* label(const QString& text, double points, QFont::Weight weight, const AdaptiveColor& colour,
              QWidget* parent) {
    return new ToneLabel(text, Typography::sized(points, weight), colour, parent);
}

// The colour is baked into the pixmap, unlike the tone of a label: an icon keeps it until it is
// built again. Without a widget the pixmap is drawn at a ratio of 1.
QIcon symbolIcon(const QString& name, int points, const QColor& colour, const QWidget* widget) {
    return QIcon(SymbolIcons::pixmap(name, points, colour, widget ? widget->devicePixelRatioF() : 1.0));
}

} // namespace

// A click does not change the chip by itself. The dialog toggles the value in its editor, then
// calls setSelected with what the editor now holds, so the two cannot drift apart.
CriterionChip::CriterionChip(const QString& text, bool selected, QWidget* parent)
    : QAbstractButton(parent), selected_(selected) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void CriterionChip::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    // A selected chip is set in a heavier font and asks for another width, so the layout must
    // measure it again besides the repaint.
    updateGeometry();
    update();
}

// The weight has to be the one paintEvent uses for the same state, or the text would not fit its
// box. A text 40 wide gives a chip 58 wide.
QSize CriterionChip::sizeHint() const {
    const QFontMetrics metrics(Typography::sized(11, selected_ ? QFont::DemiBold : QFont::Normal));
    return {9 + metrics.horizontalAdvance(text()) + 9, 4 + metrics.height() + 4};
}

void CriterionChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the width of the 0.5 outline on each side, so that the stroke is not cut by the
    // widget's edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 5, 5);
    painter.fillPath(shape, selected_ ? Palette::accent.resolve(this) : Palette::surface.resolve(this));
    // Only an unselected chip gets an outline; a selected one stands out by its accent fill.
    if (!selected_) {
        QColor stroke = Palette::textTertiary.resolve(this);
        stroke.setAlphaF(0.3);
        painter.strokePath(shape, QPen(stroke, 0.5));
    }
    painter.setFont(Typography::sized(11, selected_ ? QFont::DemiBold : QFont::Normal));
    painter.setPen(selected_ ? QColor(Qt::white) : Palette::textPrimary.resolve(this));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// The argument is moved into editor_, so the body reads only the member. The fixed parts come
// first, then buildContent fills the holder between them, and the height is worked out last, once
// the rows can be measured.
SmartFolderEditorDialog::SmartFolderEditorDialog(SmartFolderEditor editor, AppTooltips* tooltips,
                                                 QWidget* parent)
    : QDialog(parent), editor_(std::move(editor)), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.smartFolderEditor"));
    // Takes the presenting window's scheme now, so the colours resolved below match it.
    ensurePolished();
    setWindowTitle(editor_.title);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(500, 380);
    setMaximumHeight(640);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(8);
    header->addWidget(label(editor_.title, 14, QFont::DemiBold, Palette::textTitle, this));
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    QLabel* nameLabel = label(QStringLiteral("Nom"), 11, QFont::Medium, Palette::textPrimary, this);
    nameLabel->setFixedWidth(labelWidth);
    nameRow->addWidget(nameLabel);
    name_ = new QLineEdit(editor_.name, this);
    name_->setPlaceholderText(QStringLiteral("Ma vue"));
    name_->setAccessibleName(QStringLiteral("Nom de la vue"));
    // The initial name went in through the field's constructor, before this connection. That
    // matters because refreshSave needs save_, which is made further down.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        editor_.name = text;
        refreshSave();
    });
    nameRow->addWidget(name_, 1);
    header->addLayout(nameRow);
    column->addLayout(header);
    column->addWidget(new SheetDivider(1.0, this));

    // The one slot that changes: buildContent empties it and refills it, while the header and
    // footer around it stay.
    contentHolder_ = new QVBoxLayout;
    contentHolder_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(contentHolder_, 1);
    column->addWidget(new SheetDivider(1.0, this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    footer->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Annuler"), this);
    save_ = new QPushButton(QStringLiteral("Enregistrer"), this);
    // QDialog presses its default button on a plain Return. With both flags off for these two,
    // Return in the name field neither saves nor cancels; saving by keyboard takes Ctrl.
    for (QPushButton* button : {cancel_, save_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        footer->addWidget(button);
    }
    connect(cancel_, &QPushButton::clicked, this, &SmartFolderEditorDialog::reject);
    connect(save_, &QPushButton::clicked, this, &SmartFolderEditorDialog::save);
    column->addLayout(footer);
    // Return and the keypad's Enter are distinct keys in Qt, so each needs its own shortcut.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, key)), this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // save() makes no check of its own, so the shortcut has to respect the button's state.
            if (save_->isEnabled())
                save();
        });
    }

    buildContent();
    refreshSave();
    // As tall as the rows ask, within the sheet's bounds.
    int ideal = sizeHint().height();
    if (scroll_) {
        const int rows =
            content_->hasHeightForWidth() ? content_->heightForWidth(560) : content_->sizeHint().height();
        ideal += rows - scroll_->sizeHint().height() + 2;
    }
    resize(560, std::clamp(ideal, 380, 640));
    name_->setFocus();
}

// Left to the base class, the children would be deleted after this class's members, and a signal
// sent as they close could still reach editor_.
SmartFolderEditorDialog::~SmartFolderEditorDialog() {
    // The controls edit the editor's state: they go before it does.
    const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    qDeleteAll(children);
}

// Gives an empty list for a kind that has no chips or no row at present. The chips are those of
// the latest build, so the list should be asked for again after a criterion is added or removed.
QList<CriterionChip*> SmartFolderEditorDialog::chips(Kind kind) const {
    return chips_.value(kind);
}

// The editor changes first because the rows and the menu of remaining kinds are both read back
// from it.
void SmartFolderEditorDialog::addCriterion(Kind kind) {
    editor_.addCriterion(kind);
    buildContent();
}

void SmartFolderEditorDialog::removeCriterion(Kind kind) {
    editor_.removeCriterion(kind);
    buildContent();
}

void SmartFolderEditorDialog::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::background.resolve(this));
}

// Replaces QDialog's version without calling it, so Escape and the cancel button only notify the
// owner, and the sheet stays open until the owner closes it. With no callback set, nothing
// happens.
void SmartFolderEditorDialog::reject() {
    if (onCancel_)
        onCancel_();
}

// Hands over the name and criteria as the editor prepares them for saving, not the raw fields.
// Callers make sure that saving is allowed.
void SmartFolderEditorDialog::save() {
    if (onSave_)
        onSave_(editor_.savedName(), editor_.saveCriteria());
}

void SmartFolderEditorDialog::refreshSave() {
    save_->setEnabled(editor_.canSave());
}

// Throws away the criteria area and builds it anew from editor_. What must outlive the old widgets
// is read first, the pointers to them are dropped next, and then one of two layouts is made: the
// message for no criteria, or the scrolling rows.
void SmartFolderEditorDialog::buildContent() {
    // Read while the old area still exists, and handed to the new one's bar at the end. It is 0 on
    // the first build and after the empty layout, which has no scroll area.
    const int scrolled = scroll_ ? scroll_->verticalScrollBar()->value() : 0;
    // The old picker's popover must not write its closing into the state.
    const bool pickerOpen = editor_.showOpeningsPopover;
    if (openingPicker_)
        delete openingPicker_->popover();
    // Puts the flag back as it was before the popover went, so the new picker starts from the
    // user's state.
    editor_.showOpeningsPopover = pickerOpen;
    discardItems(contentHolder_);
    // These all refer to widgets just discarded. The pointers must be null and not merely stale,
    // since the constructor, refreshColours and the end of this method test them to learn what the
    // current layout holds.
    rows_.clear();
    removers_.clear();
    chips_.clear();
    fields_.clear();
    colours_ = nullptr;
    openingPicker_ = nullptr;
    scroll_ = nullptr;
    empty_ = nullptr;

    // Made without a parent, because the widget that will hold it depends on the layout chosen
    // below; each branch adopts it.
    add_ = new QToolButton;
    add_->setObjectName(QStringLiteral("corvane.smartFolder.add"));
    add_->setText(QStringLiteral("Ajouter un critère"));
    add_->setIcon(symbolIcon(QStringLiteral("plus.circle"), 12, Palette::accent.resolve(this), this));
    add_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add_->setAutoRaise(true);
    add_->setFont(Typography::sized(12, QFont::Normal));
    add_->setPopupMode(QToolButton::InstantPopup);
    add_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* menu = new QMenu(add_);
    // Only the kinds the editor still offers are listed, which is why the menu is made again with
    // every build.
    for (Kind kind : editor_.availableKinds()) {
        QAction* action = menu->addAction(
            symbolIcon(SmartFolderEditor::symbol(kind), 14, Palette::textPrimary.resolve(this), this),
            SmartFolderEditor::label(kind));
        action->setObjectName(QStringLiteral("corvane.smartFolder.add.") + SmartFolderEditor::rawValue(kind));
        connect(action, &QAction::triggered, this, [this, kind] { addCriterion(kind); });
    }
    add_->setMenu(menu);
    // An empty menu means that no kind is left to add, so the button would open nothing.
    add_->setEnabled(!menu->actions().isEmpty());

    // Returns early with scroll_ left null, which tells the constructor to keep the plain size
    // hint and the next build to start from the top.
    if (editor_.active.isEmpty()) {
        content_ = new QWidget(this);
        auto* stack = new QVBoxLayout(content_);
        stack->setContentsMargins(16, 0, 16, 16);
        // Equal stretches above and below centre the message in the room left over the button.
        stack->addStretch(1);
        empty_ = label(QStringLiteral("Aucun critère — cette vue montre toutes les parties."), 12,
                       QFont::Normal, Palette::textTertiary, this);
        empty_->setAlignment(Qt::AlignCenter);
        empty_->setWordWrap(true);
        stack->addWidget(empty_);
        stack->addStretch(1);
        add_->setParent(content_);
        stack->addWidget(add_, 0, Qt::AlignHCenter);
        contentHolder_->addWidget(content_);
        return;
    }

    scroll_ = new QScrollArea(this);
    // Lets the rows take the viewport's width, so their hints wrap there; with the horizontal bar
    // off, a wider row could not be scrolled to.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget(scroll_);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(0);
    for (qsizetype i = 0; i < editor_.active.size(); ++i) {
        const Kind kind = editor_.active[i];
        stack->addWidget(buildRow(kind, i + 1 == editor_.active.size()));
        // Dividers go between rows only: three rows get two.
        if (i + 1 < editor_.active.size())
            stack->addWidget(new SheetDivider(0.4, content_));
    }
    stack->addSpacing(12);
    add_->setParent(content_);
    stack->addWidget(add_, 0, Qt::AlignLeft);
    // Takes up the spare height, so a few rows stay at the top instead of spreading out.
    stack->addStretch(1);
    scroll_->setWidget(content_);
    contentHolder_->addWidget(scroll_);
    scroll_->verticalScrollBar()->setValue(scrolled);
    if (openingPicker_) {
        // Lays the rows out now and not at the next pass of the event loop, so the picker already
        // has its place when syncPopover runs.
        content_->layout()->activate();
        openingPicker_->syncPopover();
    }
}

// Puts a title, a body and a remove button side by side, all aligned to the top because the body
// may be several lines tall. The row is recorded by kind together with its remove button.
QWidget* SmartFolderEditorDialog::buildRow(Kind kind, bool) {
    auto* row = new QWidget(content_);
    row->setObjectName(QStringLiteral("corvane.smartFolder.row.") + SmartFolderEditor::rawValue(kind));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(10);
    QLabel* title = label(SmartFolderEditor::label(kind), 12, QFont::Normal, Palette::textPrimary, row);
    title->setFixedWidth(labelWidth);
    title->setContentsMargins(0, 3, 0, 0);
    line->addWidget(title, 0, Qt::AlignTop | Qt::AlignLeft);

    auto* body = new QVBoxLayout;
    body->setSpacing(4);
    // A kind may have no control; its row then shows the title and the hint, if there is one.
    if (QWidget* control = buildControl(kind)) {
        control->setParent(row);
        // A control of fixed width, such as a date field, sits at the left; an empty alignment
        // lets the others fill the column.
        const bool fixed = control->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed;
        body->addWidget(control, 0, fixed ? Qt::AlignLeft : Qt::Alignment());
    } else {
        body->addSpacing(0);
    }
    const QString hint = SmartFolderEditor::hint(kind);
    if (!hint.isEmpty()) {
        QLabel* hintLabel = label(hint, 10, QFont::Normal, Palette::textTertiary, row);
        hintLabel->setWordWrap(true);
        body->addWidget(hintLabel);
    }
    line->addLayout(body, 1);

    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("corvane.smartFolder.remove.") + SmartFolderEditor::rawValue(kind));
    remove->setAutoRaise(true);
    remove->setIcon(
        symbolIcon(QStringLiteral("minus.circle.fill"), 13, Palette::textTertiary.resolve(this), this));
    remove->setIconSize(QSize(13, 13));
    remove->setCursor(Qt::PointingHandCursor);
    // Without the tooltip service the button would have only its icon, so the text is given as its
    // accessible name.
    if (tooltips_)
        tooltips_->give(remove, QStringLiteral("Retirer ce critère"));
    else
        remove->setAccessibleName(QStringLiteral("Retirer ce critère"));
    connect(remove, &QToolButton::clicked, this, [this, kind] { removeCriterion(kind); });
    line->addWidget(remove, 0, Qt::AlignTop);
    removers_.insert(kind, remove);
    rows_.insert(kind, row);
    return row;
}

// Makes the editing part of a row without a parent, which buildRow then supplies. Each control is
// filled from editor_ before its signal is connected, so showing a value does not count as an
// edit.
QWidget* SmartFolderEditorDialog::buildControl(Kind kind) {
    // Shared by the text criteria: the member pointer says which field of the editor to read now
    // and to write on each change.
    const auto textField = [this, kind](const QString& placeholder, QString SmartFolderEditor::*field) {
        auto* edit = new QLineEdit(editor_.*field);
        edit->setPlaceholderText(placeholder);
        connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            editor_.*field = text;
            // Matters for the player's name, on which the colour choice may depend. For the other
            // text fields it leaves the state as it was, or returns at once when there is no
            // player row.
            refreshColours();
        });
        fields_.insert(kind, edit);
        return edit;
    };
    switch (kind) {
    case Kind::openings:
        openingPicker_ = new SmartFolderOpeningPicker(editor_, tooltips_);
        return openingPicker_;
    case Kind::player: {
        auto* holder = new QWidget;
        auto* stack = new QVBoxLayout(holder);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(6);
        QLineEdit* edit =
            textField(QStringLiteral("Pseudo du joueur (ex : oskaldo)"), &SmartFolderEditor::playerName);
        edit->setParent(holder);
        stack->addWidget(edit);
        // Each pair is the label shown and the value stored in playerColor. The order here is that
        // of the segments, so the picked index leads straight to the value.
        const std::array<std::pair<QString, QString>, 3> options{
            {{QStringLiteral("Blanc ou noir"), QString()},
             {QStringLiteral("Blanc"), QStringLiteral("white")},
             {QStringLiteral("Noir"), QStringLiteral("black")}}};
        auto* segments = new SegmentedPicker({options[0].first, options[1].first, options[2].first}, holder);
        colours_ = segments->group();
        for (int i = 0; i < 3; ++i)
            if (editor_.playerColor == options[i].second)
                segments->setSelected(i);
        // The options are local to this call, so the slot keeps its own copy.
        connect(segments, &SegmentedPicker::picked, this,
                [this, options](int index) { editor_.playerColor = options[std::size_t(index)].second; });
        stack->addWidget(segments);
        // Sets the segments' first enabled state, which needs colours_ and so has to follow the
        // lines that make them.
        refreshColours();
        return holder;
    }
    case Kind::opponent:
        return textField(QStringLiteral("Le pseudo contient…"), &SmartFolderEditor::opponentText);
    case Kind::freeText:
        return textField(QStringLiteral("Texte recherché (ouverture, pseudo…)"),
                         &SmartFolderEditor::searchText);
    case Kind::dateFrom:
    case Kind::dateTo: {
        // Both date kinds share this code; `kind` chooses the starting date here and is passed to
        // pickDate with each new day.
        auto* picker = new QDateEdit((kind == Kind::dateFrom ? editor_.dateFrom : editor_.dateTo).date());
        picker->setObjectName(QStringLiteral("corvane.smartFolder.date.") +
                              SmartFolderEditor::rawValue(kind));
        picker->setCalendarPopup(true);
        picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(picker, &QDateEdit::dateChanged, this,
                [this, kind](const QDate& day) { editor_.pickDate(kind, day); });
        return picker;
    }
    case Kind::timeClasses:
    case Kind::results:
        return chipRow(kind);
    case Kind::tags: {
        auto* holder = new QWidget;
        auto* flow = new MoveFlowLayout(6, std::nullopt, holder);
        flow->setContentsMargins(0, 0, 0, 0);
        QList<CriterionChip*> chips;
        // The chips follow the order of availableTags, and refreshChips pairs the two by index, so
        // no tag may be skipped here.
        for (const auto& tag : editor_.availableTags) {
            auto* chip =
                new CriterionChip(tag.name, editor_.criteria.requiredTagIDs.contains(tag.id), holder);
            // The id is copied because `tag` is only a reference for the length of the loop.
            connect(chip, &QAbstractButton::clicked, this, [this, id = tag.id] {
                editor_.toggleTag(id);
                refreshChips(Kind::tags);
            });
            flow->addWidget(chip);
            chips.append(chip);
        }
        chips_.insert(kind, chips);
        return holder;
    }
    // Nothing to set: having the row is the whole criterion.
    case Kind::analyzedOnly:
        return nullptr;
    }
    return nullptr;
}

// Serves the two kinds with a fixed set of values. Chips are added in the order of the editor's
// value list, which refreshChips relies on to match them again by index.
QWidget* SmartFolderEditorDialog::chipRow(Kind kind) {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    const bool times = kind == Kind::timeClasses;
    if (times && tooltips_)
        tooltips_->give(holder,
                        QStringLiteral("S'applique aux parties en ligne (Lichess / chess.com). Les PGN "
                                       "locaux sans cadence connue sont inclus."));
    const QSet<QString>& set = times ? editor_.criteria.timeClasses : editor_.criteria.results;
    QList<CriterionChip*> chips;
    for (const auto& value : times ? SmartFolderEditor::timeClassChips() : SmartFolderEditor::resultChips()) {
        auto* chip = new CriterionChip(value.label, set.contains(value.value), holder);
        if (!value.tooltip.isEmpty() && tooltips_)
            tooltips_->give(chip, value.tooltip);
        // Toggles the value in the editor before the refresh, since the chips are restyled from
        // the editor's sets and not from the click.
        connect(chip, &QAbstractButton::clicked, this, [this, kind, v = value.value] {
            if (kind == Kind::timeClasses)
                editor_.toggleTimeClass(v);
            else
                editor_.toggleResult(v);
            refreshChips(kind);
        });
        line->addWidget(chip);
        chips.append(chip);
    }
    line->addStretch(1);
    chips_.insert(kind, chips);
    return holder;
}

// Brings a row's chips in line with the editor after a toggle. If time classes held one value and
// it is clicked off, the kind is no longer active and the sheet is rebuilt; with two values held,
// one chip is restyled and the row stays.
void SmartFolderEditorDialog::refreshChips(Kind kind) {
    // The last chip deselected takes its row away.
    if (!editor_.isActive(kind)) {
        buildContent();
        // The rebuild has replaced the chips and their map, so there is nothing left to restyle.
        return;
    }
    const QList<CriterionChip*> chips = chips_.value(kind);
    if (kind == Kind::tags) {
        for (qsizetype i = 0; i < chips.size(); ++i)
            chips[i]->setSelected(editor_.criteria.requiredTagIDs.contains(editor_.availableTags[i].id));
        return;
    }
    const auto& values =
        kind == Kind::timeClasses ? SmartFolderEditor::timeClassChips() : SmartFolderEditor::resultChips();
    const QSet<QString>& set =
        kind == Kind::timeClasses ? editor_.criteria.timeClasses : editor_.criteria.results;
    // setSelected returns early for a chip already in the right state, so going over the whole row
    // repaints only what changed.
    for (qsizetype i = 0; i < chips.size(); ++i)
        chips[i]->setSelected(set.contains(values[i].value));
}

// Enables or disables the colour segments as the editor decides. Called on every text edit, it
// does nothing while no player row is shown, as buildContent has then left colours_ null.
void SmartFolderEditorDialog::refreshColours() {
    if (!colours_)
        return;
    const bool enabled = editor_.isPlayerColorEnabled();
    for (QAbstractButton* button : colours_->buttons())
        button->setEnabled(enabled);
}

} // namespace corvane
