#pragma once

#include "app/report/PDFDocument.h"
#include "app/report/ReportBuilder.h"
#include "app/state/BatchPDFExporter.h"

#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <vector>

class QPainter;

namespace corvane {

// The first page of a batch: its title, when it was made and the games in it.
struct BatchCoverPage {
    struct EntryRow {
        QUuid id;
        QString white;
        QString black;
        QString date;
        QString result;
    };
    std::vector<EntryRow> entries;
    QDateTime exportedAt;

    QString title() const;
    // "Exporté le 14 décembre 2026 à 15:42".
    QString exportedLine() const;
    // The rows the sheet holds; the others would fall below its margin.
    int rowsShown(const QRectF& rect) const;
    void paint(QPainter& painter, const QRectF& rect) const;
};

// One PDF of several games' reports behind a cover, each game reported for
// White, with an outline leading to the cover and to each game.
class ReportBatchExporter : public BatchPDFExporter {
  public:
    explicit ReportBatchExporter(ReportBuilder::PageRenderer render = renderReportPage);

    Outcome buildDocument(const std::vector<Entry>& entries, const QDateTime& exportedAt) override;

    // Throws ReportError.
    PDFDocument combinedDocument(const std::vector<Entry>& entries, const QDateTime& exportedAt) const;

  private:
    ReportBuilder::PageRenderer render_;
};

} // namespace corvane
