/*
 * Shows the ratings held by an EloRecap as a card of account rows with small chips. The
 * constructor builds the header, the waiting text and an empty row container once; after that each
 * change of ratings or fetching state goes through rebuild, which sets what is visible and makes
 * the rows anew. The refresh button only asks the recap to fetch, and the result comes back
 * through those same signals. Object names given while building are what rowIDs and chipTexts
 * later search by, so the two sides must stay in step.
 */
#include "app/hub/WelcomeRatingsCard.h"

#include "app/hub/WelcomeLook.h"
#include "app/look/AppTooltip.h"
#include "app/look/BusyIndicator.h"
#include "app/look/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

using namespace WelcomeLook;

// Any platform other than chesscom is labelled as Lichess, here and in platformColour, so a new
// platform needs a case in both.
QString platformLabel(OnlinePlatform platform) {
    return platform == OnlinePlatform::chesscom ? QStringLiteral("Chess.com") : QStringLiteral("Lichess");
}

QColor platformColour(OnlinePlatform platform) {
    return platform == OnlinePlatform::chesscom ? QColor::fromRgbF(0.498f, 0.651f, 0.314f)
                                                : QColor::fromRgbF(0.9f, 0.9f, 0.9f);
}

// A rounded box filled and outlined in white at the given strengths.
void paintBox(QWidget* widget, double radius, double fill, double stroke) {
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The inset is half the 0.5 pen: a line centred at 0.25 covers 0 to 0.5, so the outline stays
    // whole inside the widget instead of being clipped at its edge.
    path.addRoundedRect(QRectF(widget->rect()).adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
    p.fillPath(path, white(fill));
    p.setPen(QPen(white(stroke), 0.5));
    p.drawPath(path);
}

// One time class and its rating. Only the class label gets an object name, so chipTexts picks up
// "Blitz" but not the number beside it.
class Chip : public QWidget {
  public:
    Chip(const QString& label, int rating, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("corvane.welcome.ratings.chip"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 3, 6, 3);
        row->setSpacing(3);
        auto* name = plainLabel(label, hubFont(8, QFont::DemiBold, 0.4), white(0.55), this);
        name->setObjectName(QStringLiteral("corvane.welcome.ratings.chipLabel"));
        row->addWidget(name);
        row->addWidget(
            plainLabel(QString::number(rating), hubFont(11, QFont::Bold, 0, true), white(1), this));
    }

  protected:
    void paintEvent(QPaintEvent*) override { paintBox(this, 4, 0.06, 0.10); }
};

} // namespace

// The recap is held through a QPointer, so the card may outlive it and then shows nothing at its
// next rebuild.
WelcomeRatingsCard::WelcomeRatingsCard(EloRecap& recap, AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), recap_(&recap) {
    setObjectName(QStringLiteral("corvane.welcome.ratings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* rosette = new QLabel(this);
    // Rendered at the widget's pixel ratio of this moment; the icon isn't drawn again later.
    rosette->setPixmap(SymbolIcons::pixmap(QStringLiteral("rosette"), 13, white(0.6), devicePixelRatioF()));
    header->addWidget(rosette);
    header->addWidget(
        plainLabel(QStringLiteral("MES NIVEAUX ELO"), hubFont(9, QFont::Bold, 1.6), white(0.6), this));
    spinner_ = new BusyIndicator(11, this);
    spinner_->setObjectName(QStringLiteral("corvane.welcome.ratings.spinner"));
    header->addWidget(spinner_);
    header->addStretch(1);
    refresh_ = new QToolButton(this);
    refresh_->setObjectName(QStringLiteral("corvane.welcome.ratings.refresh"));
    refresh_->setAutoRaise(true);
    refresh_->setIcon(
        QIcon(SymbolIcons::pixmap(QStringLiteral("arrow.clockwise"), 12, white(0.5), devicePixelRatioF())));
    refresh_->setIconSize(QSize(12, 12));
    refresh_->setCursor(Qt::PointingHandCursor);
    refresh_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    giveTooltip(tooltips, refresh_, QStringLiteral("Rafraîchir"));
    connect(refresh_, &QToolButton::clicked, this, &WelcomeRatingsCard::refreshRatings);
    header->addWidget(refresh_);
    column->addLayout(header);

    waiting_ =
        plainLabel(QStringLiteral("Récupération en cours…"), hubFont(11, QFont::Normal), white(0.45), this);
    waiting_->setObjectName(QStringLiteral("corvane.welcome.ratings.waiting"));
    column->addWidget(waiting_);
    rows_ = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(8);
    column->addWidget(rows_);

    // Connected after the spinner, waiting text and rows exist, because rebuild uses them without
    // a null check.
    connect(&recap, &EloRecap::ratingsChanged, this, &WelcomeRatingsCard::rebuild);
    connect(&recap, &EloRecap::isFetchingChanged, this, &WelcomeRatingsCard::rebuild);
    // The recap may already hold ratings or be fetching, and no signal would announce that to a
    // new card.
    rebuild();
}

// Without a default case, compilers can warn when a time class is added and not named here. The
// empty text after the switch covers values outside the enumeration.
QString WelcomeRatingsCard::chipLabel(EloRecap::TimeClassKey key) {
    switch (key) {
    case EloRecap::TimeClassKey::bullet:
        return QStringLiteral("Bullet");
    case EloRecap::TimeClassKey::blitz:
        return QStringLiteral("Blitz");
    case EloRecap::TimeClassKey::rapid:
        return QStringLiteral("Rapide");
    case EloRecap::TimeClassKey::classical:
        return QStringLiteral("Classique");
    case EloRecap::TimeClassKey::daily:
        return QStringLiteral("Daily");
    }
    return {};
}

// Passes true to the recap's refresh and waits for nothing: rebuild follows from the recap's
// signals. Does nothing once the recap is gone.
void WelcomeRatingsCard::refreshRatings() {
    if (recap_)
        recap_->refresh(true);
}

// Makes the whole card from the recap's present state, so it can run at any time and in any order
// of the two signals. A recap that is gone reads as no ratings and no fetch, which hides the card.
void WelcomeRatingsCard::rebuild() {
    const QList<EloRecap::AccountRating> ratings =
        recap_ ? recap_->ratings() : QList<EloRecap::AccountRating>();
    const bool fetching = recap_ && recap_->isFetching();
    // No ratings while fetching shows the spinner and the waiting text; ratings while fetching
    // keep their rows beside the spinner; ratings alone show just the rows.
    setVisible(!ratings.isEmpty() || fetching);
    spinner_->setVisible(fetching);
    waiting_->setVisible(ratings.isEmpty());
    // takeAt hands over the layout item, and deleting that item doesn't delete its widget, so both
    // go here. The row takes its labels and chips with it as their parent. Deleting at once, not
    // later, keeps old rows out of the searches by name.
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    rows_->setVisible(!ratings.isEmpty());
    for (const EloRecap::AccountRating& rating : ratings) {
        auto* row = new QWidget(rows_);
        // This id is what rowIDs returns and chipTexts expects.
        row->setObjectName(rating.id());
        // The object name differs for each account, so this property is the mark the rows have in
        // common.
        row->setProperty("corvane.ratingsRow", true);
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        auto* nameLine = new QHBoxLayout;
        nameLine->setSpacing(6);
        auto* platform = plainLabel(platformLabel(rating.platform), hubFont(9, QFont::Bold, 0.8),
                                    platformColour(rating.platform), row);
        platform->setObjectName(QStringLiteral("corvane.welcome.ratings.platform"));
        nameLine->addWidget(platform);
        nameLine->addWidget(plainLabel(rating.username, hubFont(12, QFont::DemiBold), white(1), row));
        nameLine->addStretch(1);
        lines->addLayout(nameLine);
        auto* chips = new QHBoxLayout;
        chips->setSpacing(6);
        // Stands in for the chips: the loop below adds none when the map is empty.
        if (rating.byTimeClass.empty()) {
            auto* none = plainLabel(QStringLiteral("Aucun rating publié"), hubFont(10, QFont::Normal),
                                    white(0.4), row);
            none->setObjectName(QStringLiteral("corvane.welcome.ratings.none"));
            chips->addWidget(none);
        }
        // The map is ordered as the time classes are declared.
        for (const auto& [key, value] : rating.byTimeClass)
            chips->addWidget(new Chip(chipLabel(key), value.current, row));
        // Takes the spare width, so the chips stay at the left at their own size.
        chips->addStretch(1);
        lines->addLayout(chips);
        rowsLayout_->addWidget(row);
    }
}

// Read from the layout, where rebuild adds the rows in the order of the ratings.
QStringList WelcomeRatingsCard::rowIDs() const {
    QStringList ids;
    for (int i = 0; i < rowsLayout_->count(); ++i)
        if (QWidget* row = rowsLayout_->itemAt(i)->widget())
            ids << row->objectName();
    return ids;
}

QStringList WelcomeRatingsCard::chipTexts(const QString& rowID) const {
    QStringList texts;
    // Direct children only, since the rows sit right under rows_. An unknown id gives an empty
    // list.
    QWidget* row = rows_->findChild<QWidget*>(rowID, Qt::FindDirectChildrenOnly);
    if (!row)
        return texts;
    if (auto* none = row->findChild<QLabel*>(QStringLiteral("corvane.welcome.ratings.none")))
        texts << none->text();
    // The labels sit inside the chips, one level below the row, so this search has to be
    // recursive, as it is by default.
    for (auto* label : row->findChildren<QLabel*>(QStringLiteral("corvane.welcome.ratings.chipLabel")))
        texts << label->text();
    return texts;
}

void WelcomeRatingsCard::paintEvent(QPaintEvent*) {
    paintBox(this, 12, 0.04, 0.10);
}

} // namespace corvane
