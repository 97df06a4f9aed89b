/*
 * Shows what installing a pack would change, lets the user adjust it, and hands the resulting plan
 * to a callback; the installation itself is not done here. The plan lives in the items model:
 * check boxes and conflict radios both change it through setPlan, whose planChanged signal makes
 * followPlan bring buttons and notices in line. The constructor builds header, body and footer,
 * each of which may leave callbacks in colourings_, and only then runs colour and followPlan,
 * since both need the finished widgets. Wording that depends on the plan comes from the free
 * functions at the top.
 */
#include "app/packs/PackInstallSheet.h"

#include "app/about/AboutWindow.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "core/util/CountText.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace corvane {

// ---- Texts ------------------------------------------------------------------------------

namespace PackInstallTexts {

namespace {

// Chooses the pattern on n == 1 alone, so 0 takes the plural one, then puts the grouped number at
// %1: 3 with "%1 étude" and "%1 études" gives "3 études". The patterns are plain char pointers
// with accented letters, hence fromUtf8.
QString counted(qint64 n, const char* one, const char* many) {
    return QString::fromUtf8(n == 1 ? one : many).arg(groupedNumber(n));
}

} // namespace

// French adjectives agree with their noun: "exercice" is masculine, "étude" and "partie" are
// feminine, so the label needs the kind as well as the verdict. "Mise à jour" and "Déjà là" do not
// vary. The switch has no default, which lets compiler warnings point at a verdict added later;
// until it is handled, its label would be empty.
QString verdictLabel(PackItemVerdict verdict, PackItemKind kind) {
    const bool masculine = kind == PackItemKind::exercise;
    switch (verdict) {
    case PackItemVerdict::new_:
        return masculine ? QStringLiteral("Nouveau") : QStringLiteral("Nouvelle");
    case PackItemVerdict::update:
        return QStringLiteral("Mise à jour");
    case PackItemVerdict::identical:
        return QStringLiteral("Déjà là");
    case PackItemVerdict::locallyModified:
        return masculine ? QStringLiteral("Modifié par vous") : QStringLiteral("Modifiée par vous");
    }
    return {};
}

QString verdictExplanation(PackItemVerdict verdict) {
    switch (verdict) {
    case PackItemVerdict::new_:
        return QStringLiteral("Vous ne l'avez pas encore.");
    case PackItemVerdict::update:
        return QStringLiteral(
            "Vous l'avez, l'auteur en a publié une nouvelle version, et vous n'y aviez pas touché.");
    case PackItemVerdict::identical:
        return QStringLiteral("Vous l'avez déjà, au mot près — il n'y a rien à réécrire.");
    case PackItemVerdict::locallyModified:
        return QStringLiteral("Vous avez modifié votre version. Rien ne sera remplacé sans votre accord.");
    }
    return {};
}

// ItemDelegate draws these symbols in its rows. The conflict box in makeBody spells out the hand
// symbol again, so a change for locallyModified has to be made in both places to keep them alike.
QString verdictSymbol(PackItemVerdict verdict) {
    switch (verdict) {
    case PackItemVerdict::new_:
        return QStringLiteral("plus.circle.fill");
    case PackItemVerdict::update:
        return QStringLiteral("arrow.triangle.2.circlepath.circle.fill");
    case PackItemVerdict::identical:
        return QStringLiteral("checkmark.circle");
    case PackItemVerdict::locallyModified:
        return QStringLiteral("hand.raised.circle.fill");
    }
    return {};
}

// Turns the free text of the author field into an address worth showing, or into nothing, in which
// case makeHeader leaves out both the link and the dot before it. A missing or blank field, text
// that does not parse, and a scheme other than http or https all end as nullopt.
std::optional<QUrl> authorLinkURL(const std::optional<QString>& authorURL) {
    if (!authorURL)
        return std::nullopt;
    QString text = authorURL->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Has to come before parsing: without a scheme QUrl reads a bare host as a relative path,
    // host() is then empty, and the test below would turn the address down.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("https://"));
    // StrictMode makes malformed text invalid, where the default tolerant mode would try to repair
    // it. The host test is separate because a URL can be valid without having a host.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    // The result is later opened outside the app, so the scheme is held to the two web ones. A
    // file address with a server name has a host and passes the test above, but stops here.
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    return url;
}

// Keeps the host only, so path and query are not shown; makeHeader puts the full address in the
// tooltip instead. QUrl stores hosts in lower case, so one spelling of the prefix is enough.
QString linkLabel(const QUrl& url) {
    QString host = url.host();
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

// Three cases by comparison: installed 2 against pack 3 announces the newer version, 3 against 3
// says it is already there, and the last return is reached only when the installed one is ahead,
// as with 4 against 3.
QString versionNotice(qint64 installed, qint64 pack) {
    if (installed < pack)
        return QStringLiteral("Vous avez la version %1 de ce paquet, celle-ci est la %2.")
            .arg(installed)
            .arg(pack);
    if (installed == pack)
        return QStringLiteral("Vous avez déjà la version %1 de ce paquet.").arg(installed);
    return QStringLiteral("Vous avez la version %1, plus récente que celle-ci (%2).")
        .arg(installed)
        .arg(pack);
}

QString kindCountText(qint64 n, PackItemKind kind) {
    switch (kind) {
    case PackItemKind::study:
        return counted(n, "%1 étude", "%1 études");
    case PackItemKind::exercise:
        return counted(n, "%1 exercice", "%1 exercices");
    case PackItemKind::game:
        return counted(n, "%1 partie", "%1 parties");
    }
    return {};
}

// Joins one phrase for each verdict that occurs, in a fixed order, and skips the zeros. For
// studies with 2 new, 3 identical and 1 to refile it gives "2 nouvelles, 3 déjà là dont 1 à
// ranger". With all counts at zero the result is an empty string.
QString verdictSummaryText(const PackVerdictCounts& counts, PackItemKind kind, qsizetype refiles) {
    const bool masculine = kind == PackItemKind::exercise;
    QStringList phrases;
    if (counts.new_ >= 1)
        phrases << (masculine ? counted(counts.new_, "%1 nouveau", "%1 nouveaux")
                              : counted(counts.new_, "%1 nouvelle", "%1 nouvelles"));
    if (counts.update >= 1)
        phrases << counted(counts.update, "%1 mise à jour", "%1 mises à jour");
    // The refile count is worded as a share of the identical items, so it hangs on their phrase
    // instead of getting its own. When there are no identical items it is not mentioned, whatever
    // its value.
    if (counts.identical >= 1)
        phrases << counted(counts.identical, "%1 déjà là", "%1 déjà là") +
                       (refiles >= 1 ? QStringLiteral(" dont %1 à ranger").arg(groupedNumber(refiles))
                                     : QString());
    if (counts.locallyModified >= 1)
        phrases << (masculine
                        ? counted(counts.locallyModified, "%1 modifié par vous", "%1 modifiés par vous")
                        : counted(counts.locallyModified, "%1 modifiée par vous", "%1 modifiées par vous"));
    return phrases.join(QLatin1String(", "));
}

// Names the kind when all conflicts share it, otherwise falls back to a neutral word: two studies
// give "2 études", a study and a game give "2 éléments".
QString conflictTitle(const QList<PackItemPlan>& conflicts) {
    const qint64 n = conflicts.size();
    const bool oneKind = std::all_of(conflicts.begin(), conflicts.end(), [&](const PackItemPlan& entry) {
        return entry.item.kind == conflicts.front().item.kind;
    });
    // all_of is true for an empty list, so the n > 0 test is what keeps front() from being called
    // on one. An empty list takes the neutral wording.
    const QString phrase = oneKind && n > 0 ? kindCountText(n, conflicts.front().item.kind)
                                            : counted(n, "%1 élément", "%1 éléments");
    return QStringLiteral("Vous avez modifié %1 de ce paquet.").arg(phrase);
}

// Tells a pack that is already here from one whose items were unticked or set aside. An empty plan
// counts as all identical, because all_of holds for no entries. followPlan sets this text on every
// change, but shows it only while the plan changes nothing.
QString nothingToInstallText(const PackInstallPlan& plan) {
    const bool allIdentical =
        std::all_of(plan.entries.begin(), plan.entries.end(),
                    [](const PackItemPlan& e) { return e.verdict == PackItemVerdict::identical; });
    return allIdentical
               ? QStringLiteral("Vous avez déjà tout ce que contient ce paquet — il n'y a rien à installer.")
               : QStringLiteral("Rien à installer avec ces réglages : tout est décoché ou laissé de côté.");
}

// Follows the order of allCases rather than that of the entries, so the summary rows come in the
// same order for different packs. Kinds without an entry are left out, which gives makeBody a
// total of at least 1 for each row.
std::vector<PackItemKind> presentKinds(const PackInstallPlan& plan) {
    std::vector<PackItemKind> kinds;
    for (PackItemKind kind : PackItemKinds::allCases)
        if (plan.verdictCounts(kind).total() >= 1)
            kinds.push_back(kind);
    return kinds;
}

// The knight stands in for a cover that is missing or empty; a cover made of spaces counts as
// present and is shown as it is.
QString coverText(const PackMetadata& metadata) {
    return metadata.coverEmoji && !metadata.coverEmoji->isEmpty() ? *metadata.coverEmoji
                                                                  : QStringLiteral("♞");
}

// Takes the locale's long format and removes the weekday, so "dddd d MMMM yyyy" becomes "d MMMM
// yyyy" and "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy". The conversion to local time comes before
// date(), since near midnight a stamp in UTC can fall on another day than the user's.
QString longDate(const QDateTime& date, const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(QLatin1String("dddd"));
    // What stood between the weekday and the rest ("dddd d MMMM", "dddd, MMMM d").
    while (!format.isEmpty() && (format.front() == u',' || format.front().isSpace()))
        format.remove(0, 1);
    return locale.toString(date.toLocalTime().date(), format.trimmed());
}

// A description of spaces or line breaks counts as none, so makeBody adds no empty label with its
// spacing.
std::optional<QString> trimmedDescription(const PackMetadata& metadata) {
    if (!metadata.description)
        return std::nullopt;
    const QString text = metadata.description->trimmed();
    // The explicit optional is needed: nullopt and a bare QString have no common type for the
    // conditional operator.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace PackInstallTexts

// ---- Items model ------------------------------------------------------------------------

PackInstallItemsModel::PackInstallItemsModel(PackInstallPlan plan, QObject* parent)
    : QAbstractListModel(parent), plan_(std::move(plan)) {}

// The single way into plan_ after construction: both setIncluded and the sheet's chooseResolution
// come through here. The early return on an equal plan also ends the circle in which followPlan
// checks a radio, the radio sets a resolution and the resolution sets a plan.
void PackInstallItemsModel::setPlan(PackInstallPlan plan) {
    if (plan == plan_)
        return;
    // Has to be worked out before the move below, while both plans can still be compared. A full
    // reset makes views drop their current item and scroll position, so it is kept for a changed
    // number of rows; otherwise dataChanged repaints the rows in place. With zero rows there is no
    // valid range to announce, hence the emptiness test.
    const bool sameRows = plan.entries.size() == plan_.entries.size();
    if (!sameRows)
        beginResetModel();
    plan_ = std::move(plan);
    if (!sameRows)
        endResetModel();
    else if (!plan_.entries.isEmpty())
        emit dataChanged(index(0), index(int(plan_.entries.size()) - 1));
    // Sent last, so listeners find the new plan in place and the views already told about it.
    emit planChanged();
}

// Rows outside the plan are ignored. The entry is passed on by its id, and settingIncluded returns
// a changed copy, so setPlan can still compare old and new. Only the range is tested here; the
// rule about identical items is applied by setData. Mind the argument order: bool and int convert
// into each other silently.
void PackInstallItemsModel::setIncluded(bool included, int row) {
    if (row < 0 || row >= plan_.entries.size())
        return;
    setPlan(plan_.settingIncluded(included, plan_.entries[row].id()));
}

// A flat list: a valid parent is a row, and rows have no children.
int PackInstallItemsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(plan_.entries.size());
}

// Enum values travel as int in the custom roles, and ItemDelegate casts them back. The explanation
// is served twice: the tooltip can be switched off, while the accessible text is given regardless,
// so screen readers do not depend on that setting.
QVariant PackInstallItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.parent().isValid() || index.row() >= plan_.entries.size())
        return {};
    const PackItemPlan& entry = plan_.entries[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return entry.displayTitle();
    case Qt::CheckStateRole:
        return int(entry.isIncluded ? Qt::Checked : Qt::Unchecked);
    case Qt::ToolTipRole:
        // Asked again on each request, so a changed setting applies at the next hover without any
        // signal. If no function was set, tooltips are shown.
        if (tooltipsEnabled_ && !tooltipsEnabled_())
            return {};
        return displayedTooltip(PackInstallTexts::verdictExplanation(entry.verdict));
    case Qt::AccessibleTextRole:
        return PackInstallTexts::verdictExplanation(entry.verdict);
    case verdictRole:
        return int(entry.verdict);
    case kindRole:
        return int(entry.item.kind);
    case includedRole:
        return entry.isIncluded;
    default:
        return {};
    }
}

// Entry point for the delegate's clicks and keys. Testing the flags first refuses identical items
// and invalid indexes, for which flags returns none. Only Qt::Checked includes the item; any other
// value excludes it.
bool PackInstallItemsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    setIncluded(value.toInt() == Qt::Checked, index.row());
    return true;
}

Qt::ItemFlags PackInstallItemsModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.parent().isValid() || index.row() >= plan_.entries.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // There is nothing to write for an identical item: its box stays as planned.
    if (plan_.entries[index.row()].verdict != PackItemVerdict::identical)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// ---- Widgets ----------------------------------------------------------------------------

namespace {

// Returns a reference to the palette entry, not a resolved colour, so the caller can resolve it
// for its own widget. locallyModified leaves the switch to reach the last line, which also covers
// a value outside the enum.
const AdaptiveColor& verdictColor(PackItemVerdict verdict) {
    switch (verdict) {
    case PackItemVerdict::new_:
        return Palette::accent;
    case PackItemVerdict::update:
        return Palette::success;
    case PackItemVerdict::identical:
        return Palette::textTertiary;
    case PackItemVerdict::locallyModified:
        break;
    }
    return Palette::warning;
}

// Replaces the alpha instead of multiplying it, so transparency already in the colour is lost. The
// colour is taken by value, and the caller's copy stays as it was.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent, bool wraps = true) {
    auto* label = new QLabel(text, parent);
    // Pack texts come from someone else's file: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(wraps);
    return label;
}

// Reserves the space and notes the symbol's name and size as properties, but sets no picture. The
// label stays blank until paintSymbol runs from a colourings_ callback, so each use needs such a
// callback. The extra 2 leaves one pixel free on each side.
QLabel* symbolLabel(const QString& symbol, int points, const AdaptiveColor& tint, QWidget* parent) {
    auto* label = new QLabel(parent);
    const int px = QFontInfo(Typography::sized(points, QFont::Normal)).pixelSize();
    label->setFixedSize(px + 2, px + 2);
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("corvaneSymbol", symbol);
    label->setProperty("corvaneSymbolSize", px);
    Q_UNUSED(tint);
    return label;
}

// Second half of symbolLabel: reads back the two properties it stored. Drawing here rather than at
// creation lets the picture be made again in the new tint after a palette change, and at the pixel
// ratio of the label at that time.
void paintSymbol(QLabel* label, const AdaptiveColor& tint) {
    const int px = label->property("corvaneSymbolSize").toInt();
    label->setPixmap(SymbolIcons::pixmap(label->property("corvaneSymbol").toString(), px, tint.resolve(label),
                                         label->devicePixelRatioF()));
}

// One line that gives way to its neighbours: the end is cut with "…" rather than clipped.
class ElidedLabel : public QLabel {
  public:
    using QLabel::QLabel;
    // Lets a layout squeeze the label down to the width of four ellipses, whereas QLabel would ask
    // for room for its text. sizeHint is not overridden, so the full width is still preferred when
    // there is space.
    QSize minimumSizeHint() const override {
        return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 4, QLabel::minimumSizeHint().height()};
    }

  protected:
    // Replaces QLabel's painting altogether: alignment, wrapping and rich text set on the label
    // have no effect, and the text always runs left on one line. It is cut again for the current
    // width at each paint, so resizing needs no extra work.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

// A rounded box behind its content: a fill and a hairline, each from a palette colour.
class Box : public QWidget {
  public:
    Box(std::function<QColor(const QWidget*)> fill, std::function<QColor(const QWidget*)> stroke,
        double width, QWidget* parent)
        : QWidget(parent), fill_(std::move(fill)), stroke_(std::move(stroke)), width_(width) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the path, so half of it would fall outside the widget and be
        // clipped. Pulling the box in by half the line width, 0.4 on each side for a width of 0.8,
        // keeps the whole line visible.
        const QRectF r = QRectF(rect()).adjusted(width_ / 2, width_ / 2, -width_ / 2, -width_ / 2);
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        p.fillPath(path, fill_(this));
        p.setPen(QPen(stroke_(this), width_));
        p.drawPath(path);
    }

  public:
    // May be set after construction, as makeHeader does for the cover tile. Setting it does not
    // repaint, so set it before the box is shown.
    double radius = 6;

  private:
    std::function<QColor(const QWidget*)> fill_;
    std::function<QColor(const QWidget*)> stroke_;
    double width_;
};

// The colour functions hold a reference to tint and use it at each paint, so the argument must
// outlive the box. The callers pass Palette members; a temporary would dangle. One tint serves
// both parts, at alpha 0.10 for the fill and 0.25 for the line.
Box* tintedBox(const AdaptiveColor& tint, QWidget* parent) {
    return new Box([&tint](const QWidget* w) { return withAlpha(tint.resolve(w), 0.10); },
                   [&tint](const QWidget* w) { return withAlpha(tint.resolve(w), 0.25); }, 0.5, parent);
}

Box* panelBox(QWidget* parent) {
    return new Box([](const QWidget* w) { return Palette::surface.resolve(w); },
                   [](const QWidget* w) { return Palette::border.resolve(w); }, 0.8, parent);
}

// The author's address: its host, drawn as a link, opened in the browser.
class LinkButton : public QAbstractButton {
  public:
    LinkButton(const QUrl& url, QWidget* parent) : QAbstractButton(parent), url_(url) {
        setText(PackInstallTexts::linkLabel(url));
        setCursor(Qt::PointingHandCursor);
        setFont(Typography::sized(11, QFont::Normal));
        connect(this, &QAbstractButton::clicked, this, [this] { openInWorkspaceOrSay(this, url_); });
    }
    // QAbstractButton has no text-based hint of its own, so the size is measured from the host
    // name here, with two spare pixels each way.
    QSize sizeHint() const override { return fontMetrics().size(Qt::TextSingleLine, text()) + QSize(2, 2); }

  protected:
    // The colour is resolved at each paint, so the link follows a palette change and needs no
    // entry in colourings_.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(Palette::accent.resolve(this));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }

  private:
    QUrl url_;
};

// One plan entry: check box, verdict symbol, title, badge.
class ItemDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Shared by painting, sizing and hit testing; the row height and the place of the box both
    // depend on them.
    static constexpr int padX = 8, padY = 3, spacing = 9;

    // Depends on the fonts and the style but not on the index, which the list's uniform item sizes
    // require. Text 15 high beside a box of 16 gives 16 + 6 + 2 = 24. The width of 200 is nominal.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const int text = QFontMetrics(Typography::sized(12, QFont::Normal)).height();
        const int box = indicator(option.widget).height();
        return {200, std::max(text, box) + 2 * padY + 2};
    }

    // Lays a row out from both ends: box and symbol from the left, badge from the right, and the
    // title gets what remains between them. The base class is not called, so no selection, hover
    // or focus is drawn. It needs option.widget, which the item view fills in, for the style and
    // the colours.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QWidget* w = option.widget;
        const auto verdict = PackItemVerdict(index.data(PackInstallItemsModel::verdictRole).toInt());
        const auto kind = PackItemKind(index.data(PackInstallItemsModel::kindRole).toInt());
        const bool included = index.data(PackInstallItemsModel::includedRole).toBool();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (verdict == PackItemVerdict::identical)
            p->setOpacity(PackInstallSheet::identicalOpacity);
        const QRect row = option.rect.adjusted(padX, padY, -padX, -padY);

        QStyleOptionButton box;
        box.rect = checkRect(option);
        box.state = (included ? QStyle::State_On : QStyle::State_Off);
        if (index.flags() & Qt::ItemIsUserCheckable)
            box.state |= QStyle::State_Enabled;
        w->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, w);

        // QRect::right() is the last pixel inside the rectangle, so + 1 gives the first one after
        // the box.
        int x = box.rect.right() + 1 + spacing;
        const QColor tint = verdictColor(verdict).resolve(w);
        const int symbolPx = QFontInfo(Typography::sized(11, QFont::Normal)).pixelSize();
        const QPixmap symbol = SymbolIcons::pixmap(PackInstallTexts::verdictSymbol(verdict), symbolPx, tint,
                                                   p->device()->devicePixelRatioF());
        // The symbol sits in a column 14 wide whatever its own size, so titles line up from row to
        // row: a symbol of 11 is moved right by (14 - 11) / 2 = 1.
        p->drawPixmap(QRect(x + (14 - symbolPx) / 2, row.center().y() - symbolPx / 2, symbolPx, symbolPx),
                      symbol);
        x += 14 + spacing;

        const QFont badgeFont = Typography::sized(10, QFont::Medium);
        const QString badge = PackInstallTexts::verdictLabel(verdict, kind);
        const QFontMetrics bm(badgeFont);
        const QSize badgeSize(bm.horizontalAdvance(badge) + 12, bm.height() + 4);
        // Also allows for the inclusive right edge: with row.right() at 499 and a badge 60 wide,
        // left is 440 and the badge covers 440 to 499, flush with the row.
        const QRect badgeRect(row.right() - badgeSize.width() + 1, row.center().y() - badgeSize.height() / 2,
                              badgeSize.width(), badgeSize.height());
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(badgeRect), badgeRect.height() / 2.0, badgeRect.height() / 2.0);
        p->fillPath(capsule, withAlpha(tint, 0.12));
        p->setFont(badgeFont);
        p->setPen(tint);
        p->drawText(badgeRect, Qt::AlignCenter, badge);

        const QFont titleFont = Typography::sized(12, QFont::Normal);
        p->setFont(titleFont);
        p->setPen((included ? Palette::textTitle : Palette::textTertiary).resolve(w));
        // Ends 8 pixels before the badge, so it can only be worked out once the badge has been
        // measured. Long titles are cut in the middle, which keeps both their beginning and their
        // end readable.
        const QRect titleRect(x, row.top(), badgeRect.left() - 8 - x, row.height());
        p->drawText(
            titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetrics(titleFont).elidedText(index.data().toString(), Qt::ElideMiddle, titleRect.width()));
        p->restore();
    }

    // Toggles on a left release over the box, or on Space or Select, and only through the model's
    // setData. From there planChanged updates the rest of the sheet. Returning false for other
    // events leaves them to the view.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            return false;
        bool toggle = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Uses the same rectangle as paint, so the clickable area stays on the drawn box,
            // widened by 3 pixels on each side to make it easier to hit. Clicks on the title do
            // nothing.
            toggle = mouse->button() == Qt::LeftButton &&
                     checkRect(option).adjusted(-3, -3, 3, 3).contains(mouse->position().toPoint());
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        }
        if (!toggle)
            return false;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, int(checked ? Qt::Unchecked : Qt::Checked), Qt::CheckStateRole);
    }

    // Asks the style, so that sizing, drawing and hit testing agree with the box the platform
    // draws. 16 by 16 is used only when there is no widget to ask.
    static QSize indicator(const QWidget* w) {
        const QStyle* style = w ? w->style() : nullptr;
        return style ? QSize(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w),
                             style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, w))
                     : QSize(16, 16);
    }
    // Centred by hand. In a row 24 high starting at 0, center().y() is 11, and 11 - 8 + 1 = 4 puts
    // a box of 16 on 4 to 19, with 4 pixels free above and below.
    static QRect checkRect(const QStyleOptionViewItem& option) {
        const QSize size = indicator(option.widget);
        return {option.rect.left() + padX, option.rect.center().y() - size.height() / 2 + 1, size.width(),
                size.height()};
    }
};

} // namespace

PackInstallSheet::PackInstallSheet(PackInstallPlan plan, std::function<void()> onCancel,
                                   std::function<void(const PackInstallPlan&)> onInstall,
                                   AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), items_(new PackInstallItemsModel(std::move(plan), this)),
      onCancel_(std::move(onCancel)), onInstall_(std::move(onInstall)), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.packInstall.sheet"));
    setMinimumSize(520, 480);
    // The function is kept by the model and called much later, so it holds a QPointer: once the
    // tooltips object is gone it answers false instead of reaching a dead object. Without such an
    // object, tooltips are off from the start.
    if (tooltips_)
        items_->setTooltipsEnabled([t = QPointer<AppTooltips>(tooltips_)] { return t && t->enabled(); });
    else
        items_->setTooltipsEnabled([] { return false; });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Each line adds its own callback to colourings_, so its colour is first set by the colour()
    // call at the end of the constructor and again after each palette change.
    const auto divider = [this] {
        auto* line = new QWidget(this);
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        colourings_.push_back([line] {
            QPalette p = line->palette();
            p.setColor(QPalette::Window, Palette::border.resolve(line));
            line->setPalette(p);
        });
        return line;
    };
    // The three builders read the plan, so items_ has to exist by now. makeFooter also creates
    // cancel_ and install_, which the shortcuts and followPlan below use.
    layout->addWidget(makeHeader());
    layout->addWidget(divider());
    layout->addWidget(makeBody(), 1);
    layout->addWidget(divider());
    layout->addWidget(makeFooter());

    // Goes through the button's click, so Escape and the button share one path to onCancel_. The
    // context limits the shortcut to times when the focus is in the sheet or one of its children.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, cancel_, &QPushButton::click);
    // Return and Enter are separate keys in Qt, the main one and the one on the keypad. Both call
    // install() directly and so pass by the button's disabled state, which is why install() tests
    // the plan itself.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &PackInstallSheet::install);
    }
    connect(items_, &PackInstallItemsModel::planChanged, this, &PackInstallSheet::followPlan);
    // First run of the callbacks gathered by the builders. Labels made by symbolLabel are blank
    // before this. followPlan comes next to set the button, the notices and the radio for the plan
    // the sheet was opened with.
    colour();
    followPlan();
}

// Reads only the pack's metadata, which the sheet's own edits do not touch, so nothing in the
// header is refreshed afterwards except its colours.
QWidget* PackInstallSheet::makeHeader() {
    const PackMetadata& meta = plan().metadata;
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(22, 16, 22, 16);
    row->setSpacing(12);

    auto* tile = panelBox(header);
    tile->radius = 10;
    tile->setFixedSize(46, 46);
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    auto* cover =
        plainLabel(PackInstallTexts::coverText(meta), Typography::sized(24, QFont::Normal), tile, false);
    cover->setObjectName(QStringLiteral("corvane.packInstall.cover"));
    cover->setAlignment(Qt::AlignCenter);
    tileLayout->addWidget(cover);
    row->addWidget(tile, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout();
    column->setSpacing(3);
    auto* titleLine = new QHBoxLayout();
    titleLine->setSpacing(8);
    auto* name = plainLabel(meta.name, Typography::sized(15, QFont::DemiBold), header);
    name->setObjectName(QStringLiteral("corvane.packInstall.name"));
    titleLine->addWidget(name, 1, Qt::AlignBaseline);
    auto* version = plainLabel(QStringLiteral("version %1").arg(meta.version),
                               Typography::sized(11, QFont::Normal), header, false);
    titleLine->addWidget(version, 0, Qt::AlignBaseline | Qt::AlignRight);
    column->addLayout(titleLine);

    auto* authorLine = new QHBoxLayout();
    authorLine->setSpacing(5);
    const QFont small = Typography::sized(11, QFont::Normal);
    // Collects the labels that share the secondary text colour, so one callback can handle them
    // all. The vector is copied into that callback; the labels themselves belong to the header.
    std::vector<QLabel*> secondary{version};
    auto* author = new ElidedLabel(QStringLiteral("par %1").arg(meta.author), header);
    author->setTextFormat(Qt::PlainText);
    author->setFont(small);
    author->setObjectName(QStringLiteral("corvane.packInstall.author"));
    authorLine->addWidget(author);
    secondary.push_back(author);
    if (const auto url = PackInstallTexts::authorLinkURL(meta.authorURL)) {
        auto* dot = plainLabel(QStringLiteral("·"), small, header, false);
        authorLine->addWidget(dot);
        secondary.push_back(dot);
        authorLink_ = new LinkButton(*url, header);
        authorLink_->setObjectName(QStringLiteral("corvane.packInstall.authorLink"));
        // The button shows the host alone, so the tooltip is where the user can read the whole
        // address before opening it.
        giveTooltip(tooltips_, authorLink_, url->toString());
        authorLine->addWidget(authorLink_);
    }
    auto* dot = plainLabel(QStringLiteral("·"), small, header, false);
    authorLine->addWidget(dot);
    secondary.push_back(dot);
    auto* date = plainLabel(PackInstallTexts::longDate(meta.createdAt), small, header, false);
    date->setObjectName(QStringLiteral("corvane.packInstall.date"));
    authorLine->addWidget(date);
    secondary.push_back(date);
    authorLine->addStretch();
    column->addLayout(authorLine);
    row->addLayout(column, 1);

    colourings_.push_back([name, secondary] {
        setTextColor(name, Palette::textTitle.resolve(name));
        for (QLabel* label : secondary)
            setTextColor(label, Palette::textSecondary.resolve(label));
    });
    colourings_.push_back([cover] { setTextColor(cover, Palette::textTitle.resolve(cover)); });
    return header;
}

// Built once from the opening plan. Later edits reach it only through items_, the radio buttons,
// the warning below them and the final notice; the summary and the conflict title are not written
// again.
QWidget* PackInstallSheet::makeBody() {
    const PackInstallPlan& p = plan();
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("corvane.packInstall.body"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(22, 20, 22, 20);
    stack->setSpacing(18);

    // Builds a tinted box with a symbol and a wrapping text, and registers its colours. textOut is
    // for callers that change the text later; others pass nullptr.
    const auto callout = [this, content](const QString& symbol, const AdaptiveColor& tint,
                                         const QString& text, QLabel** textOut) {
        auto* box = tintedBox(tint, content);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 9, 12, 9);
        row->setSpacing(8);
        auto* icon = symbolLabel(symbol, 12, tint, box);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* label = plainLabel(text, Typography::sized(12, QFont::Normal), box);
        row->addWidget(label, 1);
        // tint is held by reference and read long after makeBody has returned, so callout must be
        // given a Palette member, as tintedBox must, and not a local colour.
        colourings_.push_back([icon, label, &tint] {
            paintSymbol(icon, tint);
            setTextColor(label, Palette::textPrimary.resolve(label));
        });
        if (textOut)
            *textOut = label;
        return box;
    };

    if (p.installedPackVersion) {
        auto* notice =
            callout(QStringLiteral("clock.arrow.circlepath"), Palette::accent,
                    PackInstallTexts::versionNotice(*p.installedPackVersion, p.metadata.version), nullptr);
        notice->setObjectName(QStringLiteral("corvane.packInstall.versionNotice"));
        stack->addWidget(notice);
    }
    if (const auto description = PackInstallTexts::trimmedDescription(p.metadata)) {
        auto* label = plainLabel(*description, Typography::sized(12, QFont::Normal), content);
        label->setObjectName(QStringLiteral("corvane.packInstall.description"));
        colourings_.push_back([label] { setTextColor(label, Palette::textPrimary.resolve(label)); });
        stack->addWidget(label);
    }

    // What the pack holds and what it becomes here: by verdict, so edits leave it be.
    auto* summary = panelBox(content);
    summary->setObjectName(QStringLiteral("corvane.packInstall.summary"));
    auto* grid = new QGridLayout(summary);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(7);
    QFont heading = Typography::sized(11, QFont::DemiBold);
    heading.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    heading.setCapitalization(QFont::AllUppercase);
    std::vector<QLabel*> headings{
        plainLabel(QStringLiteral("Ce paquet contient"), heading, summary, false),
        plainLabel(QStringLiteral("Chez vous, ça donnera"), heading, summary, false)};
    grid->addWidget(headings[0], 0, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(headings[1], 0, 1, Qt::AlignLeft | Qt::AlignTop);
    std::vector<QLabel*> strong, titled;
    // Row 0 holds the two headings.
    int r = 1;
    for (PackItemKind kind : PackInstallTexts::presentKinds(p)) {
        const PackVerdictCounts counts = p.verdictCounts(kind);
        auto* count = plainLabel(PackInstallTexts::kindCountText(counts.total(), kind),
                                 Typography::sized(12, QFont::Medium), summary, false);
        auto* phrase = plainLabel(PackInstallTexts::verdictSummaryText(counts, kind, p.refileCount(kind)),
                                  Typography::sized(12, QFont::Normal), summary);
        grid->addWidget(count, r, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(phrase, r, 1, Qt::AlignTop);
        strong.push_back(count);
        titled.push_back(phrase);
        ++r;
    }
    grid->setColumnStretch(1, 1);
    colourings_.push_back([headings, strong, titled] {
        for (QLabel* l : headings)
            setTextColor(l, Palette::textSecondary.resolve(l));
        for (QLabel* l : strong)
            setTextColor(l, Palette::textTitle.resolve(l));
        for (QLabel* l : titled)
            setTextColor(l, Palette::textPrimary.resolve(l));
    });
    stack->addWidget(summary);

    disclosure_ = new QToolButton(content);
    disclosure_->setObjectName(QStringLiteral("corvane.packInstall.disclosure"));
    disclosure_->setText(QStringLiteral("Voir le détail élément par élément"));
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure_->setArrowType(Qt::RightArrow);
    disclosure_->setCheckable(true);
    disclosure_->setAutoRaise(true);
    disclosure_->setFont(Typography::sized(12, QFont::Normal));
    colourings_.push_back([d = disclosure_] { setTextColor(d, Palette::textPrimary.resolve(d)); });
    // The button's toggled signal drives setShowsDetail, which turns the arrow and shows or hides
    // the list below. Both start in the closed state: arrow to the right, list hidden.
    stack->addWidget(disclosure_);
    list_ = new QListView(content);
    list_->setObjectName(QStringLiteral("corvane.packInstall.items"));
    list_->setModel(items_);
    // setItemDelegate does not take ownership, so the list is made the delegate's parent and
    // deletes it along with itself.
    list_->setItemDelegate(new ItemDelegate(list_));
    // Lets the view measure one row and use it for all, which is right as long as
    // ItemDelegate::sizeHint ignores the index.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMaximumHeight(detailMaxHeight);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setContentsMargins(0, 6, 0, 6);
    list_->viewport()->setAutoFillBackground(false);
    list_->setVisible(false);
    stack->addWidget(list_);
    connect(disclosure_, &QToolButton::toggled, this, &PackInstallSheet::setShowsDetail);

    // The box exists only when the opening plan has conflicts. Without it resolutions_ stays
    // empty, and followPlan uses that as the sign that there is neither a radio nor a warning to
    // update.
    const QList<PackItemPlan> conflicts = p.conflicts();
    if (!conflicts.isEmpty()) {
        auto* box = tintedBox(Palette::warning, content);
        box->setObjectName(QStringLiteral("corvane.packInstall.conflicts"));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(10);
        auto* headingRow = new QHBoxLayout();
        headingRow->setSpacing(8);
        auto* icon = symbolLabel(QStringLiteral("hand.raised.circle.fill"), 14, Palette::warning, box);
        headingRow->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* title = plainLabel(PackInstallTexts::conflictTitle(conflicts),
                                 Typography::sized(12, QFont::DemiBold), box);
        title->setObjectName(QStringLiteral("corvane.packInstall.conflictTitle"));
        auto* line = plainLabel(QStringLiteral("Rien ne sera remplacé sans votre accord."),
                                Typography::sized(11, QFont::Normal), box);
        texts->addWidget(title);
        texts->addWidget(line);
        headingRow->addLayout(texts, 1);
        column->addLayout(headingRow);
        auto* group = new QButtonGroup(box);
        // The order matters: resolutionButton uses the numeric value of PackConflictResolution as
        // an index into the buttons pushed here. Reordering this array or the enum alone would tie
        // the plan to the wrong radio.
        const std::array<std::pair<PackConflictResolution, const char*>, 3> options{
            {{PackConflictResolution::keepMine, "Garder mes versions (recommandé)"},
             {PackConflictResolution::takeTheirs, "Prendre celles du paquet"},
             {PackConflictResolution::keepBoth, "Installer les deux côte à côte"}}};
        for (const auto& [resolution, text] : options) {
            auto* radio = new QRadioButton(QString::fromUtf8(text), box);
            radio->setFont(Typography::sized(12, QFont::Normal));
            group->addButton(radio);
            column->addWidget(radio);
            resolutions_.push_back(radio);
            // Within the group, one choice fires toggled twice, off for the old radio and on for
            // the new. Acting only on the second gives one plan change per choice.
            connect(radio, &QRadioButton::toggled, this, [this, resolution](bool on) {
                if (on)
                    chooseResolution(resolution);
            });
        }
        // Its visibility is left to followPlan, which shows it only while takeTheirs is the
        // current resolution.
        takeTheirsWarning_ =
            plainLabel(QStringLiteral("Vos versions modifiées seront remplacées par celles du paquet."),
                       Typography::sized(11, QFont::Normal), box);
        takeTheirsWarning_->setObjectName(QStringLiteral("corvane.packInstall.takeTheirsWarning"));
        column->addWidget(takeTheirsWarning_);
        // Captures this and reads the radios when it runs, not when it is registered.
        colourings_.push_back([this, icon, title, line] {
            paintSymbol(icon, Palette::warning);
            setTextColor(title, Palette::textTitle.resolve(title));
            setTextColor(line, Palette::textPrimary.resolve(line));
            setTextColor(takeTheirsWarning_, Palette::warning.resolve(takeTheirsWarning_));
            for (QRadioButton* radio : resolutions_)
                setTextColor(radio, Palette::textPrimary.resolve(radio));
        });
        stack->addWidget(box);
    }

    auto* footnote = new QHBoxLayout();
    footnote->setSpacing(8);
    auto* shield = symbolLabel(QStringLiteral("checkmark.shield"), 11, Palette::textTertiary, content);
    footnote->addWidget(shield, 0, Qt::AlignTop);
    auto* safety = plainLabel(QStringLiteral("Vos progressions, étiquettes et analyses sont conservées."),
                              Typography::sized(11, QFont::Normal), content);
    footnote->addWidget(safety, 1);
    colourings_.push_back([shield, safety] {
        paintSymbol(shield, Palette::textTertiary);
        setTextColor(safety, Palette::textTertiary.resolve(safety));
    });
    stack->addLayout(footnote);

    // Created without a text: followPlan fills nothingText_ and decides whether the box is shown,
    // and both happen before the constructor ends.
    nothingNotice_ = callout(QStringLiteral("info.circle"), Palette::textTertiary, QString(), &nothingText_);
    nothingNotice_->setObjectName(QStringLiteral("corvane.packInstall.nothingToInstall"));
    nothingText_->setObjectName(QStringLiteral("corvane.packInstall.nothingToInstallText"));
    stack->addWidget(nothingNotice_);
    stack->addStretch();
    // Comes after the layout is in place, as QScrollArea expects; a layout added to the content
    // later would not show up by itself.
    scroll->setWidget(content);
    return scroll;
}

QWidget* PackInstallSheet::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(22, 14, 22, 14);
    row->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Annuler"), footer);
    cancel_->setObjectName(QStringLiteral("corvane.packInstall.cancel"));
    install_ = new QPushButton(QStringLiteral("Installer"), footer);
    install_->setObjectName(QStringLiteral("corvane.packInstall.install"));
    install_->setDefault(true);
    row->addWidget(cancel_);
    row->addWidget(install_);
    // The callback may be empty, in which case the button does nothing. The sheet does not close
    // itself; that is left to whoever supplied the callback.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (onCancel_)
            onCancel_();
    });
    connect(install_, &QPushButton::clicked, this, &PackInstallSheet::install);
    return footer;
}

// Runs from the disclosure button's toggled signal and can also be called directly. In a direct
// call setChecked fires that signal and enters here once more; by then the button agrees, so it
// goes no deeper.
void PackInstallSheet::setShowsDetail(bool shows) {
    showsDetail_ = shows;
    if (disclosure_->isChecked() != shows)
        disclosure_->setChecked(shows);
    disclosure_->setArrowType(shows ? Qt::DownArrow : Qt::RightArrow);
    list_->setVisible(shows);
    if (shows) {
        // As tall as its rows, up to the cap.
        const int rows = items_->rowCount();
        const int row = rows ? list_->sizeHintForRow(0) : 0;
        list_->setFixedHeight(std::min(detailMaxHeight, rows * row + 12 + 2));
    }
}

// The sheet offers one choice for all conflicts, so the first one speaks for the rest. keepMine is
// the answer when there are none.
PackConflictResolution PackInstallSheet::currentResolution() const {
    const QList<PackItemPlan> conflicts = plan().conflicts();
    return conflicts.isEmpty() ? PackConflictResolution::keepMine : conflicts.front().resolution;
}

// Does not touch any widget: the warning and the radios follow from planChanged, so a choice made
// in code and one made by click end in the same state.
void PackInstallSheet::chooseResolution(PackConflictResolution resolution) {
    items_->setPlan(plan().settingResolution(resolution));
}

// Shared by the button and the keyboard shortcuts. A plan that changes nothing is not handed on;
// otherwise onInstall_ gets the plan with the edits made so far.
void PackInstallSheet::install() {
    if (plan().changesNothing())
        return;
    if (onInstall_)
        onInstall_(plan());
}

QAbstractButton* PackInstallSheet::authorLink() const {
    return authorLink_;
}

// Relies on the buttons having been added in the numeric order of the enum. Gives nullptr when the
// sheet has no conflict box, or for a value past the last button.
QRadioButton* PackInstallSheet::resolutionButton(PackConflictResolution resolution) const {
    const auto at = size_t(resolution);
    return at < resolutions_.size() ? resolutions_[at] : nullptr;
}

// Brings every widget that depends on the plan in line with it, from scratch each time, so it does
// not matter which edit came before. It runs once at the end of the constructor and then after
// each planChanged.
void PackInstallSheet::followPlan() {
    const PackInstallPlan& p = plan();
    const bool nothing = p.changesNothing();
    install_->setEnabled(!nothing);
    nothingNotice_->setVisible(nothing);
    nothingText_->setText(PackInstallTexts::nothingToInstallText(p));
    // Guards both the radio and takeTheirsWarning_, as they are created together in the conflict
    // box.
    if (!resolutions_.empty()) {
        const PackConflictResolution current = currentResolution();
        QRadioButton* radio = resolutionButton(current);
        // Checking the radio calls chooseResolution and may lead back here through planChanged.
        // The nested call finds the radio already checked, so it stops there; after a click by the
        // user the radio is checked from the start.
        if (!radio->isChecked())
            radio->setChecked(true);
        takeTheirsWarning_->setVisible(current == PackConflictResolution::takeTheirs);
    }
}

// Applies the colours that are stored in widgets and so do not follow the palette by themselves.
// The flag tells changeEvent to ignore a palette change that arrives while this runs, which would
// otherwise start the whole pass again.
void PackInstallSheet::colour() {
    colouring_ = true;
    // The callbacks must not add to colourings_, because growing the vector would invalidate this
    // loop. They hold raw pointers to widgets of the sheet, so those must stay alive as long as
    // the sheet does.
    for (const auto& apply : colourings_)
        apply();
    colouring_ = false;
}

// A change of palette, such as a switch between light and dark, runs the callbacks again. Box,
// LinkButton and the delegate resolve their colours while painting and need nothing from here.
void PackInstallSheet::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !colouring_)
        colour();
}

// Fills the background by hand with a colour resolved at each paint, so it needs no callback
// either.
void PackInstallSheet::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::background.resolve(this));
}

} // namespace corvane
