/*
 * Checks the modal question asked before a tab closes: the title and buttons shown for each kind
 * of question, the answer its callback receives, and a saved picture of each. Both tests walk one
 * table of expected texts. The first finds the dialog among the window's children and answers it
 * through its buttons or the Escape key.
 */
#include "shell/tabs/close_tab_question.h"

#include "look/viewer_modal_dialog.h"
#include "look/viewer_theme_scope.h"
#include "support/gallery.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;

class CloseTabQuestionTest : public ::testing::Test
{
protected:
    // Runs once before the tests of this suite and needs the application object to exist already.
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
};

// Compares the whole text exactly and returns null when no button has it, so callers check the
// result before clicking.
QPushButton *buttonNamed(QWidget &dialog, const QString &text)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

struct QuestionCase
{
    CloseTabQuestion question;
    QString title;
    QString closeAction;
};

const QuestionCase questionCases[] = {
    { CloseTabQuestion::keepDraft, u"Spremembe so v lokalnem osnutku"_s,
        u"Shrani osnutek in zapri"_s },
    { CloseTabQuestion::loseEdits, u"Spremembe ne bodo shranjene"_s, u"Zapri brez shranjevanja"_s },
};

TEST_F(CloseTabQuestionTest, OnlyTheClosingActionAnswersYes)
{
    enum class Answer { cancel, close, escape };
    for (const QuestionCase &c : questionCases) {
        for (Answer answer : { Answer::cancel, Answer::close, Answer::escape }) {
            SCOPED_TRACE(c.title.toStdString() + " answer " + std::to_string(int(answer)));
            // Each of the six combinations (two questions, three answers) gets its own window. The
            // dialog is its child and goes with it, so findChild can't pick up a dialog from an
            // earlier round.
            QWidget window;
            window.resize(900, 600);
            window.show();
            std::optional<bool> answered;
            askCloseTabQuestion(c.question, &window, [&](bool close) { answered = close; });
            auto *dialog = window.findChild<ViewerModalDialog *>();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->options().title, c.title);
            EXPECT_EQ(dialog->options().maxWidth, 620);
            ASSERT_NE(buttonNamed(*dialog, u"Prekliči"_s), nullptr);
            ASSERT_NE(buttonNamed(*dialog, c.closeAction), nullptr);
            switch (answer) {
            case Answer::cancel:
                buttonNamed(*dialog, u"Prekliči"_s)->click();
                break;
            case Answer::close:
                buttonNamed(*dialog, c.closeAction)->click();
                break;
            case Answer::escape: {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                // Sent straight to the dialog, so the test does not depend on which widget has the
                // focus.
                QApplication::sendEvent(dialog, &escape);
                break;
            }
            }
            // An optional without a value equals neither true nor false. Cancel and Escape
            // therefore pass only if the callback really ran with false, not if it stayed silent.
            EXPECT_EQ(answered, answer == Answer::close);
        }
    }
}

TEST_F(CloseTabQuestionTest, Gallery)
{
    for (const QuestionCase &c : questionCases) {
        QWidget window;
        window.resize(960, 600);
        window.setAutoFillBackground(true);
        ViewerModalDialog *dialog = createCloseTabDialog(c.question, &window);
        dialog->show();
        // Lets the pending show and layout events run before the window and the dialog are drawn
        // into the picture.
        QApplication::processEvents();
        // The dialog is a window of its own: compose it over its window as the screen shows it.
        QImage image = testing::renderWidget(window);
        {
            QPainter painter(&image);
            painter.drawImage(0, 0, dialog->grab().toImage());
        }
        testing::saveGalleryImage(image,
            c.question == CloseTabQuestion::keepDraft ? u"close-tab-keep-draft"_s
                                                      : u"close-tab-lose-edits"_s,
            u"shell"_s);
    }
}

} // namespace
} // namespace korvane
