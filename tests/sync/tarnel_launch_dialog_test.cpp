// The dialog that explains an unsuccessful sibling request: its actions, plain text, and the
// gallery with one and with two actions.
#include "look/viewer_modal_dialog.h"
#include "look/viewer_theme_scope.h"
#include "support/gallery.h"
#include "sync/page/tarnel_launch_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

namespace korvane::tarnel_launch_dialog_test {
namespace {

using namespace Qt::StringLiterals;

// Drives the launch dialog in two ways: askTarnelLaunchDialog returns a future that the test
// completes by clicking a button or sending Escape, while createTarnelLaunchDialog returns the
// widget itself, which the gallery test shows and saves as an image. The viewer theme goes on the
// application once, before the first test, so both tests run with the same look.
class TarnelLaunchDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
};

QStringList actionTexts(const ViewerModalDialog &dialog)
{
    // Keeps the order of the dialog's options, which the caller compares exactly. The cast is used
    // unchecked, so an action has to be a QPushButton.
    QStringList texts;
    for (QWidget *action : dialog.options().actions) {
        texts << qobject_cast<QPushButton *>(action)->text();
    }
    return texts;
}

TEST_F(TarnelLaunchDialogTest, OnlySignInAnswersYes)
{
    enum class Answer { close, signIn, escape };
    for (const bool offerSignIn : { false, true }) {
        for (const Answer answer : { Answer::close, Answer::signIn, Answer::escape }) {
            // Without the offer there is no sign-in button to click, so five of the six
            // combinations run.
            if (answer == Answer::signIn && !offerSignIn) {
                continue;
            }
            // The tens digit is the offer and the units digit the answer: 12 is Escape with
            // sign-in offered, 2 is Escape without it.
            SCOPED_TRACE(int(answer) + 10 * offerSignIn);
            QWidget window;
            window.resize(900, 600);
            window.show();
            const QFuture<bool> answered =
                askTarnelLaunchDialog(u"<b>Prijavi se.</b>"_s, offerSignIn, &window);
            // No event loop runs between the request and this lookup, so the dialog must already
            // exist as a descendant of the window when the call returns.
            auto *dialog = window.findChild<ViewerModalDialog *>();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->options().title, u"Povezava s Tarnelom"_s);
            EXPECT_EQ(actionTexts(*dialog),
                offerSignIn ? (QStringList{ u"Zapri"_s, u"Prijava v Cloud"_s })
                            : (QStringList{ u"Zapri"_s }));
            auto *message = dialog->findChild<QLabel *>(u"tarnel-launch-message"_s);
            ASSERT_NE(message, nullptr);
            // The text passed in carries a bold tag on purpose; as plain text it is shown
            // literally instead of being rendered.
            EXPECT_EQ(message->textFormat(), Qt::PlainText);
            switch (answer) {
            case Answer::close:
                dialog->findChild<QPushButton *>(u"tarnel-launch-close"_s)->click();
                break;
            case Answer::signIn:
                dialog->findChild<QPushButton *>(u"tarnel-launch-sign-in"_s)->click();
                break;
            case Answer::escape: {
                // sendEvent delivers before it returns and takes no ownership, so the event can
                // live on the stack and the answer can be checked right away.
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(dialog, &escape);
                break;
            }
            }
            // Has to stop the test here, since result() on an unfinished future would block.
            ASSERT_TRUE(answered.isFinished());
            EXPECT_EQ(answered.result(), answer == Answer::signIn);
        }
    }
}

TEST_F(TarnelLaunchDialogTest, Gallery)
{
    const std::pair<bool, QString> cases[] = {
        { false, u"tarnel-launch-busy"_s },
        { true, u"tarnel-launch-needs-sign-in"_s },
    };
    for (const auto &[offerSignIn, name] : cases) {
        QWidget window;
        window.resize(960, 600);
        window.setAutoFillBackground(true);
        ViewerModalDialog *dialog = createTarnelLaunchDialog(offerSignIn
                ? u"Za povezavo projekta se najprej prijavi v Korvane Cloud."_s
                : u"Najprej zaključi odprto okno Vovirovu, nato poskusi znova v Tarnelu."_s,
            offerSignIn, &window);
        dialog->show();
        QApplication::processEvents();
        QImage image = testing::renderWidget(window);
        {
            // The dialog is grabbed separately and painted over the window's image from its top
            // left corner. The inner scope ends the painter before the image is saved.
            QPainter painter(&image);
            painter.drawImage(0, 0, dialog->grab().toImage());
        }
        testing::saveGalleryImage(image, name, u"sync"_s);
    }
}

} // namespace
} // namespace korvane::tarnel_launch_dialog_test
