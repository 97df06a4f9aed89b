#pragma once

#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace corvane {

// Draws a page's own content inside the rectangle it is given.
using ReportPagePainter = std::function<void(QPainter&, const QRectF&)>;

// The game facts every page header of one report shows.
struct PDFReportContext {
    QString whiteName;
    QString blackName;
    QString result;
    QString date;
    std::optional<QString> event;
};

// The frame around each report page: brand, players and facts above a gold
// rule, the page's content, then the site and the page number.
class PDFPageChrome {
  public:
    PDFPageChrome(PDFReportContext context, int pageNumber, int pageTotal, ReportPagePainter content);

    static QString subtitleLine(const PDFReportContext& context);
    QString subtitleLine() const { return subtitleLine(context_); }
    QString playersLine() const;
    QString pageNumberText() const;
    // The site as the footer shows it, without its scheme.
    static QString webAddress();

    // Where the content goes within a frame: between the header and the footer.
    QRectF contentRect(const QRectF& frame) const;
    // The gold rule's rectangle within a frame.
    QRectF ruleRect(const QRectF& frame) const;

    void paint(QPainter& painter, const QRectF& frame) const;

  private:
    PDFReportContext context_;
    int pageNumber_;
    int pageTotal_;
    ReportPagePainter content_;
};

} // namespace corvane
