#pragma once

#include <QString>

#include <exception>

namespace corvane {

// Why a report could not be made. Thrown by the page renderer and the
// builders; callers show `description()`.
class ReportError : public std::exception {
  public:
    enum class Kind { renderingFailed, writeFailed, emptyBatch };

    // `pageIndex` is 0-based; -1 while the page's place is not known yet.
    static ReportError renderingFailed(int pageIndex) {
        return ReportError(Kind::renderingFailed, pageIndex, {});
    }
    static ReportError writeFailed(QString underlying) {
        return ReportError(Kind::writeFailed, -1, std::move(underlying));
    }

    static ReportError emptyBatch() { return ReportError(Kind::emptyBatch, -1, {}); }

    Kind kind() const { return kind_; }
    int pageIndex() const { return pageIndex_; }
    const QString& underlying() const { return underlying_; }

    QString description() const {
        if (kind_ == Kind::writeFailed)
            return underlying_;
        if (kind_ == Kind::emptyBatch)
            return QStringLiteral("Aucune partie à exporter.");
        if (pageIndex_ < 0)
            return QStringLiteral("Impossible de produire une page du rapport.");
        return QStringLiteral("Impossible de produire la page %1 du rapport.").arg(pageIndex_ + 1);
    }
    const char* what() const noexcept override { return "report error"; }

  private:
    ReportError(Kind kind, int pageIndex, QString underlying)
        : kind_(kind), pageIndex_(pageIndex), underlying_(std::move(underlying)) {}

    Kind kind_;
    int pageIndex_;
    QString underlying_;
};

} // namespace corvane
