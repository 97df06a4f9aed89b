/*
 * Tests the French texts of the pack install sheet as plain functions, then the sheet itself as a
 * live widget. The fixture shows a sheet over a plan and ties its two callbacks to a counter and a
 * list, so a test acts through buttons, keys or model rows and reads back what was cancelled or
 * installed. The sheet changes its own copy of the plan, so expected results are worked out from
 * the test's untouched plan with settingResolution or settingIncluded.
 */
#include "app/packs/PackInstallSheet.h"
#include "app/look/AppTooltip.h"
#include "core/settings/Settings.h"
#include "support/PackSamples.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace PackInstallTexts;
using test::sampleEntry;
using test::samplePlan;
using K = PackItemKind;
using V = PackItemVerdict;

// The notice has three cases, by the installed version against the pack's: lower, equal and
// higher. The installed version is the first argument.
TEST(PackInstallTexts, VersionNoticeAndCover) {
    EXPECT_EQ(versionNotice(2, 3), "Vous avez la version 2 de ce paquet, celle-ci est la 3.");
    EXPECT_EQ(versionNotice(3, 3), "Vous avez déjà la version 3 de ce paquet.");
    EXPECT_EQ(versionNotice(4, 3), "Vous avez la version 4, plus récente que celle-ci (3).");
    PackMetadata meta;
    EXPECT_EQ(coverText(meta), "♞");
    meta.coverEmoji = QStringLiteral("🏰");
    EXPECT_EQ(coverText(meta), "🏰");
    // Whitespace alone counts as no description and gives nullopt, not an empty string; otherwise
    // just the two ends are trimmed.
    meta.description = QStringLiteral("  \n\t ");
    EXPECT_EQ(trimmedDescription(meta), std::nullopt);
    meta.description = QStringLiteral("\n Deux gambits. \n");
    EXPECT_EQ(trimmedDescription(meta), "Deux gambits.");
    // Noon UTC is still 14 March in zones from UTC-12 to just under UTC+12, so a conversion to
    // local time there would not move the day. The explicit locale keeps the month's name
    // independent of the machine.
    const QDateTime date(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(longDate(date, QLocale(QLocale::French, QLocale::France)), "14 mars 2025");
}

TEST(PackInstallTexts, AuthorLinks) {
    struct Case {
        std::optional<QString> given;
        std::optional<QString> url;
        QString label;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, {}},
        {"www.club.example/x", "https://www.club.example/x", "club.example"},
        // Outside the few top-level domains Qt trusts, a host shows in its ASCII form: no look-alike letters.
        {" http://échecs.example ", "http://échecs.example", "xn--checs-9ra.example"},
        {"HTTPS://www.a.example", "https://www.a.example", "a.example"},
        {"  ", std::nullopt, {}},
        {"::", std::nullopt, {}},
        {"https://", std::nullopt, {}},
        {"smb://h/x", std::nullopt, {}},
        {"ssh://h", std::nullopt, {}},
        {"file:///etc/passwd", std::nullopt, {}},
        {"javascript://alert(1)", std::nullopt, {}},
        {"a b://c", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.value_or("none").toStdString());
        const auto url = authorLinkURL(c.given);
        // Must stop here on a mismatch: the lines below read *c.url, which is empty in the rows
        // that expect no link.
        ASSERT_EQ(url.has_value(), c.url.has_value());
        if (url) {
            EXPECT_EQ(*url, QUrl(*c.url));
            EXPECT_EQ(linkLabel(*url), c.label);
        }
    }
}

// Nouns and adjectives follow both number and gender: étude and partie are feminine, exercice is
// masculine. Zero takes the plural here.
TEST(PackInstallTexts, CountsAgreeWithKindAndNumber) {
    EXPECT_EQ(kindCountText(1, K::study), "1 étude");
    EXPECT_EQ(kindCountText(0, K::study), "0 études");
    EXPECT_EQ(kindCountText(1, K::exercise), "1 exercice");
    EXPECT_EQ(kindCountText(2, K::game), "2 parties");
    // Thousands are split by the narrow no-break space U+202F, written as an escape since it can't
    // be told from a plain space on screen.
    EXPECT_EQ(kindCountText(20000, K::study), QStringLiteral("20\u202F000 études"));
    struct Case {
        PackVerdictCounts counts;
        K kind;
        const char* text;
    };
    // The four counts are new, update, identical and locally modified, in that order, and a zero
    // is left out. {0, 1, 2, 2} for games starts at the second count: "1 mise à jour, 2 déjà là, 2
    // modifiées par vous". "Déjà là" does not change with gender or number.
    const Case cases[] = {
        {{3, 0, 1, 0}, K::study, "3 nouvelles, 1 déjà là"},
        {{1, 0, 0, 0}, K::exercise, "1 nouveau"},
        {{2, 0, 0, 1}, K::exercise, "2 nouveaux, 1 modifié par vous"},
        {{0, 1, 2, 2}, K::game, "1 mise à jour, 2 déjà là, 2 modifiées par vous"},
        {{0, 2, 0, 1}, K::study, "2 mises à jour, 1 modifiée par vous"},
        {{0, 0, 0, 3}, K::exercise, "3 modifiés par vous"},
        {{9735, 0, 10265, 0}, K::study, "9\u202F735 nouvelles, 10\u202F265 déjà là"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verdictSummaryText(c.counts, c.kind), QString::fromUtf8(c.text));
    // The third argument tells how many of the items already there still have to be filed, here
    // 188 of 1000, and is attached to that part of the text.
    EXPECT_EQ(verdictSummaryText({2, 0, 1000, 0}, K::study, 188),
              QString::fromUtf8("2 nouvelles, 1\u202F000 déjà là dont 188 à ranger"));

    EXPECT_EQ(verdictLabel(V::new_, K::exercise), "Nouveau");
    EXPECT_EQ(verdictLabel(V::new_, K::game), "Nouvelle");
    EXPECT_EQ(verdictLabel(V::locallyModified, K::exercise), "Modifié par vous");
    EXPECT_EQ(verdictLabel(V::locallyModified, K::study), "Modifiée par vous");
    EXPECT_EQ(verdictLabel(V::update, K::study), "Mise à jour");
    EXPECT_EQ(verdictLabel(V::identical, K::exercise), "Déjà là");
}

TEST(PackInstallTexts, ConflictTitleAndNothingToInstall) {
    // The title depends on the kinds and the number of entries: the same study listed twice counts
    // as two, and a mix of kinds falls back to "éléments".
    const auto study = sampleEntry(K::study, V::locallyModified, "A");
    const auto exercise = sampleEntry(K::exercise, V::locallyModified, "B");
    EXPECT_EQ(conflictTitle({study, study}), "Vous avez modifié 2 études de ce paquet.");
    EXPECT_EQ(conflictTitle({exercise}), "Vous avez modifié 1 exercice de ce paquet.");
    EXPECT_EQ(conflictTitle({study, exercise, study}), "Vous avez modifié 3 éléments de ce paquet.");

    const QString all = "Vous avez déjà tout ce que contient ce paquet — il n'y a rien à installer.";
    const QString settings = "Rien à installer avec ces réglages : tout est décoché ou laissé de côté.";
    EXPECT_EQ(nothingToInstallText(samplePlan({})), all);
    EXPECT_EQ(nothingToInstallText(samplePlan({sampleEntry(K::game, V::identical, "C")})), all);
    // A conflict starts out as keeping the user's version, so this plan changes nothing either.
    // The pack does hold something different, though, so the text blames the settings.
    EXPECT_EQ(nothingToInstallText(samplePlan({study})), settings);

    const PackInstallPlan plan = samplePlan({study, sampleEntry(K::game, V::new_, "G")});
    // Kinds without an entry are left out: exercises don't appear here, and an empty plan gives an
    // empty list.
    EXPECT_EQ(presentKinds(plan), (std::vector<K>{K::study, K::game}));
    EXPECT_TRUE(presentKinds(samplePlan({})).empty());
}

class PackInstallSheetTest : public ::testing::Test {
  protected:
    // The callbacks capture the fixture, so the sheet must not outlive it; tests hold the returned
    // pointer in a local. The wait uses EXPECT because gtest's ASSERT macros need a function that
    // returns void.
    std::unique_ptr<PackInstallSheet> make(const PackInstallPlan& plan, AppTooltips* tooltips = nullptr) {
        auto sheet = std::make_unique<PackInstallSheet>(
            plan, [this] { ++cancels; }, [this](const PackInstallPlan& p) { installed.push_back(p); },
            tooltips);
        sheet->resize(620, 660);
        sheet->show();
        // Its shortcuts answer only in the active window.
        sheet->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        return sheet;
    }
    // Finds a child by its object name after the common prefix. The result is null if there is
    // none of that name and type, which tests also use to prove that a section was not built.
    template <class T> T* child(QWidget* sheet, const char* name) {
        return sheet->findChild<T*>(QString::fromLatin1("corvane.packInstall.") + name);
    }
    // False for a missing widget as well as a hidden one. isVisible() also needs every parent to
    // be shown, so this is meaningful once make() has shown the sheet.
    bool shown(QWidget* sheet, const char* name) {
        auto* w = child<QWidget>(sheet, name);
        return w && w->isVisible();
    }

    test::ScopedSettings settings;
    int cancels = 0;
    std::vector<PackInstallPlan> installed;
};

TEST_F(PackInstallSheetTest, TakingTheirsWarnsAndSettlesEveryConflict) {
    // The identical entry between the two conflicts checks that the title counts conflicts, 2, and
    // not entries, 3.
    const PackInstallPlan plan =
        samplePlan({sampleEntry(K::study, V::locallyModified, "A"), sampleEntry(K::study, V::identical, "B"),
                    sampleEntry(K::study, V::locallyModified, "C")});
    auto sheet = make(plan);
    // Follows the model's signals through the changes below and aborts on an inconsistent one.
    // Declared after the sheet, it is destroyed before the model it watches.
    QAbstractItemModelTester tester(sheet->items(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(child<QLabel>(sheet.get(), "conflictTitle")->text(),
              "Vous avez modifié 2 études de ce paquet.");
    EXPECT_TRUE(sheet->resolutionButton(PackConflictResolution::keepMine)->isChecked());
    // Keeping one's own versions changes nothing.
    EXPECT_FALSE(sheet->installButton()->isEnabled());
    EXPECT_TRUE(shown(sheet.get(), "nothingToInstall"));
    EXPECT_EQ(child<QLabel>(sheet.get(), "nothingToInstallText")->text(),
              "Rien à installer avec ces réglages : tout est décoché ou laissé de côté.");
    EXPECT_FALSE(shown(sheet.get(), "takeTheirsWarning"));

    sheet->resolutionButton(PackConflictResolution::takeTheirs)->click();
    EXPECT_TRUE(shown(sheet.get(), "takeTheirsWarning"));
    EXPECT_EQ(child<QLabel>(sheet.get(), "takeTheirsWarning")->text(),
              "Vos versions modifiées seront remplacées par celles du paquet.");
    // One choice settles the conflicts together, so no entry may be left with another action.
    for (const PackItemPlan& entry : sheet->plan().conflicts())
        EXPECT_EQ(entry.action(), PackItemAction::replace);
    EXPECT_TRUE(sheet->installButton()->isEnabled());
    EXPECT_FALSE(shown(sheet.get(), "nothingToInstall"));

    sheet->resolutionButton(PackConflictResolution::keepBoth)->click();
    EXPECT_FALSE(shown(sheet.get(), "takeTheirsWarning"));
    QTest::mouseClick(sheet->installButton(), Qt::LeftButton);
    ASSERT_EQ(installed.size(), 1u);
    // Equal to the original plan with keepBoth alone applied: the earlier passage through
    // takeTheirs leaves no trace.
    EXPECT_EQ(installed[0], plan.settingResolution(PackConflictResolution::keepBoth));
    EXPECT_EQ(cancels, 0);
}

TEST_F(PackInstallSheetTest, InstallOnlyWhileSomethingChanges) {
    const PackInstallPlan plan =
        samplePlan({sampleEntry(K::exercise, V::new_, "N"), sampleEntry(K::game, V::update, "U"),
                    sampleEntry(K::study, V::identical, "I")});
    auto sheet = make(plan);
    sheet->setShowsDetail(true);
    EXPECT_TRUE(sheet->detailList()->isVisible());
    EXPECT_LE(sheet->detailList()->height(), PackInstallSheet::detailMaxHeight);
    PackInstallItemsModel* items = sheet->items();
    EXPECT_FALSE(items->flags(items->index(2)) & Qt::ItemIsUserCheckable) << "identical: box disabled";
    // The model itself refuses the change, so code that bypasses the view cannot check an
    // identical item either.
    EXPECT_FALSE(items->setData(items->index(2), int(Qt::Checked), Qt::CheckStateRole));

    // Unchecking through the row's box, as the user does.
    for (int row : {0, 1}) {
        // visualRect is in viewport coordinates, so the click goes to the viewport: 14 pixels in
        // from the row's left edge, on the box, at mid height.
        const QRect rect = sheet->detailList()->visualRect(items->index(row));
        QTest::mouseClick(sheet->detailList()->viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() + 14, rect.center().y()));
    }
    EXPECT_FALSE(sheet->plan().entries[0].isIncluded);
    EXPECT_FALSE(sheet->plan().entries[1].isIncluded);
    EXPECT_FALSE(sheet->installButton()->isEnabled());
    EXPECT_TRUE(shown(sheet.get(), "nothingToInstall"));
    // The shortcut and a direct call to install() don't depend on a click on the button, so each
    // has to refuse by itself.
    QTest::keyClick(sheet->installButton(), Qt::Key_Return, Qt::ControlModifier);
    sheet->install();
    EXPECT_TRUE(installed.empty()) << "never with a plan that changes nothing";

    // One changing entry out of three is enough to allow the install again.
    items->setData(items->index(1), int(Qt::Checked), Qt::CheckStateRole);
    EXPECT_TRUE(sheet->installButton()->isEnabled());
    EXPECT_FALSE(shown(sheet.get(), "nothingToInstall"));
    QTest::keyClick(sheet.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(installed.size(), 1u);
    // Row 1 was unchecked and checked again, so the plan differs from the original by entry 0
    // alone.
    EXPECT_EQ(installed[0], plan.settingIncluded(false, plan.entries[0].id()));

    // The sheet still answers after an install: Escape runs the cancel callback once and adds no
    // install.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(installed.size(), 1u);
}

TEST_F(PackInstallSheetTest, EverythingAlreadyThere) {
    auto sheet = make(samplePlan({sampleEntry(K::study, V::identical, "A")}));
    EXPECT_FALSE(sheet->installButton()->isEnabled());
    EXPECT_EQ(child<QLabel>(sheet.get(), "nothingToInstallText")->text(),
              "Vous avez déjà tout ce que contient ce paquet — il n'y a rien à installer.");
    // Null means these sections were not built, not merely hidden: the plan has no conflict, and
    // the version notice goes with an installedPackVersion, as in the next test.
    EXPECT_EQ(child<QWidget>(sheet.get(), "conflicts"), nullptr);
    EXPECT_EQ(child<QWidget>(sheet.get(), "versionNotice"), nullptr);
    EXPECT_EQ(child<QLabel>(sheet.get(), "cover")->text(), "♞");
}

TEST_F(PackInstallSheetTest, PackTextsShowAsWritten) {
    // A QLabel guesses its text format by default and would render these tags, bold text and image
    // included. The pack's texts must therefore be set as plain text.
    const QString markup = "<b>x</b><img src=a.png>";
    PackInstallPlan plan = samplePlan({sampleEntry(K::study, V::new_, markup)});
    plan.metadata.name = plan.metadata.author = markup;
    plan.metadata.description = markup;
    plan.metadata.authorURL = QStringLiteral("club.example/x");
    plan.installedPackVersion = 2;
    Settings::shared().setValue(AppTooltip::enabledKey, true);
    // Built once the setting is on, and declared before the sheet that receives its address, so
    // that it is destroyed after it.
    AppTooltips tooltips(Settings::shared());
    auto sheet = make(plan, &tooltips);
    for (const char* name : {"name", "description"}) {
        auto* label = child<QLabel>(sheet.get(), name);
        ASSERT_TRUE(label) << name;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), markup);
    }
    EXPECT_EQ(child<QLabel>(sheet.get(), "author")->text(), "par " + markup);
    EXPECT_EQ(child<QLabel>(sheet.get(), "author")->textFormat(), Qt::PlainText);
    const QModelIndex row = sheet->items()->index(0);
    EXPECT_EQ(row.data().toString(), markup);
    ASSERT_TRUE(sheet->authorLink());
    EXPECT_EQ(sheet->authorLink()->text(), "club.example");
    EXPECT_EQ(sheet->authorLink()->toolTip(), "https://club.example/x");
    EXPECT_EQ(row.data(Qt::ToolTipRole).toString(), "Vous ne l'avez pas encore.");
    EXPECT_TRUE(child<QWidget>(sheet.get(), "versionNotice"));

    // The model reads the setting at each request: switched off, it takes the tooltip away from a
    // sheet already open. The accessible text stays, so screen readers keep the explanation.
    Settings::shared().setValue(AppTooltip::enabledKey, false);
    EXPECT_FALSE(row.data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(row.data(Qt::AccessibleTextRole).toString(), "Vous ne l'avez pas encore.");
}

} // namespace
} // namespace corvane
