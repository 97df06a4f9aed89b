/*
 * Drives the families list of the dashboard and the titled section card as real widgets, then
 * reads back their text, symbols, opacities and pixels. Two helpers make the report data, and the
 * fixture feeds it to a section built on a DashboardModel that outlives it. Which families are
 * unfolded and which row is hovered are read from the model, so a rebuilt section finds them
 * again. Widgets are looked up by object name, and filters asked for by a click come back through
 * a callback into a list.
 */
#include "app/statistics/FamiliesSection.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/state/AppState.h"
#include "app/statistics/DashboardCards.h"
#include "app/statistics/DashboardModel.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace DashboardStats;

OpeningStat variant(const QString& eco, Color color, qint64 games) {
    OpeningStat v;
    v.eco = eco;
    v.name = "Variante " + eco;
    v.userColor = color;
    v.games = games;
    v.avgAccuracy = 71;
    v.openingDataGames = games;
    v.avgOpeningEPLoss = 1.5;
    return v;
}

// The game count is the sum over the variants, so variants of 4 and 6 games give 10. Results stay
// at 2 wins, 1 draw and 1 loss whatever that sum is, so a test on result totals has to set its
// own.
FamilyStat family(const QString& key, Color color, std::vector<OpeningStat> variants, double shrunk) {
    FamilyStat f;
    f.familyKey = key;
    f.familyName = key;
    f.userColor = color;
    f.variants = std::move(variants);
    f.shrunkDeltaEPLoss = shrunk;
    // Reads the member, since the parameter has been moved from by now.
    for (const OpeningStat& v : f.variants)
        f.games += v.games;
    f.wins = 2;
    f.draws = 1;
    f.losses = 1;
    f.avgAccuracy = 83;
    f.openingDataGames = f.games;
    f.avgOpeningEPLoss = 2.34;
    f.verdict = Verdict::preciseButLosing;
    f.verdictReliable = true;
    return f;
}

class FamiliesSectionTest : public ::testing::Test {
  protected:
    // The scoped settings come first because the model is built on the shared settings.
    void SetUp() override {
        settings = std::make_unique<test::ScopedSettings>();
        model = std::make_unique<DashboardModel>(
            DashboardModel::Services{.settings = Settings::shared(), .library = state.gameLibrary()},
            QStringList{"Abc", "xyz"});
    }
    // Runs against the order of construction: the section refers to the model, and the model was
    // built on the settings.
    void TearDown() override {
        section.reset();
        model.reset();
        settings.reset();
    }
    // A second call replaces the section but keeps the model. The new section is constructed
    // before the old one is destroyed, so both exist on the same model for a moment.
    void build(Report report) {
        section = std::make_unique<FamiliesSection>(
            *model, std::move(report), nullptr, [this](const SmartFolderCriteria& c) { shown.push_back(c); });
        section->resize(1100, 500);
        section->show();
    }
    // Finds rows at any depth, so the variant rows of an unfolded family are counted with the
    // family rows. A missing column gives an empty list, which fails a size check instead of
    // crashing.
    QList<HoverRow*> rows(const char* column) {
        QWidget* col = section->findChild<QWidget*>(column);
        return col ? col->findChildren<HoverRow*>() : QList<HoverRow*>{};
    }
    QAbstractButton* toggle(HoverRow* row) {
        return row->findChild<QAbstractButton*>("corvane.statistics.family.toggle");
    }

    std::unique_ptr<test::ScopedSettings> settings;
    AppState state;
    std::unique_ptr<DashboardModel> model;
    std::unique_ptr<FamiliesSection> section;
    std::vector<SmartFolderCriteria> shown;
};

TEST_F(FamiliesSectionTest, OneColourLeavesTheOtherColumnWithItsMessage) {
    Report none;
    EXPECT_TRUE(FamiliesSection::isEmpty(none));
    Report report;
    report.familyStats.push_back(family("Sicilienne", Color::white, {variant("B20", Color::white, 5)}, 1));
    EXPECT_FALSE(FamiliesSection::isEmpty(report));
    build(report);
    // The lookup goes through the column, because a search of the whole section would find the
    // label whichever column held it.
    auto* message = section->findChild<QWidget*>("corvane.statistics.families.black")
                        ->findChild<QLabel*>("corvane.statistics.families.none");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), "Pas de parties avec cette couleur");
    EXPECT_FALSE(section->findChild<QWidget*>("corvane.statistics.families.white")
                     ->findChild<QLabel*>("corvane.statistics.families.none"));
}

TEST_F(FamiliesSectionTest, OnlyFamiliesWithVariantsUnfoldAndEachColourOnItsOwn) {
    Report report;
    // The same family key stands under both colours, so only the colour suffix of a row ID, as in
    // "Française|w", tells the two apart.
    report.familyStats = {
        family("Sicilienne", Color::white, {variant("B20", Color::white, 4), variant("B90", Color::white, 6)},
               2),
        family("Française", Color::white, {variant("C00", Color::white, 5)}, 1),
        family("Sicilienne", Color::black, {variant("B20", Color::black, 4), variant("B22", Color::black, 3)},
               1),
    };
    build(report);
    QList<HoverRow*> white = rows("corvane.statistics.families.white");
    ASSERT_EQ(white.size(), 2);
    HoverRow* single = white[1];
    EXPECT_EQ(single->rowID(), QString::fromUtf8("Française|w"));
    auto* minus = static_cast<SymbolButton*>(toggle(single));
    EXPECT_EQ(minus->symbol(), "minus");
    EXPECT_FALSE(minus->isEnabled());
    EXPECT_DOUBLE_EQ(minus->symbolOpacity(), 0.5);
    EXPECT_FALSE(single->findChild<QLabel*>("corvane.statistics.family.variantCount"));
    // Qt gives no click to a disabled button, so nothing may be added to the expanded families.
    QTest::mouseClick(minus, Qt::LeftButton);
    EXPECT_TRUE(model->expandedFamilies().isEmpty());

    auto* chevron = static_cast<SymbolButton*>(toggle(white[0]));
    EXPECT_EQ(chevron->symbol(), "chevron.right");
    EXPECT_EQ(chevron->accessibleName(), "Déplier les variantes");
    EXPECT_EQ(white[0]->findChild<QLabel*>("corvane.statistics.family.variantCount")->text(), "2 var.");
    QTest::mouseClick(chevron, Qt::LeftButton);
    // Objects passed to deleteLater stay children until this event is handled. Sending it now
    // keeps replaced rows out of the next count; the row pointers are then fetched again, as the
    // old ones may dangle.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    white = rows("corvane.statistics.families.white");
    ASSERT_EQ(white.size(), 4) << "the family and both variants";
    EXPECT_EQ(white[1]->rowID(), "v-B20|w");
    // Indent and fading sit on the wrapper around the variant row, not on the row itself.
    QWidget* indented = white[1]->parentWidget();
    EXPECT_EQ(indented->layout()->contentsMargins().left(), 18);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(indented->graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_NEAR(effect->opacity(), 0.92, 1e-9);
    EXPECT_EQ(toggle(white[0])->accessibleName(), "Replier les variantes");
    EXPECT_EQ(static_cast<SymbolButton*>(toggle(white[0]))->symbol(), "chevron.down");
    EXPECT_EQ(rows("corvane.statistics.families.black").size(), 1) << "the other colour stays folded";

    // Kept by the dashboard across a new report.
    build(report);
    EXPECT_EQ(rows("corvane.statistics.families.white").size(), 4);
}

TEST_F(FamiliesSectionTest, HoverFollowsTheLastEnteredRowAndShowGamesWritesItsFilter) {
    Report report;
    report.familyStats = {family("A", Color::white, {variant("A00", Color::white, 3)}, 2),
                          family("B", Color::white, {variant("B00", Color::white, 3)}, 1)};
    build(report);
    QList<HoverRow*> white = rows("corvane.statistics.families.white");
    ASSERT_EQ(white.size(), 2);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(white[0], &enter);
    QApplication::sendEvent(white[1], &enter);
    // The leave of the first row arrives after the enter of the second. It must not clear the
    // hover that the second row has already taken.
    QApplication::sendEvent(white[0], &leave);
    EXPECT_EQ(model->hoveredRowID(), "B|w");
    EXPECT_TRUE(white[1]->isHighlighted());
    EXPECT_DOUBLE_EQ(white[1]->showGamesButton()->symbolOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(white[0]->showGamesButton()->symbolOpacity(), 0.25);

    QTest::mouseClick(white[1]->showGamesButton(), Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u);
    // The ECO codes are those of the family's variants, and the player is the first of the two
    // names given to the model in SetUp.
    EXPECT_EQ(shown[0].ecoCodes, QSet<QString>{"B00"});
    EXPECT_EQ(shown[0].playerName, "Abc");
    EXPECT_EQ(shown[0].playerColor, "white");
}

TEST_F(FamiliesSectionTest, SectionCardTitleIsCapitalisedAndItsOutlineTakesThePaletteBorder) {
    for (const auto& [appearance, outline] : {std::pair{"light", 0xE0E0E8u}, std::pair{"dark", 0x2A2A4Au}}) {
        // Written before the window is attached, so the card is painted in this appearance from
        // the start.
        Settings::shared().setValue(Appearance::settingKey, appearance);
        QWidget window;
        WindowAppearance::attach(&window, &Settings::shared());
        auto* content = new QLabel("court");
        auto* card = new SectionCard("Distribution des coups", content, &window);
        card->resize(400, 120);
        window.resize(400, 120);
        window.show();
        QApplication::processEvents();
        // The capitals come from the font alone; the text keeps its own case.
        EXPECT_EQ(card->titleLabel()->font().capitalization(), QFont::AllUppercase);
        EXPECT_EQ(card->titleLabel()->text(), "Distribution des coups");
        EXPECT_LT(content->geometry().right(), 200) << "narrow content stays on the left";
        const QImage image = card->grab().toImage();
        // Samples the middle of the top and bottom edges, away from the corners. The mask drops
        // the alpha byte that rgb() puts above the 24 colour bits.
        EXPECT_EQ(image.pixelColor(200, 0).rgb() & 0xFFFFFF, outline) << appearance;
        EXPECT_EQ(image.pixelColor(200, image.height() - 1).rgb() & 0xFFFFFF, outline) << appearance;
    }
}

} // namespace
} // namespace corvane
