/*
 * Shows a game's tags as label and value rows, with fixed rows on the engine under a divider, or a
 * short notice when there is no document. A new document, its tagsChanged signal and a palette
 * change all lead to rebuild, which throws the old rows away and makes new ones from the current
 * tags instead of updating labels in place. The static functions turn tags into text without
 * touching a widget; rebuild then lays out what headerRows and engineRows return.
 */
#include "app/inspector/InfoTabView.h"

#include "app/look/Palette.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "core/model/GameDocument.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <charconv>
#include <cstdint>
#include <string>

namespace corvane {

namespace {

// Digits with an optional leading minus, within 64 bits.
std::optional<std::int64_t> decimalInteger(const QString& text) {
    const std::string s = text.toStdString();
    if (s.empty())
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars reports an overflow as an error but simply stops at the first foreign character,
    // so the end has to be checked too: "300s" would otherwise pass as 300.
    if (error != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

// A value on one line, cut at its end with "…" when too long.
class ElidedValue : public QLabel {
  public:
    ElidedValue(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
        setTextFormat(Qt::PlainText);
        setToolTip(QString());
        // With the Ignored policy the layout disregards the text's own width, so a long value is
        // cut instead of widening the panel.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(0);
        // The rows are handed out as plain QLabel pointers, whose text() may be the shortened
        // form; the property keeps the whole value readable through them.
        setProperty("fullText", text);
        QLabel::setText(text);
    }
    const QString& fullText() const { return full_; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        // Cuts from full_ and not from text(), so a label that grows again gets back the
        // characters it had lost.
        QLabel::setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
        QLabel::resizeEvent(event);
    }

  private:
    QString full_;
};

class Divider : public QWidget {
  public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Palette::borderStrong.resolve(this));
    }
};

} // namespace

QString InfoTabView::formattedPlayer(const QString& name, const std::optional<QString>& rating) {
    if (!rating || rating->isEmpty())
        return name;
    return name + QStringLiteral(" (") + *rating + QLatin1Char(')');
}

std::optional<QString> InfoTabView::formattedTimeControl(const std::optional<QString>& value) {
    if (!value || value->isEmpty() || *value == QLatin1String("-"))
        return std::nullopt;
    const QStringList pieces = value->split(QLatin1Char('+'), Qt::SkipEmptyParts);
    // A value made of plus signs alone leaves no pieces, and pieces[0] below needs one.
    if (pieces.isEmpty())
        return *value;
    const auto base = decimalInteger(pieces[0]);
    if (!base)
        return *value;
    // A missing or unreadable increment counts as 0: "180" and "180+x" both give "3+0".
    std::int64_t increment = 0;
    if (pieces.size() > 1)
        increment = decimalInteger(pieces[1]).value_or(0);
    const QString basePart =
        *base % 60 != 0 ? QString::number(*base) + QLatin1Char('s') : QString::number(*base / 60);
    return basePart + QLatin1Char('+') + QString::number(increment);
}

std::vector<InfoTabView::Row> InfoTabView::headerRows(const GameTags& tags) {
    const auto tag = [&tags](const char* key) -> std::optional<QString> {
        const auto found = tags.other.constFind(QLatin1String(key));
        if (found == tags.other.constEnd())
            return std::nullopt;
        return *found;
    };
    std::vector<Row> rows;
    rows.push_back({QStringLiteral("Blancs"), formattedPlayer(tags.white, tag("WhiteElo"))});
    rows.push_back({QStringLiteral("Noirs"), formattedPlayer(tags.black, tag("BlackElo"))});
    rows.push_back({QStringLiteral("Résultat"), GameResultInfo::rawValue(tags.result)});
    // The players and the result have a row whatever their value; from here on a tag without
    // usable content leaves its row out.
    if (const auto timeControl = formattedTimeControl(tag("TimeControl")))
        rows.push_back({QStringLiteral("Cadence"), *timeControl});
    if (tags.event != QLatin1String("?"))
        rows.push_back({QStringLiteral("Événement"), tags.event});
    if (tags.date != QLatin1String("????.??.??"))
        rows.push_back({QStringLiteral("Date"), tags.date});
    if (const auto eco = tag("ECO"); eco && !eco->isEmpty())
        rows.push_back({QStringLiteral("ECO"), *eco});
    if (const auto opening = tag("Opening"); opening && !opening->isEmpty())
        rows.push_back({QStringLiteral("Ouverture"), *opening});
    return rows;
}

int InfoTabView::labelPixelWidth(const QWidget* widget) {
    // A point is 1/72 inch: at 96 dpi the 70 points make 93.3, rounded to 93 pixels.
    return qRound(labelWidth * widget->logicalDpiX() / 72.0);
}

std::vector<InfoTabView::Row> InfoTabView::engineRows() {
    return {{QStringLiteral("Moteur"), QStringLiteral("Stockfish d20")},
            {QStringLiteral("Profondeur"), QStringLiteral("12 (batch) / 24+ (enrichissement)")}};
}

InfoTabView::InfoTabView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("corvane.infoTab"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    empty_ = new QLabel(noGameText, this);
    empty_->setObjectName(QStringLiteral("corvane.infoEmpty"));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setFont(Typography::regular13());
    layout_->addWidget(empty_);
    layout_->addStretch(1);
    rebuild();
}

void InfoTabView::setDocument(GameDocument* document) {
    if (document_ == document)
        return;
    // Without this, tag changes in the former document would go on rebuilding the view.
    if (document_)
        disconnect(document_, nullptr, this, nullptr);
    document_ = document;
    if (document_)
        connect(document_, &GameDocument::tagsChanged, this, &InfoTabView::rebuild);
    rebuild();
}

std::vector<std::pair<QLabel*, QLabel*>> InfoTabView::shownRows() const {
    return rows_;
}

void InfoTabView::rebuild() {
    // The labels are children of the box and go with it, so rows_, which points at them, has to be
    // emptied in the same step. On the first call the pointer is null, which delete accepts.
    delete rowsBox_;
    rowsBox_ = nullptr;
    rows_.clear();
    setTextColor(empty_, Palette::textQuaternary.resolve(this));
    empty_->setVisible(!document_);
    if (!document_)
        return;

    rowsBox_ = new QWidget(this);
    auto* column = new QVBoxLayout(rowsBox_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QColor labelColor = Palette::textTertiary.resolve(this);
    const QColor valueColor = Palette::textContrast.resolve(this);
    const auto addRow = [&](const Row& row) {
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(row.label, rowsBox_);
        label->setTextFormat(Qt::PlainText);
        label->setFont(Typography::regular11());
        label->setFixedWidth(labelPixelWidth(this));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setTextColor(label, labelColor);
        auto* value = new ElidedValue(row.value, rowsBox_);
        value->setFont(Typography::regular13());
        setTextColor(value, valueColor);
        line->addWidget(label, 0, Qt::AlignVCenter);
        line->addWidget(value, 1, Qt::AlignVCenter);
        column->addLayout(line);
        rows_.emplace_back(label, value);
    };
    for (const Row& row : headerRows(document_->tags()))
        addRow(row);
    column->addWidget(new Divider(rowsBox_));
    for (const Row& row : engineRows())
        addRow(row);
    // Index 1 lies between the notice and the stretch, which keeps the rows at the top of the
    // panel.
    layout_->insertWidget(1, rowsBox_);
}

void InfoTabView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The label colours are resolved once, in rebuild, so a new palette needs new rows. The flag
    // ignores a palette change that reaches this widget during the rebuild, which would otherwise
    // start another one inside it.
    if (event->type() == QEvent::PaletteChange && !rebuilding_) {
        rebuilding_ = true;
        rebuild();
        rebuilding_ = false;
    }
}

} // namespace corvane
