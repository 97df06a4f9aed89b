/*
 * Draws the frame shared by report pages: a header with brand and game, a rule, and a footer with
 * site and page number, around content supplied as a callback. All vertical positions derive from
 * headerRowHeight() and footerHeight(), which the geometry methods and paint() both use.
 * ruleRect() places the rule under the header, contentRect() takes what lies between rule and
 * footer, and paint() hands that rectangle to the callback.
 */
#include "app/report/PDFPageChrome.h"

#include "app/look/ReportPalette.h"
#include "app/report/ReportText.h"

#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <QUrl>

#include <algorithm>

namespace corvane {

namespace {

using namespace ReportPalette;

constexpr double logoSide = 20;
constexpr double brandSpacing = 8;
constexpr double minGap = 12;
constexpr double rowGap = 7;
// Used twice: between the rule and the content, and between the content and the footer.
constexpr double partGap = 14;
constexpr double footerGap = 5;

QFont wordmarkFont() {
    return ReportText::font(13, QFont::DemiBold, 2);
}
QFont playersFont() {
    return ReportText::font(10, QFont::Medium);
}
QFont subtitleFont() {
    return ReportText::font(9);
}
QFont siteFont() {
    return ReportText::font(8);
}
QFont numberFont() {
    return ReportText::font(8, QFont::Medium);
}

const QString wordmark = QStringLiteral("CORVANE");

// The tallest of logo, wordmark and game block sets the row. paint() and ruleRect() must pass the
// same answer about the subtitle, or the rule would not fit the header drawn above it.
double headerRowHeight(bool withSubtitle) {
    double game = ReportText::lineHeight(playersFont());
    if (withSubtitle)
        game += 1 + ReportText::lineHeight(subtitleFont());
    return std::max({logoSide, ReportText::lineHeight(wordmarkFont()), game});
}

// Counts the hairline, the gap and the taller of the two texts; paint() subtracts the first two
// again to get the height of the text row.
double footerHeight() {
    return 0.5 + footerGap +
           std::max(ReportText::lineHeight(siteFont()), ReportText::lineHeight(numberFont()));
}

} // namespace

PDFPageChrome::PDFPageChrome(PDFReportContext context, int pageNumber, int pageTotal,
                             ReportPagePainter content)
    : context_(std::move(context)), pageNumber_(pageNumber), pageTotal_(pageTotal),
      content_(std::move(content)) {}

QString PDFPageChrome::subtitleLine(const PDFReportContext& c) {
    QStringList parts;
    if (c.event && !c.event->isEmpty() && *c.event != QStringLiteral("?"))
        parts << *c.event;
    if (!c.result.isEmpty() && c.result != QStringLiteral("*"))
        parts << c.result;
    if (!c.date.isEmpty() && c.date != QStringLiteral("????.??.??"))
        parts << c.date;
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString PDFPageChrome::playersLine() const {
    return context_.whiteName + QStringLiteral(" \u2013 ") + context_.blackName;
}

QString PDFPageChrome::pageNumberText() const {
    return QStringLiteral("%1 / %2").arg(pageNumber_).arg(pageTotal_);
}

// QUrl finds no host in an address written without a scheme; the configured text is then shown as
// it is.
QString PDFPageChrome::webAddress() {
    const QUrl site(QStringLiteral(CORVANE_SITE));
    return site.host().isEmpty() ? QStringLiteral(CORVANE_SITE) : site.host();
}

// With a frame top of 40 and a header row of 27, the rule lies from 74 to 75, and contentRect()
// starts 14 below it, at 89.
QRectF PDFPageChrome::ruleRect(const QRectF& frame) const {
    const double top = frame.top() + headerRowHeight(!subtitleLine().isEmpty()) + rowGap;
    return QRectF(frame.left(), top, frame.width(), 1);
}

QRectF PDFPageChrome::contentRect(const QRectF& frame) const {
    const double top = ruleRect(frame).bottom() + partGap;
    const double bottom = frame.bottom() - footerHeight() - partGap;
    // A frame too low for header and footer gives a height of 0, not a negative one.
    return QRectF(frame.left(), top, frame.width(), std::max(0.0, bottom - top));
}

void PDFPageChrome::paint(QPainter& painter, const QRectF& frame) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QString subtitle = subtitleLine();
    const double rowHeight = headerRowHeight(!subtitle.isEmpty());

    // Brand.
    QSvgRenderer logo(QStringLiteral(":/symbols/CorvaneLogo.svg"));
    const double logoTop = frame.top() + (rowHeight - logoSide) / 2;
    // Without a valid logo its square stays blank, since markLeft counts logoSide either way and
    // the wordmark keeps its place.
    if (logo.isValid()) {
        QSizeF size = logo.defaultSize();
        // Fits the logo into the square without distortion: a default size of 40 × 20 becomes 20 ×
        // 10 and is drawn 5 below logoTop.
        size.scale(logoSide, logoSide, Qt::KeepAspectRatio);
        logo.render(&painter, QRectF(frame.left() + (logoSide - size.width()) / 2,
                                     logoTop + (logoSide - size.height()) / 2, size.width(), size.height()));
    }
    const QFont markFont = wordmarkFont();
    const double markLeft = frame.left() + logoSide + brandSpacing;
    const double markWidth = ReportText::drawLine(
        painter, QPointF(markLeft, frame.top() + (rowHeight - ReportText::lineHeight(markFont)) / 2),
        wordmark, markFont, pdfInk);

    // Players and facts, right-aligned in what the brand leaves.
    const double gameWidth = std::max(0.0, frame.right() - (markLeft + markWidth + minGap));
    double gameHeight = ReportText::lineHeight(playersFont());
    if (!subtitle.isEmpty())
        gameHeight += 1 + ReportText::lineHeight(subtitleFont());
    // Centres the one or two lines in the row, which may be higher because of the logo or the
    // wordmark.
    double y = frame.top() + (rowHeight - gameHeight) / 2;
    // Both lines are shortened to gameWidth, so long names stop at least minGap before the
    // wordmark.
    ReportText::drawLineRightAligned(painter, frame.right(), y,
                                     ReportText::elided(playersLine(), playersFont(), gameWidth),
                                     playersFont(), pdfInk);
    if (!subtitle.isEmpty()) {
        y += ReportText::lineHeight(playersFont()) + 1;
        ReportText::drawLineRightAligned(painter, frame.right(), y,
                                         ReportText::elided(subtitle, subtitleFont(), gameWidth),
                                         subtitleFont(), pdfMuted);
    }
    painter.fillRect(ruleRect(frame), pdfGoldRule);

    // Content.
    const QRectF content = contentRect(frame);
    // The callback may be empty. The save and restore around it keep its pens, clips or transforms
    // from affecting the footer.
    if (content_) {
        painter.save();
        content_(painter, content);
        painter.restore();
    }

    // Footer.
    const double footerTop = frame.bottom() - footerHeight();
    painter.fillRect(QRectF(frame.left(), footerTop, frame.width(), 0.5), pdfHairline);
    const double textRow = footerTop + 0.5 + footerGap;
    // The height of the taller footer text; each text is centred in it, so the two fonts share a
    // middle line.
    const double rowH = footerHeight() - 0.5 - footerGap;
    ReportText::drawLine(painter,
                         QPointF(frame.left(), textRow + (rowH - ReportText::lineHeight(siteFont())) / 2),
                         webAddress(), siteFont(), pdfMuted);
    ReportText::drawLineRightAligned(painter, frame.right(),
                                     textRow + (rowH - ReportText::lineHeight(numberFont())) / 2,
                                     pageNumberText(), numberFont(), pdfMuted);
    painter.restore();
}

} // namespace corvane
