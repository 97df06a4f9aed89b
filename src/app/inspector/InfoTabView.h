#pragma once

#include "core/model/GameDocument.h"
#include "core/model/GameTags.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace corvane {

// The game's headers as label–value rows (players, result, time control,
// event, date, opening), then the two rows on the engine. Reads the tags,
// writes nothing; values from the file are shown as plain text.
class InfoTabView : public QWidget {
    Q_OBJECT
  public:
    // The labels' column, in points as the fonts are.
    static constexpr int labelWidth = 70;
    static int labelPixelWidth(const QWidget* widget);
    static inline const QString noGameText = QStringLiteral("Aucune partie chargée");

    // The name, then " (rating)" when the rating is there and not empty.
    static QString formattedPlayer(const QString& name, const std::optional<QString>& rating);
    // "600+5" -> "10+5", "90+0" -> "90s+0"; a value that does not start with a
    // number stays as it is; none for no value, "" or "-".
    static std::optional<QString> formattedTimeControl(const std::optional<QString>& value);

    struct Row {
        QString label;
        QString value;
        friend bool operator==(const Row&, const Row&) = default;
    };
    // The header rows shown for these tags, in order; the divider and the
    // engine rows follow them.
    static std::vector<Row> headerRows(const GameTags& tags);
    static std::vector<Row> engineRows();

    explicit InfoTabView(QWidget* parent = nullptr);

    GameDocument* document() const { return document_; }
    void setDocument(GameDocument* document);

    // The rows shown, the engine rows included; empty without a document.
    std::vector<std::pair<QLabel*, QLabel*>> shownRows() const;
    QLabel& emptyLabel() const { return *empty_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void rebuild();

    QPointer<GameDocument> document_;
    QVBoxLayout* layout_;
    QLabel* empty_;
    QWidget* rowsBox_ = nullptr;
    std::vector<std::pair<QLabel*, QLabel*>> rows_;
    bool rebuilding_ = false;
};

} // namespace corvane
