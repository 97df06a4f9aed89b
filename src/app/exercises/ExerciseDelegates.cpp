/*
 * Paints and sizes the rows of an exercise list and of a folder sidebar, and handles renaming,
 * help text and dragging for exercises. The delegates read what they show from the model through
 * roles and keep no row state. Painting, the rename field, help and the drag handle share the same
 * insets, dot size and capsule measurements, so a change to one layout number has to be carried to
 * the others. In the list view, a press first records whether it landed on a row's dot, and a
 * later drag start relies on that record. An opened rename is likewise remembered so that it can
 * be discarded.
 */
#include "app/exercises/ExerciseDelegates.h"

#include "app/exercises/ExerciseFolderListModel.h"
#include "app/exercises/ExerciseListModel.h"
#include "app/exercises/ExerciseRows.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"

#include <QAbstractItemView>
#include <QDrag>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace corvane {

namespace {

const QString missingSolution = QStringLiteral("sans solution");
const QString missingSolutionHelp =
    QStringLiteral("Ouvrez-le, jouez le coup à trouver, puis Ctrl+S — il rejoindra les séances.");
const QString dotHelp = QStringLiteral("Glisser vers un lot de la barre latérale");
constexpr int rowHeight = 28;
constexpr int dotSize = 7;

// Measuring and drawing both take their font from here, so a capsule's computed width fits the
// text painted in it.
QFont capsuleFont() {
    return Typography::sized(10, QFont::Medium);
}

// An option without a widget has no appearance to ask, so it falls back to light.
ColorScheme schemeOf(const QStyleOptionViewItem& option) {
    return option.widget ? colorSchemeOf(option.widget) : ColorScheme::light;
}

// The 12 extra pixels leave 6 on each side of the centred text.
int capsuleWidth(const QString& text) {
    return QFontMetrics(capsuleFont()).horizontalAdvance(text) + 12;
}

// Uses one colour twice: faded by opacity for the pill, at full strength for the text. It leaves
// its font and pen set on the painter, so the caller must set its own before drawing anything
// else.
void drawCapsule(QPainter* painter, const QRect& box, const QString& text, const QColor& color,
                 double opacity) {
    QColor fill = color;
    fill.setAlphaF(opacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(box), box.height() / 2.0, box.height() / 2.0);
    painter->fillPath(shape, fill);
    painter->setFont(capsuleFont());
    painter->setPen(color);
    painter->drawText(box, Qt::AlignCenter, text);
}

void drawRowSelection(QPainter* painter, const QStyleOptionViewItem& option) {
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, Palette::selection.resolve(schemeOf(option)));
}

} // namespace

void ExerciseRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    drawRowSelection(painter, option);
    const ColorScheme scheme = schemeOf(option);
    const QRect rect = option.rect.adjusted(10, 0, -10, 0);
    // A role without data converts to 0, and the cast does not check that the number is a known
    // state.
    const auto drill = ExerciseRows::Drill(index.data(ExerciseListModel::drillRole).toInt());
    painter->setPen(Qt::NoPen);
    painter->setBrush(ExerciseRows::dotColor(drill, scheme));
    painter->drawEllipse(QRectF(rect.left(), rect.center().y() - dotSize / 2.0 + 0.5, dotSize, dotSize));

    // This is the last free pixel on the right. Each capsule drawn moves it left, and the title
    // gets what remains.
    int right = rect.right();
    const int capsuleHeight = QFontMetrics(capsuleFont()).height() + 4;
    const int capsuleTop = rect.center().y() - capsuleHeight / 2 + 1;
    if (!index.data(ExerciseListModel::hasSolutionRole).toBool()) {
        const int width = capsuleWidth(missingSolution);
        // QRect's right edge is inclusive, hence the + 1. In a 300-pixel row starting at 0, right
        // is 289, so an 80-pixel capsule covers 210 to 289. Right then becomes 203, leaving a
        // 6-pixel gap before the theme capsule.
        drawCapsule(painter, QRect(right - width + 1, capsuleTop, width, capsuleHeight), missingSolution,
                    Palette::warning.resolve(scheme), 0.18);
        right -= width + 6;
    }
    if (const QString theme = index.data(ExerciseListModel::themeRole).toString(); !theme.isEmpty()) {
        const int width = capsuleWidth(theme);
        drawCapsule(painter, QRect(right - width + 1, capsuleTop, width, capsuleHeight), theme,
                    Palette::accent.resolve(scheme), 0.15);
        right -= width + 6;
    }
    // With the row at 0 and no capsule, the title starts at 27 and is 289 - 10 - 7 - 14 = 258
    // pixels wide, ending a few pixels short of right.
    const QRect title(rect.left() + dotSize + 10, rect.top(), right - rect.left() - dotSize - 14,
                      rect.height());
    // Must come before the elision below, which measures with the painter's current font.
    painter->setFont(Typography::sized(12, QFont::Normal));
    painter->setPen(Palette::textTitle.resolve(scheme));
    painter->drawText(
        title, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
        painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, title.width()));
    painter->restore();
}

QSize ExerciseRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight};
}

// Supplies just the widget; the base delegate still loads the title into it and writes it back.
// The parent owns the field.
QWidget* ExerciseRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex&) const {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("corvane.exercises.renameField"));
    field->setAccessibleName(QStringLiteral("Nouveau titre de l'exercice"));
    field->setFrame(false);
    return field;
}

void ExerciseRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex&) const {
    // The left inset of 27 equals the title's in paint, so the text does not jump sideways when
    // renaming starts.
    editor->setGeometry(option.rect.adjusted(10 + dotSize + 10, 3, -10, -3));
}

// Repeats paint's horizontal placement for this capsule, but spans the full row height to give an
// easier hover target. A solved exercise yields an empty rectangle, which contains no point.
QRect ExerciseRowDelegate::missingSolutionRect(const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (index.data(ExerciseListModel::hasSolutionRole).toBool())
        return {};
    const int width = capsuleWidth(missingSolution);
    return QRect(option.rect.right() - 10 - width + 1, option.rect.top(), width, option.rect.height());
}

QRect ExerciseRowDelegate::dotGrip(const QRect& row) {
    // The 7-point dot alone is a hard target: its inset and a few points beyond take the press too.
    return QRect(row.left(), row.top(), 10 + dotSize + 6, row.height());
}

bool ExerciseRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip) {
        // The capsule is tested first, so it wins if a very narrow row makes the two areas
        // overlap.
        const QString* help = missingSolutionRect(option, index).contains(event->pos()) ? &missingSolutionHelp
                              : dotGrip(option.rect).contains(event->pos())             ? &dotHelp
                                                                                        : nullptr;
        if (help) {
            if (tooltips_ && tooltips_->enabled())
                QToolTip::showText(event->globalPos(), *help, view);
            // The event counts as handled even when tooltips are off or unset, so the base class
            // cannot show a tooltip of its own here.
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void ExerciseListView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool onDot = index.isValid() &&
                       ExerciseRowDelegate::dotGrip(visualRect(index)).contains(event->position().toPoint());
    // A persistent index follows its row if the model changes before the drag begins, and turns
    // invalid if the row is removed.
    dotPressed_ = onDot ? QPersistentModelIndex(index) : QPersistentModelIndex();
    // Elsewhere on a row a press and move selects, as in any list; on a
    // selected row's dot it keeps the selection for the drag.
    setDragEnabled(onDot);
    QListView::mousePressEvent(event);
}

// Replaces the base version, which would drag the whole selection and remove rows after a move.
// Here the pressed row alone is dragged, and any change to the model is left to the drop's
// receiver.
void ExerciseListView::startDrag(Qt::DropActions supportedActions) {
    if (!dotPressed_.isValid())
        return;
    QMimeData* data = model()->mimeData({QModelIndex(dotPressed_)});
    if (!data)
        return;
    // Listeners are told before exec, which does not return until the drag ends. The drag object
    // takes ownership of the data, so they must not keep the pointer beyond it.
    emit dragStarting(data);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(supportedActions, Qt::MoveAction);
}

// Editing started from code also passes through this overload, so those renames are recorded too.
// A refused call keeps the earlier index.
bool ExerciseListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool opened = QListView::edit(index, trigger, event);
    if (opened)
        edited_ = index;
    return opened;
}

// A rename that ended normally leaves edited_ set; no field is found for it then, and the index is
// simply cleared.
void ExerciseListView::discardEdit() {
    // The field's delegate stops watching it before focus moves, so nothing commits.
    if (QWidget* field = indexWidget(edited_))
        closeEditor(field, QAbstractItemDelegate::NoHint);
    edited_ = QPersistentModelIndex();
}

void FolderRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = schemeOf(option);
    const QColor accent = Palette::accent.resolve(scheme);
    const bool chosen = option.state & QStyle::State_Selected;
    const bool target = index.data(ExerciseFolderListModel::dropTargetRole).toBool();
    const QRectF box = QRectF(option.rect).adjusted(6, 1, -6, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, 4, 4);
    if (target || chosen) {
        QColor fill = accent;
        // A drop target's stronger tint takes precedence when the row is also the chosen one.
        fill.setAlphaF(target ? 0.45 : 0.18);
        painter->fillPath(shape, fill);
    }
    if (target) {
        painter->setPen(QPen(accent, 1.5));
        painter->drawPath(shape);
    }

    const bool horsLot = index.data(ExerciseFolderListModel::isHorsLotRole).toBool();
    const QRect inner = option.rect.adjusted(14, 6, -14, -6);
    const int lineHeight = 18;
    const QRect line(inner.left(), inner.top(), inner.width(), lineHeight);
    const QColor symbolColor = chosen ? accent : Palette::textPrimary.resolve(scheme);
    const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
    painter->drawPixmap(QPoint(line.left(), line.center().y() - 7),
                        SymbolIcons::pixmap(horsLot ? QStringLiteral("tray") : QStringLiteral("folder"), 14,
                                            symbolColor, ratio));
    const QString count = index.data(ExerciseFolderListModel::countTextRole).toString();
    painter->setFont(Typography::sized(10, QFont::Normal, true));
    // The count is measured before the title is laid out because it decides the title's room. With
    // a 212-pixel line and a 15-pixel count, the title gets 212 - 20 - 15 - 8 = 169.
    const int countWidth = painter->fontMetrics().horizontalAdvance(count);
    painter->setPen(Palette::textPrimary.resolve(scheme));
    painter->drawText(line, Qt::AlignVCenter | Qt::AlignRight, count);
    painter->setFont(Typography::sized(12, chosen ? QFont::DemiBold : QFont::Normal));
    painter->setPen(chosen ? accent : Palette::textTitle.resolve(scheme));
    const QRect title(line.left() + 20, line.top(), line.width() - 20 - countWidth - 8, line.height());
    painter->drawText(
        title, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
        painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, title.width()));

    const QVariant progress = index.data(ExerciseFolderListModel::progressRole);
    // An invalid value means no bar at all, not an empty one.
    if (progress.isValid()) {
        // In a row starting at 0 the text line ends at pixel 23, so the track lies from 28 to 31,
        // inside the fixed height of 38.
        const QRectF track(inner.left(), line.bottom() + 5, inner.width(), 3);
        QColor trackColor = Palette::textTertiary.resolve(scheme);
        trackColor.setAlphaF(0.18);
        painter->setPen(Qt::NoPen);
        painter->setBrush(trackColor);
        painter->drawRoundedRect(track, 1.5, 1.5);
        const ExerciseRows::Progress values{index.data(ExerciseFolderListModel::upToDateRole).toInt(),
                                            index.data(ExerciseFolderListModel::totalRole).toInt()};
        // With nothing up to date the bare track stays. Otherwise the fill is the track width
        // times progress, which is not clamped, so the model must keep it between 0 and 1.
        if (const auto color = ExerciseRows::progressBarColor(values); color && values.upToDate > 0) {
            painter->setBrush(color->resolve(scheme));
            painter->drawRoundedRect(
                QRectF(track.left(), track.top(), track.width() * progress.toDouble(), 3), 1.5, 1.5);
        }
    }
    painter->restore();
}

QSize FolderRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The height is the same with or without a bar, and must leave room for the track's fixed
    // offset in paint.
    return {QStyledItemDelegate::sizeHint(option, index).width(), 38};
}

} // namespace corvane
