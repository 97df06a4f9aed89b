/*
 * Drives real message boxes the way a user would and checks what comes back: the button's index,
 * the field's text, the keyboard focus and the window the box belongs to. runAlert returns only
 * once the box is answered, so the two helpers arm a poll timer before that call, and the timer
 * answers from inside the box's own event loop. Calling a helper after runAlert would be too late.
 * The last two tests build their box with makeAlert and open it without blocking, so they wait for
 * its state themselves.
 */
#include "app/look/Alert.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Answers the alert once it is up: types into its field, then clicks the
// button of that title, or presses Escape when there is none.
void answerWhenShown(const QString& typed, const QString& button) {
    // Owned by the application, since no alert exists yet when the timer is made.
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    // The captures are copies because this function has returned long before the first tick runs.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, typed, button] {
        // No modal widget, or a modal widget of another kind, gives null here, and the next tick
        // tries again 5 ms later.
        auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!alert || !alert->isVisible())
            return;
        // Stopped before anything is clicked, so that no later tick answers a second time. The
        // timer is inside its own timeout signal, hence deleteLater and not delete.
        poll->stop();
        poll->deleteLater();
        if (auto* field = alert->findChild<QLineEdit*>("corvane.test.alert.field"))
            field->setText(typed);
        // An empty title stands for the user who closes the box without choosing a button.
        if (button.isEmpty()) {
            QTest::keyClick(alert, Qt::Key_Escape);
            return;
        }
        // Buttons are matched by their visible text. A title that matches none clicks nothing, and
        // as the timer is already stopped the alert would stay open and runAlert would not return.
        for (QAbstractButton* candidate : alert->buttons())
            if (candidate->text() == button)
                candidate->click();
    });
    poll->start();
}

TEST(Alert, TheAnswerNamesTheButtonAndKeepsTheFieldsText) {
    struct Case {
        QString button;
        int index;
    };
    // The index is the button's place in the list given to runAlert below. Escape, the last case,
    // must give 2, the same answer as clicking "Annuler".
    const Case cases[] = {{"Créer", 0}, {"Plus tard", 1}, {"Annuler", 2}, {"", 2}};
    QWidget parent;
    for (const Case& c : cases) {
        // Must come before runAlert, which holds this thread until the alert is answered.
        answerWhenShown("Tactiques", c.button);
        const AlertAnswer answer = runAlert(&parent, {.objectName = QStringLiteral("corvane.test.alert"),
                                                      .message = QStringLiteral("Nouveau lot"),
                                                      .informativeText = {},
                                                      .field = AlertRequest::Field{{}, {}, {260, 24}},
                                                      .buttons = {"Créer", "Plus tard", "Annuler"}});
        EXPECT_EQ(answer.button, c.index) << c.button.toStdString();
        // Only the first button counts as acceptance: "Plus tard" is a choice of its own at index
        // 1, yet accepted() is false for it.
        EXPECT_EQ(answer.accepted(), c.index == 0) << c.button.toStdString();
        // The typed text comes back whichever button ended the alert, cancelling included.
        EXPECT_EQ(answer.text, "Tactiques") << c.button.toStdString();
    }
    // Each alert is gone once answered.
    ASSERT_TRUE(test::waitUntil([&] { return parent.findChildren<QMessageBox*>().isEmpty(); }));
}

// Types into whatever has the keyboard once the alert is up, then presses Return there.
void typeWhenShown(const QString& typed) {
    // Unlike the helper above, this one never looks the field up by name: the keys go to the
    // focused widget, so the test fails if the alert leaves the focus elsewhere.
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, typed] {
        auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A visible alert may not have given out its focus yet, and the key events need a widget
        // to go to.
        if (!alert || !alert->isVisible() || !QApplication::focusWidget())
            return;
        poll->stop();
        poll->deleteLater();
        // A turn of the event loop as a user's first key would get.
        QTimer::singleShot(20, alert, [typed] {
            // The focus is read again for each call, at the moment the keys are sent, and not kept
            // from the poll.
            QTest::keyClicks(QApplication::focusWidget(), typed);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
    });
    poll->start();
}

TEST(Alert, AFieldHasTheKeyboardOnceShownAndReturnAcceptsTheTypedText) {
    // The prompts of a new or renamed folder and of an exercise's title: empty, or holding a name.
    const QString startTexts[] = {QString(), QStringLiteral("Ouvertures")};
    QWidget window;
    window.show();
    for (const QString& start : startTexts) {
        // With the start text "Ouvertures", an unselected field would end up holding both words;
        // only a selected one gives "Finales" alone.
        typeWhenShown(QStringLiteral("Finales"));
        const AlertAnswer answer = runAlert(
            &window, {.objectName = QStringLiteral("corvane.test.alert"),
                      .message = QStringLiteral("Nouveau dossier d'études"),
                      .informativeText = {},
                      .field = AlertRequest::Field{start, QStringLiteral("Nom du dossier"), {240, 22}},
                      .buttons = {"Créer", "Annuler"}});
        // Nothing is clicked here: Return pressed in the field has to trigger "Créer", at index 0.
        EXPECT_EQ(answer.button, 0) << start.toStdString();
        // The field's text was selected: typing replaces it.
        EXPECT_EQ(answer.text, "Finales") << start.toStdString();
    }
}

// The same for an alert opened without waiting ("Renommer le dossier" of the games browser).
TEST(Alert, AnOpenedAlertsFieldHasTheKeyboardToo) {
    QWidget window;
    window.show();
    QMessageBox* alert =
        makeAlert(&window, QStringLiteral("corvane.test.alert"), QStringLiteral("Renommer le dossier"), {});
    QPushButton* ok = alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    // Return typed in the field reaches this button through the dialog's default, which is what
    // the test relies on to get a click.
    alert->setDefaultButton(ok);
    QLineEdit* field =
        addAlertField(alert, QStringLiteral("corvane.test.alert.field"), "Ouvertures", {260, 24});
    QString accepted;
    // The text is read during the click, while the field still exists.
    QObject::connect(ok, &QPushButton::clicked, [&] { accepted = field->text(); });
    // Returns at once, unlike runAlert, so the test can go on and press the keys itself.
    alert->open();
    // The focus arrives through the event loop after open(), so it is waited for and not read
    // straight away.
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == field; }));
    QTest::keyClicks(QApplication::focusWidget(), "Finales");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(accepted, "Finales");
}

TEST(Alert, AnAlertAskedForOnAHiddenOrMinimizedWindowShowsOnTheOneTheUserSees) {
    for (const bool minimized : {false, true}) {
        SCOPED_TRACE(minimized ? "minimized" : "hidden");
        QWidget unseen;
        if (minimized) {
            unseen.showMinimized();
            // Qt still reports a minimized window as visible, so isVisible() alone cannot tell it
            // from a window the user sees.
            ASSERT_TRUE(unseen.isVisible() && unseen.isMinimized());
        }
        QWidget seen;
        seen.show();
        seen.activateWindow();
        // Activation is asynchronous. The alert is made only once this window is really the active
        // one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&seen));
        QMessageBox* alert = makeAlert(&unseen, QStringLiteral("corvane.test.alert"),
                                       QStringLiteral("Erreur"), QStringLiteral("Ce paquet est illisible."));
        // The parent is already settled when makeAlert returns, before the alert is opened. As a
        // child of that window, the alert is destroyed with it at the end of the round.
        EXPECT_EQ(alert->parentWidget(), &seen);
        alert->addButton(QMessageBox::Ok);
        alert->open();
        EXPECT_TRUE(test::waitUntil([&] { return alert->isVisible(); }));
        alert->close();
    }
}

} // namespace
} // namespace corvane
