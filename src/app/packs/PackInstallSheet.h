#pragma once

#include "core/packs/PackInstallPlan.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QLocale>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QListView;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace corvane {

class AppTooltips;

// The texts of the install preview, apart from any widget.
namespace PackInstallTexts {

// The badge: it agrees with the kind ("Nouveau" exercise, "Nouvelle" study).
QString verdictLabel(PackItemVerdict verdict, PackItemKind kind);
QString verdictExplanation(PackItemVerdict verdict);
QString verdictSymbol(PackItemVerdict verdict);
// Only an http or https address with a host is offered: any other scheme
// could start a desktop handler. "https://" is assumed without a scheme.
std::optional<QUrl> authorLinkURL(const std::optional<QString>& authorURL);
// The host as the link shows it, without "www.".
QString linkLabel(const QUrl& url);
QString versionNotice(qint64 installed, qint64 pack);
QString kindCountText(qint64 n, PackItemKind kind);
// `refiles`: identical copies that go back to their pack folder or get their tags again.
QString verdictSummaryText(const PackVerdictCounts& counts, PackItemKind kind, qsizetype refiles = 0);
QString conflictTitle(const QList<PackItemPlan>& conflicts);
QString nothingToInstallText(const PackInstallPlan& plan);
// Study, exercise and game, each only when the pack holds one.
std::vector<PackItemKind> presentKinds(const PackInstallPlan& plan);
QString coverText(const PackMetadata& metadata);
// The locale's long date without the weekday.
QString longDate(const QDateTime& date, const QLocale& locale = QLocale());
// Blank gives nothing.
std::optional<QString> trimmedDescription(const PackMetadata& metadata);

} // namespace PackInstallTexts

// The plan's entries, one row each, in plan order; the check state is the
// entry's inclusion, fixed for identical ones. Holds the sheet's edited plan.
class PackInstallItemsModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { verdictRole = Qt::UserRole + 1, kindRole, includedRole };

    explicit PackInstallItemsModel(PackInstallPlan plan, QObject* parent = nullptr);

    const PackInstallPlan& plan() const { return plan_; }
    // Same entries, edited elsewhere: every row is redrawn.
    void setPlan(PackInstallPlan plan);
    void setIncluded(bool included, int row);
    // Hover help shows only while this says so; the accessible text always.
    void setTooltipsEnabled(std::function<bool()> enabled) { tooltipsEnabled_ = std::move(enabled); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  signals:
    void planChanged();

  private:
    PackInstallPlan plan_;
    std::function<bool()> tooltipsEnabled_;
};

// The preview of a read pack: what it holds, what it will change here, and
// the user's choices. It edits its own copy of the plan and writes nothing.
class PackInstallSheet : public QWidget {
    Q_OBJECT
  public:
    static constexpr int detailMaxHeight = 220;
    static constexpr double identicalOpacity = 0.62;

    PackInstallSheet(PackInstallPlan plan, std::function<void()> onCancel,
                     std::function<void(const PackInstallPlan&)> onInstall, AppTooltips* tooltips = nullptr,
                     QWidget* parent = nullptr);

    const PackInstallPlan& plan() const { return items_->plan(); }
    bool showsDetail() const { return showsDetail_; }
    void setShowsDetail(bool shows);
    PackConflictResolution currentResolution() const;
    void chooseResolution(PackConflictResolution resolution);
    // Does nothing while the plan changes nothing.
    void install();

    PackInstallItemsModel* items() const { return items_; }
    QListView* detailList() const { return list_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* installButton() const { return install_; }
    QToolButton* disclosure() const { return disclosure_; }
    QAbstractButton* authorLink() const;
    QRadioButton* resolutionButton(PackConflictResolution resolution) const;

  protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* makeHeader();
    QWidget* makeBody();
    QWidget* makeFooter();
    void followPlan();
    void colour();

    PackInstallItemsModel* items_;
    std::function<void()> onCancel_;
    std::function<void(const PackInstallPlan&)> onInstall_;
    AppTooltips* tooltips_;
    bool showsDetail_ = false;
    bool colouring_ = false;
    // Each restores its widget's palette colours; run again when the scheme changes.
    std::vector<std::function<void()>> colourings_;
    QListView* list_ = nullptr;
    QToolButton* disclosure_ = nullptr;
    QAbstractButton* authorLink_ = nullptr;
    std::vector<QRadioButton*> resolutions_;
    QLabel* takeTheirsWarning_ = nullptr;
    QWidget* nothingNotice_ = nullptr;
    QLabel* nothingText_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* install_ = nullptr;
};

} // namespace corvane
