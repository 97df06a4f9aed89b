/*
 * Draws the column titles over the table and turns a left click on a sortable one into a new sort.
 * Painting and hit-testing both go through titles(), which asks the rows' own layout function for
 * its cells, so what is drawn, what is clickable and what the rows show line up at a given width.
 * The current sort only affects the accent and the chevron; reordering the games is left to
 * whoever listens to the signal.
 */
#include "app/tables/GameTableHeader.h"

#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/Typography.h"
#include "app/tables/GameTableRow.h"

#include <QMouseEvent>
#include <QPainter>

namespace corvane {

namespace {

using GameTableColumns::Column;
using LibraryQuery::SortKey;

constexpr int verticalMargin = 6;

QFont titleFont() {
    QFont f = Typography::sized(10, QFont::Bold);
    // One unit per pixel, as the rows below.
    f.setPixelSize(10);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return f;
}

QFont chevronFont() {
    QFont f = Typography::sized(8, QFont::Bold);
    f.setPixelSize(8);
    return f;
}

struct ColumnTitle {
    const char* text;
    std::optional<SortKey> key;
};

// Columns without a key take no click: mouseReleaseEvent skips them and they never become active.
ColumnTitle titleOf(Column column) {
    switch (column) {
    case Column::badge:
        return {"", std::nullopt};
    case Column::white:
        return {"Blanc", SortKey::white};
    case Column::black:
        return {"Noir", SortKey::black};
    case Column::result:
        return {"Résultat", SortKey::result};
    case Column::tags:
        return {"Tags", std::nullopt};
    case Column::timeControl:
        return {"Cadence", SortKey::time};
    case Column::moveCount:
        return {"Coups", std::nullopt};
    case Column::opening:
        return {"Ouverture", SortKey::eco};
    case Column::analysis:
        return {"Analyse", std::nullopt};
    case Column::date:
        return {"Date", SortKey::date};
    }
    return {"", std::nullopt};
}

} // namespace

GameTableHeader::GameTableHeader(GameTableOptions& options, QWidget* parent)
    : QWidget(parent), options_(&options) {
    setObjectName(QStringLiteral("corvane.browser.gameTableHeader"));
    // Qt no longer clears the background with this attribute, so paintEvent must cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A column shown or hidden changes the minimum width as well as the titles, hence both calls.
    connect(&options, &GameTableOptions::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void GameTableHeader::setSort(const std::optional<LibraryQuery::Sort>& sort) {
    // No signal is emitted from here, so a caller may hand back the sort it just received from
    // sortChanged without starting a loop.
    if (sort_ == sort)
        return;
    sort_ = sort;
    update();
}

LibraryQuery::Sort GameTableHeader::toggled(const std::optional<LibraryQuery::Sort>& sort, SortKey key) {
    const bool wasActive = sort && sort->key == key;
    const bool shownAscending = sort ? sort->ascending : true;
    // A newly chosen column starts descending, whatever the last one's direction; a second click
    // on it turns ascending, a third descending again. With no sort, white gives {white, false},
    // then {white, true}.
    return {key, wasActive && !shownAscending};
}

std::vector<GameTableHeader::Title> GameTableHeader::titles() const {
    std::vector<Title> out;
    if (!options_)
        return out;
    for (const auto& cell :
         GameTableColumns::layout(width(), options_->showTimeControl(), options_->showMoveCount())) {
        const ColumnTitle c = titleOf(cell.column);
        Title t;
        t.text = QString::fromUtf8(c.text).toUpper();
        t.key = c.key;
        // Without a key a column is never active, which also keeps the next line from reading an
        // empty sort_.
        t.active = c.key && sort_ && sort_->key == *c.key;
        t.chevronUp = t.active && sort_->ascending;
        t.rect = QRect(cell.x, 0, cell.width, height());
        out.push_back(t);
    }
    return out;
}

QSize GameTableHeader::sizeHint() const {
    // The font's height, 6 above and below, and 2 more: a font 12 high gives 26.
    const int h = QFontMetrics(titleFont()).height() + 2 * verticalMargin + 2;
    const bool time = options_ && options_->showTimeControl();
    const bool moves = !options_ || options_->showMoveCount();
    return {GameTableColumns::minimumWidth(time, moves), h};
}

QSize GameTableHeader::minimumSizeHint() const {
    return sizeHint();
}

void GameTableHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ColorScheme scheme = colorSchemeOf(this);
    // Has to come first and fill everything, as the widget is declared opaque.
    p.fillRect(rect(), Palette::backgroundDeep.resolve(scheme));
    const QFont font = titleFont();
    const QFontMetrics fm(font);
    const QFont chevron = chevronFont();
    const QFontMetrics cm(chevron);
    const QString down = QStringLiteral("▼");
    const QString up = QStringLiteral("▲");
    // Capital accents rise above the ascent: the titles get the bar's full height.
    const QRect content = rect();
    for (const Title& t : titles()) {
        if (t.text.isEmpty())
            continue;
        const QString chevronText = t.active ? (t.chevronUp ? up : down) : QString();
        // The 4 is the gap between title and chevron, counted in so that the title is elided early
        // enough to leave room for both.
        const int chevronWidth = t.active ? cm.horizontalAdvance(chevronText) + 4 : 0;
        const QString text =
            fm.elidedText(t.text, Qt::ElideRight, std::max(0, t.rect.width() - chevronWidth));
        const int textWidth = fm.horizontalAdvance(text);
        // Fixed-width titles that are not leading-aligned end at their right edge.
        const bool right =
            t.key && (*t.key == SortKey::result || *t.key == SortKey::time || *t.key == SortKey::date);
        // QRect::right() is the last column inside, hence the + 1. For a cell at 100, 80 wide, a
        // title of 40 and a chevron part of 12 start the text at 180 - 40 - 12 = 128.
        int x = right ? t.rect.right() + 1 - textWidth - chevronWidth : t.rect.left();
        p.setFont(font);
        p.setPen((t.active ? Palette::accent : Palette::textTertiary).resolve(scheme));
        p.drawText(QRect(x, content.top(), textWidth, content.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text);
        if (t.active) {
            p.setFont(chevron);
            p.setPen(Palette::accent.resolve(scheme));
            p.drawText(QRect(x + textWidth + 4, content.top(), chevronWidth, content.height()),
                       Qt::AlignVCenter | Qt::AlignLeft, chevronText);
        }
    }
    // Drawn last, over the titles' full-height boxes, as a hairline half a unit thick.
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Palette::border.resolve(scheme));
}

void GameTableHeader::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    for (const Title& t : titles()) {
        if (t.key && t.rect.contains(event->position().toPoint())) {
            // Stored before the signal goes out, so a slot that calls setSort with the same value
            // finds nothing to change.
            sort_ = toggled(sort_, *t.key);
            update();
            emit sortChanged(*sort_);
            return;
        }
    }
}

} // namespace corvane
