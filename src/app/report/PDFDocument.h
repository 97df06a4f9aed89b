#pragma once

#include "app/report/ReportPage.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace corvane {

// A report document: its pages in order and an outline of titled entries
// pointing at pages. Pages are images, drawn full sheet when written.
class PDFDocument {
  public:
    struct OutlineItem {
        QString title;
        int pageIndex = 0;
    };

    int pageCount() const { return static_cast<int>(pages_.size()); }
    const PDFPage& page(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
    // `index` is clamped to 0…pageCount().
    void insertPage(PDFPage page, int index);
    // Moves `count` pages from `first` into `target` at `targetIndex`; the
    // outline entries of this document are left as they are.
    void movePages(int first, int count, PDFDocument& target, int targetIndex);

    const std::vector<OutlineItem>& outline() const { return outline_; }
    void appendOutlineItem(OutlineItem item) { outline_.push_back(std::move(item)); }

    // The file's bytes; empty when they cannot be made.
    QByteArray dataRepresentation() const;
    // Replaces `path` in one step: on failure the old file stays whole and
    // `error` receives why.
    bool write(const QString& path, QString* error = nullptr) const;

  private:
    std::vector<PDFPage> pages_;
    std::vector<OutlineItem> outline_;
};

} // namespace corvane
