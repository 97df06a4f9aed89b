/*
 * Takes the import model through its phases with no window: first with closures the tests control,
 * then with the application's own download against local servers. The fixture's fetcher records
 * the requested ID and keeps the completion callback, so a test ends a download by calling that
 * callback. The usual order is setInput, loadStudy, the answer, initializeSelection, the choices,
 * then startImport; a model given a preview calls adoptInitialPreview in place of the first steps.
 * The two download tests put backgroundFetcher where the closure was and wait for the loading
 * phase to end.
 */
#include "app/studies/StudyImportModel.h"

#include "app/state/OnlineAccountsStore.h"
#include "concurrency/SerialExecutor.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/settings/Settings.h"
#include "support/FakeKeychain.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Model = StudyImportModel;
using Phase = Model::Phase;
using Action = Model::Action;
using Preview = LichessStudyImporter::Preview;
using Chapter = LichessStudyImporter::Chapter;
using test::HttpAnswer;

// Each call draws a new ID, so ticks and colours looked up by ID stay separate even for chapters
// with the same title and moves.
Chapter chapter(const QString& title, std::optional<chess::Color> detected = std::nullopt) {
    return Chapter{QUuid::createUuid(), title, detected, QStringLiteral("1. e4 *\n"), std::nullopt};
}

Preview preview(const QString& name, int chapters) {
    Preview made{QUuid::createUuid(), name, {}};
    // Odd indexes get a detected colour and even ones none. With 3 chapters, "Chapitre 1" and
    // "Chapitre 3" are undetermined and "Chapitre 2" is Black, which the colour test relies on for
    // chapters[1].
    for (int i = 0; i < chapters; ++i)
        made.chapters.append(chapter(QStringLiteral("Chapitre %1").arg(i + 1),
                                     i % 2 ? std::optional(chess::Color::black) : std::nullopt));
    return made;
}

// A download the test answers by hand, and an import that records what it was given.
class StudyImportModelTest : public testing::Test {
  protected:
    // Both closures capture the fixture, so the model must not outlive it. The tests keep their
    // models in local variables, which go before the fixture does.
    std::unique_ptr<Model> make(std::optional<Preview> initial = std::nullopt) {
        return std::make_unique<Model>(
            std::move(initial),
            [this](const QString& id, LichessStudyImporter::FetchDone done) {
                asked << id;
                // Nothing is answered here: the model stays in the loading phase until a test
                // calls the stored callback. A later download replaces it.
                pending = std::move(done);
            },
            [this](const Preview& taken, const Model::ColorOverrides& colors) {
                imported = taken;
                importedColors = colors;
                // The count comes from the test and not from the chapters received, so a check on
                // importedCount shows that the model passes on what the import reported.
                return importResult;
            });
    }
    // Folds the enabled state into the text, so one list comparison covers the buttons' order,
    // wording and state. A disabled "Importer" reads "Importer (off)".
    static QStringList titles(const std::vector<Model::Button>& buttons) {
        QStringList out;
        for (const Model::Button& button : buttons)
            out << button.title + (button.enabled ? "" : " (off)");
        return out;
    }

    QStringList asked;
    // Filled by loadStudy through the fetcher, so it can be called only after a load that was
    // accepted.
    LichessStudyImporter::FetchDone pending;
    // Stays empty until the import closure runs, which separates "never called" from "called with
    // no chapters".
    std::optional<Preview> imported;
    Model::ColorOverrides importedColors;
    int importResult = 0;
};

TEST_F(StudyImportModelTest, TheAddressIsReadOrRefused) {
    struct Case {
        const char* text;
        std::optional<QString> id;
    };
    // The refused texts miss the eight alphanumeric characters in different ways: seven, nine,
    // eight with a hyphen, and none. In the full address the chapter part also has eight
    // characters, so the study part has to be the one taken, with its capital letter kept.
    for (const Case& each :
         {Case{"abc12345", "abc12345"}, Case{"https://lichess.org/study/Abc12345/Chap9876", "Abc12345"},
          Case{"abc1234", std::nullopt}, Case{"abc123456", std::nullopt}, Case{"abc-2345", std::nullopt},
          Case{"", std::nullopt}}) {
        SCOPED_TRACE(each.text);
        asked.clear();
        // A new model for each case, since an accepted address leaves the model loading: no case
        // here answers its download.
        auto model = make();
        model->setInput(QString::fromUtf8(each.text));
        EXPECT_EQ(model->detectedID(), each.id);
        model->loadStudy();
        if (each.id) {
            EXPECT_EQ(model->phase(), Phase::loading);
            EXPECT_EQ(asked, QStringList{*each.id});
            EXPECT_EQ(model->statusText(), "Étude Lichess détectée (ID " + *each.id + ")");
        } else {
            EXPECT_EQ(model->phase(), Phase::input);
            EXPECT_TRUE(asked.isEmpty());
            EXPECT_EQ(model->statusText(), "URL ou ID invalide. Format : 8 caractères alphanumériques.");
            // The message goes whether or not the edit helps: "abc1234" becomes a valid
            // "abc1234x", while "abc123456x" is still too long.
            model->setInput(model->input() + "x");
            EXPECT_FALSE(model->errorMessage()) << "the next edit clears it";
        }
    }

    auto model = make();
    EXPECT_FALSE(model->paste(std::nullopt));
    // Only the blanks and line breaks around the address are dropped; the address itself reaches
    // the input unchanged.
    EXPECT_TRUE(model->paste(QStringLiteral("  \n https://lichess.org/study/abc12345 \n\t")));
    EXPECT_EQ(model->input(), "https://lichess.org/study/abc12345");
    // Return on a field of spaces: refused by the button, explained by the load.
    model->setInput(" \t ");
    EXPECT_EQ(titles(model->footerButtons()), (QStringList{"Annuler", "Charger l'étude (off)"}));
}

TEST_F(StudyImportModelTest, ADownloadFailureGoesBackWithItsTextAndASuccessShowsEveryChapter) {
    auto model = make();
    model->setInput("abc12345");
    model->loadStudy();
    EXPECT_EQ(titles(model->footerButtons()), QStringList{"Annuler"});
    // A second load during the loading phase must not reach the fetcher, or its callback would
    // replace the one still awaited.
    model->loadStudy();
    EXPECT_EQ(asked.size(), 1) << "one download at a time";
    // A failure is an empty preview with a text. That text becomes the status line as it is, and
    // the typed address stays so the user can try again.
    pending(std::nullopt, "Téléchargement échoué : HTTP 500");
    EXPECT_EQ(model->phase(), Phase::input);
    EXPECT_EQ(model->input(), "abc12345");
    EXPECT_EQ(model->statusText(), "Téléchargement échoué : HTTP 500");

    model->loadStudy();
    pending(preview("Sicilienne", 3), {});
    ASSERT_EQ(model->phase(), Phase::preview);
    // The selection is filled by this separate call, made once the preview is there; it ticks all
    // three chapters.
    model->initializeSelection();
    EXPECT_EQ(model->selectedCount(), 3);
    EXPECT_EQ(model->chapterCountText(), "3 chapitres");
    EXPECT_TRUE(model->showsFolderNotice());
    EXPECT_EQ(model->folderNotice(), "Un dossier « Sicilienne » sera créé pour les chapitres sélectionnés.");
    EXPECT_EQ(titles(model->footerButtons()), (QStringList{"Retour", "Importer 3 chapitres"}));
}

TEST_F(StudyImportModelTest, SelectionColoursAndTheImportButton) {
    auto model = make(preview("Française", 3));
    model->adoptInitialPreview();
    ASSERT_EQ(model->phase(), Phase::preview);
    EXPECT_EQ(model->title(), "Importer des études (PGN)");
    model->initializeSelection();
    // A copy, so the steps and the later comparisons keep the original chapters and IDs whatever
    // the model does with its preview.
    const QList<Chapter> chapters = model->preview()->chapters;

    struct Step {
        std::function<void()> act;
        const char* importTitle;
        const char* selectAll;
    };
    // The steps build on each other and must run in this order: 3 ticked, then 2, then 1. Toggling
    // a partial selection ticks all 3 instead of inverting it, and toggling a full one leaves
    // none.
    const std::vector<Step> steps{
        {[] {}, "Importer 3 chapitres", "Tout désélectionner"},
        {[&] { model->setSelected(chapters[0].id, false); }, "Importer 2 chapitres", "Tout sélectionner"},
        {[&] { model->setSelected(chapters[1].id, false); }, "Importer 1 chapitre", "Tout sélectionner"},
        {[&] { model->toggleSelectAll(); }, "Importer 3 chapitres", "Tout désélectionner"},
        {[&] { model->toggleSelectAll(); }, "Importer", "Tout sélectionner"},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i].act();
        EXPECT_EQ(model->importTitle(), QString::fromUtf8(steps[i].importTitle));
        EXPECT_EQ(model->selectAllTitle(), QString::fromUtf8(steps[i].selectAll));
    }
    EXPECT_EQ(titles(model->footerButtons()), (QStringList{"Annuler", "Importer (off)"}));
    model->startImport();
    EXPECT_EQ(model->phase(), Phase::preview) << "nothing to import";

    // The picker keeps its value while the chapter is unticked, and "Auto" is a choice.
    EXPECT_EQ(model->effectiveColor(chapters[1]), chess::Color::black) << "the detected colour";
    // An explicit "no colour" has to win over the detected Black. An override holding nullopt is
    // therefore different from having no override.
    model->setColor(chapters[1].id, std::nullopt);
    model->setColor(chapters[2].id, chess::Color::white);
    EXPECT_EQ(model->effectiveColor(chapters[1]), std::nullopt);
    EXPECT_EQ(model->effectiveColor(chapters[2]), chess::Color::white);
    model->setSelected(chapters[1].id, true);
    model->setSelected(chapters[2].id, true);
    // Must be set before startImport, because the import closure reads it when it runs.
    importResult = 2;
    model->startImport();
    // startImport returns with the phase still at importing, so the end is awaited and not checked
    // at once.
    EXPECT_EQ(model->phase(), Phase::importing);
    EXPECT_TRUE(test::waitUntil([&] { return model->phase() == Phase::done; }));
    EXPECT_EQ(model->importedCount(), 2);
    ASSERT_TRUE(imported);
    EXPECT_NE(imported->id, chapters.isEmpty() ? QUuid() : model->preview()->id) << "a new preview";
    EXPECT_EQ(imported->studyName, "Française");
    // Only the two chapters ticked again are handed over, in the study's order; chapters[0] stays
    // behind.
    EXPECT_EQ(imported->chapters, (QList<Chapter>{chapters[1], chapters[2]}));
    // White is the fallback for a missing key. Getting nullopt back thus proves that the "Auto"
    // choice was passed as an entry of its own.
    EXPECT_EQ(importedColors.value(chapters[1].id, chess::Color::white), std::nullopt);
    EXPECT_EQ(titles(model->footerButtons()), QStringList{"Fermer"});
}

TEST_F(StudyImportModelTest, RetourForgetsTheStudyButKeepsTheAddress) {
    auto model = make();
    model->setInput("abc12345");
    model->loadStudy();
    pending(preview("Première", 2), {});
    model->initializeSelection();
    const QUuid first = model->preview()->chapters[0].id;
    // Leaves one unticked chapter and one colour choice behind, so that going back has something
    // to forget.
    model->setSelected(first, false);
    model->setColor(first, chess::Color::white);
    model->goBackToInput();
    EXPECT_EQ(model->phase(), Phase::input);
    EXPECT_EQ(model->input(), "abc12345");
    EXPECT_TRUE(model->colorOverrides().isEmpty());

    model->loadStudy();
    pending(preview("Seconde", 1), {});
    model->initializeSelection();
    EXPECT_EQ(model->selectedCount(), 1) << "every chapter of the new study";
    EXPECT_FALSE(model->showsFolderNotice()) << "one chapter";
    EXPECT_EQ(model->chapterCountText(), "1 chapitre");
}

TEST_F(StudyImportModelTest, DoneCounts) {
    // French uses the singular for 0 as well as 1, so the plural starts at 2. With nothing
    // imported the hint is empty. U+202F is the narrow no-break space that groups thousands.
    const struct {
        int count;
        const char* text;
        const char* hint;
    } cases[] = {
        {0, "0 étude importée", ""},
        {1, "1 étude importée", "Vous pouvez la retrouver dans Mes études."},
        {2, "2 études importées", "Vous pouvez les retrouver dans Mes études."},
        {1500, "1\u202F500 études importées", "Vous pouvez les retrouver dans Mes études."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Model::doneText(c.count).toStdString(), c.text);
        EXPECT_EQ(Model::doneHint(c.count).toStdString(), c.hint) << c.count;
    }
    // A file of many games: its counts are grouped as French writes them.
    const auto many = make(preview("Base", 1200));
    // The grouping must also hold in the chapter count and the button title, not only in the done
    // text: 1200 is written with the same narrow space.
    many->adoptInitialPreview();
    many->initializeSelection();
    EXPECT_EQ(many->chapterCountText(), "1\u202F200 chapitres");
    EXPECT_EQ(titles(many->footerButtons()), (QStringList{"Annuler", "Importer 1\u202F200 chapitres"}));
    EXPECT_EQ(Model::detectedColorText(std::nullopt), "Couleur détectée : indéterminée");
    EXPECT_EQ(Model::detectedColorText(chess::Color::black), "Couleur détectée : Noirs");
}

// The application's download against the site on this machine, over TLS as the real one is.
TEST(StudyImportDownload, ErrorsReachTheStatusLineAndTheTokenOnlyItsOrigin) {
    test::LoopbackHttpServer site{test::LoopbackHttpServer::Transport::tls};
    // A second server on its own port is another origin, even though both run on the same machine.
    test::LoopbackHttpServer elsewhere{test::LoopbackHttpServer::Transport::tls};
    // The servers' certificates come from a test authority, which this network object must be told
    // to trust for the TLS connections to succeed.
    NetworkThread network{test::LoopbackHttpServer::trustingTestAuthority()};
    SerialExecutor background("study-download");
    // The fetcher reads this through a closure holding a reference, so a value assigned between
    // two runs counts for the next download.
    std::optional<QString> token;
    const LichessStudyImporter::Fetcher fetch = LichessStudyImporter::backgroundFetcher(
        network, background, [&] { return site.url(); }, [&] { return token; });
    const auto redirect = [](const QUrl& target) {
        HttpAnswer answer = HttpAnswer::withStatus(302);
        answer.headers.emplace_back("Location", target.toString().toUtf8());
        return answer;
    };
    site.route("GET", "/api/study/Priv1234.pgn", {HttpAnswer::withStatus(401)});
    site.route("GET", "/api/study/Gone1234.pgn", {HttpAnswer::withStatus(404)});
    // A successful answer with no body is reported with the same text as a 404.
    site.route("GET", "/api/study/Void1234.pgn", {HttpAnswer::withStatus(200)});
    site.route("GET", "/api/study/Fail1234.pgn", {HttpAnswer::withStatus(500)});
    site.route("GET", "/api/study/Away1234.pgn", {redirect(elsewhere.url("/api/study/Away1234.pgn"))});
    site.route(
        "GET", "/api/study/Good1234.pgn",
        {HttpAnswer::withStatus(200, "[Event \"R : Un\"]\n\n1. e4 *\n\n[Event \"R : Deux\"]\n\n1. d4 *\n")});
    elsewhere.route("GET", "/api/study/Away1234.pgn", {HttpAnswer::withStatus(200, "1. e4 *\n")});

    // Each run uses its own model and reduces the outcome to one string: "preview " and the
    // study's name, or the status text. The import closure is left empty because no run goes past
    // the preview.
    const auto run = [&](const char* id) {
        Model model(std::nullopt, fetch, {});
        model.setInput(QString::fromUtf8(id));
        model.loadStudy();
        EXPECT_TRUE(test::waitUntil([&] { return model.phase() != Phase::loading; }));
        return model.phase() == Phase::preview ? QStringLiteral("preview ") + model.preview()->studyName
                                               : model.statusText();
    };
    EXPECT_EQ(run("Priv1234"),
              "Étude privée. Connectez votre compte Lichess dans Réglages → Comptes pour y accéder.");
    EXPECT_FALSE(site.log().back().header("Authorization")) << "no token stored";
    token = QStringLiteral("lip_secret");
    using Error = LichessStudyImporter::ImportError;
    // The answer is 401 again, but a token was sent this time, so the message speaks of a rejected
    // token and not of connecting an account.
    EXPECT_EQ(run("Priv1234"), Error(Error::Kind::privateStudyTokenRejected).description());
    EXPECT_EQ(site.log().back().header("Authorization"), QByteArray("Bearer lip_secret"));
    EXPECT_EQ(run("Gone1234"), "L'étude est vide ou inaccessible.");
    EXPECT_EQ(run("Void1234"), "L'étude est vide ou inaccessible.");
    EXPECT_EQ(run("Fail1234"), "Téléchargement échoué : HTTP 500");
    // The result is not compared: what matters is which headers arrive at the other server,
    // whether or not the redirect is followed.
    run("Away1234");
    for (const test::LoggedRequest& request : elsewhere.log())
        EXPECT_FALSE(request.header("Authorization")) << "the token reached another port";
    // The name is the part of the Event tag before " : ", so "R : Un" and "R : Deux" give the
    // study "R".
    EXPECT_EQ(run("Good1234"), "preview R");
}

// The site served on this machine, as a walk with a local server has it: a
// connected account's token goes with the study, as with the explorer's
// requests; without an account the private study says how to get in.
TEST(StudyImportDownload, APrivateStudyComesWithTheConnectedAccountsToken) {
    test::ScopedSettings settings;
    test::LoopbackHttpServer site;
    NetworkThread network;
    SerialExecutor background("study-download");
    test::FakeKeychain keychain;
    // The store writes its token to the fake keychain. loadLichessToken is static, so the provider
    // below finds the token without holding this object.
    OnlineAccountsStore accounts(Settings::shared(), {.keychain = &keychain});
    // The application's own provider: the token of the accounts store.
    const LichessStudyImporter::Fetcher fetch = LichessStudyImporter::backgroundFetcher(
        network, background, [&] { return site.url(); },
        [] { return OnlineAccountsStore::loadLichessToken(); });
    // The answers are served in turn: the first request gets 401, the second the study. The
    // preview alone would not prove that the token was sent, so the logged headers are checked
    // too.
    site.route(
        "GET", "/api/study/Priv1234.pgn",
        {HttpAnswer::withStatus(401), HttpAnswer::withStatus(200, "[Event \"Privée : Un\"]\n\n1. e4 *\n")});
    const auto run = [&] {
        Model model(std::nullopt, fetch, {});
        model.setInput(QStringLiteral("https://lichess.org/study/Priv1234"));
        model.loadStudy();
        EXPECT_TRUE(test::waitUntil([&] { return model.phase() != Phase::loading; }));
        return model.phase() == Phase::preview ? QStringLiteral("preview ") + model.preview()->studyName
                                               : model.statusText();
    };

    EXPECT_EQ(run(), "Étude privée. Connectez votre compte Lichess dans Réglages → Comptes pour y accéder.");
    ASSERT_EQ(site.log().size(), 1u);
    EXPECT_FALSE(site.log()[0].header("Authorization"));

    accounts.saveLichessToken(QStringLiteral("lip_connected"));
    // The same fetcher as before: it asks for the token at download time, so an account connected
    // later needs no new fetcher.
    EXPECT_EQ(run(), "preview Privée");
    ASSERT_EQ(site.log().size(), 2u);
    EXPECT_EQ(site.log()[1].header("Authorization"), QByteArray("Bearer lip_connected"));
    accounts.saveLichessToken(QString());
}

} // namespace
} // namespace corvane
