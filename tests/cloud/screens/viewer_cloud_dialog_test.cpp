/*
 * Drives the cloud dialog, its user texts and the credentials form against a fake service whose
 * calls stay pending until a test resolves or fails them. A dialog test sets up the fake first,
 * because the dialog reads the account and storage mode as it opens, then opens the dialog through
 * OpenCloudDialog, answers the recorded calls and settles before checking messages, projects or
 * the result. The service is declared before the dialog so that it outlives it. The text and form
 * tests need no service, and the gallery test saves pictures of the states that the other tests
 * check by value.
 */
#include "cloud/backend_client_failures.h"
#include "cloud/cloud_await.h"
#include "cloud/screens/fake_cloud_screen_service.h"
#include "cloud/screens/viewer_cloud_dialog.h"
#include "cloud/screens/viewer_cloud_message.h"
#include "cloud/screens/viewer_cloud_texts.h"
#include "cloud/screens/viewer_credentials_dialog.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_tarnel_backdrop.h"
#include "shell/viewer_loading_bar.h"
#include "support/gallery.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace korvane::viewer_cloud_dialog_test {

using namespace Qt::StringLiterals;
using korvane::testing::FakeCloudScreenService;
using korvane::testing::settle;

namespace {

const ViewerCloudAccount kAna{ u"user-ana"_s, u"ana@primer.si"_s };
const ViewerCloudAccount kBor{ u"user-bor"_s, u"bor@primer.si"_s };

// Writes the id and name to both the project and its latest backup, so the two always agree. The
// backup time is a fixed local time, so text made from it does not change with the day of the run.
ViewerCloudProject projectOf(const QString &id, const QString &name, qint64 bytes)
{
    ViewerCloudProject project;
    project.projectId = id;
    project.projectName = name;
    project.latestBackup.projectId = id;
    project.latestBackup.projectName = name;
    project.latestBackup.byteLength = bytes;
    project.latestBackup.createdAt =
        Instant::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 7), Qt::LocalTime));
    return project;
}

// Leaves fromCache at its default, which the list test treats as a live answer. Tests that want a
// cached listing set the flag on the returned library.
ViewerCloudLibrary liveLibrary(QList<ViewerCloudProject> projects)
{
    ViewerCloudLibrary library;
    library.projects = std::move(projects);
    return library;
}

// A cloud dialog over a backdrop window, as the home screen opens it.
struct OpenCloudDialog
{
    ViewerTarnelBackdrop window;
    ViewerCloudDialog *dialog = nullptr;
    // Two layers tell three outcomes apart. An empty outer optional means the callback has not
    // run; a set outer with an empty inner means the dialog closed without a project, as after a
    // sign-up with a session; both set means a downloaded project was chosen.
    std::optional<std::optional<ViewerCloudOpenSelection>> result;

    explicit OpenCloudDialog(FakeCloudScreenService &service)
    {
        window.setChild(new QWidget);
        window.resize(1000, 860);
        window.show();
        settle();
        // The callback writes to this object through `this`, so the struct has to stay where it
        // was built for as long as the dialog can report. That is why tests construct it in place
        // and the destructor closes an open dialog.
        dialog = ViewerCloudDialog::show(&window, service,
            [this](const std::optional<ViewerCloudOpenSelection> &chosen) { result = chosen; });
        settle();
    }
    ~OpenCloudDialog()
    {
        // The result is tested first, so the dialog pointer is not followed once the dialog has
        // reported that it is done. A dialog still open is rejected here, while the window and
        // `result` still exist.
        if (!result && dialog && dialog->frame()) {
            dialog->frame()->reject();
        }
        settle();
    }

    // The default type keeps the frequent button lookups short; other widgets name their type. The
    // result is null when no child has both that type and that object name, so tests also use it
    // to check presence.
    template <typename T = QPushButton>
    T *find(const QString &key) const
    {
        return dialog->frame()->findChild<T *>(key);
    }
    // Collects the texts a user would see, each prefixed with its kind, such as "error: ..." or
    // "info: ...". One comparison then checks wording and severity together.
    QStringList messages() const
    {
        QStringList texts;
        for (QFrame *frame : dialog->frame()->findChildren<QFrame *>()) {
            auto *message = dynamic_cast<ViewerCloudMessage *>(frame);
            // The cast filters out frames that are not messages. A message can exist while hidden,
            // so visibility is checked too; it also depends on the window being shown, which the
            // constructor has done.
            if (message && message->isVisible()) {
                texts.append((message->isError() ? u"error: "_s : u"info: "_s) + message->text());
            }
        }
        return texts;
    }
    // Fills the open credentials form and continues.
    void enterCredentials(const QString &email, const QString &password)
    {
        ViewerModalDialog *form = dialog->credentialsDialog();
        // A failed ASSERT returns from this helper only and the calling test goes on. Callers that
        // need the request therefore assert the count of sign-in or sign-up calls afterwards.
        ASSERT_TRUE(form);
        form->findChild<QLineEdit *>(u"viewer-cloud-email"_s)->setText(email);
        form->findChild<QLineEdit *>(u"viewer-cloud-password"_s)->setText(password);
        form->findChild<QPushButton *>(u"viewer-cloud-credentials-continue"_s)->click();
        settle();
    }
    // Settles before it renders, so a caller can answer a service call and shoot at once without
    // settling itself.
    void shoot(const QString &name)
    {
        settle();
        korvane::testing::saveGalleryImage(
            korvane::testing::renderWithPopup(window, dialog->frame()), name, u"cloud"_s);
    }
};

} // namespace

TEST(ViewerCloudTexts, SignInFailuresAreWordedForTheUser)
{
    struct Case
    {
        std::exception_ptr failure;
        QString text;
    };
    // Status and code are the same for each failure made here, so only the backend's message can
    // select the text.
    const auto auth = [](const char16_t *message) {
        return std::make_exception_ptr(
            BackendAuthFailure(400, u"x"_s, QString::fromUtf16(message)));
    };
    // The first five cases share one exception type. Four messages have a text of their own, and
    // "Server trouble" matches none of them and gets the general sign-in text. The last three are
    // told apart by the exception's type, not by its message.
    const QList<Case> cases = {
        { auth(u"Invalid login credentials"),
            u"E-pošta ali geslo ni pravilno. Preveri vnos in poskusi znova."_s },
        { auth(u"Email not confirmed"),
            u"Najprej potrdi e-poštni naslov s povezavo v prejetem sporočilu."_s },
        { auth(u"User already registered"),
            u"Račun s tem e-poštnim naslovom že obstaja. Izberi prijavo."_s },
        { auth(u"Request rate limit reached"),
            u"Preveč poskusov v kratkem času. Počakaj nekaj minut in poskusi znova."_s },
        { auth(u"Server trouble"),
            u"Prijava ni uspela. Preveri podatke in internetno povezavo."_s },
        { std::make_exception_ptr(ViewerCloudLoadException(ViewerCloudLoadIssue::integrity)),
            u"Podatkov projektov ni mogoče varno prebrati. Osveži seznam ali preveri posodobitve."_s },
        { std::make_exception_ptr(BackendObjectFailure(500, u"down"_s, {})),
            u"Projektov trenutno ni mogoče naložiti. Osveži seznam ali poskusi pozneje."_s },
        { std::make_exception_ptr(FormatException(u"bad"_s)),
            u"Projektne kopije ni mogoče varno odpreti. Osveži projekte ali preveri posodobitve "
            u"aplikacije."_s },
    };
    for (const Case &entry : cases) {
        // Names the failing case in the output, since the expectation below is one line shared by
        // the whole table.
        SCOPED_TRACE(entry.text.toStdString());
        EXPECT_EQ(friendlyCloudError(entry.failure), entry.text);
    }
}

TEST(ViewerCloudTexts, SizesDatesAndWaitingProjects)
{
    // The unit changes only at the full power of 1024. 1048575 bytes are just under 1024 KB and
    // round up to "1024 KB" instead of becoming "1 MB", while 1572864 is 1.5 times 1048576 and
    // gives "1,5 MB" with a decimal comma.
    const QList<std::pair<qint64, QString>> sizes = { { 1023, u"1023 B"_s }, { 1024, u"1 KB"_s },
        { 1048575, u"1024 KB"_s }, { 1572864, u"1,5 MB"_s } };
    for (const auto &[bytes, text] : sizes) {
        EXPECT_EQ(formatBytes(bytes), text);
    }
    // This formatter keeps one decimal above bytes, even when it is zero: 1536 / 1024 gives "1,5
    // KB" and 1048576 gives "1,0 MB". It also has a GB step.
    const QList<std::pair<qint64, QString>> revisionSizes = { { 1023, u"1023 B"_s },
        { 1536, u"1,5 KB"_s }, { 1048576, u"1,0 MB"_s }, { 1073741824, u"1,0 GB"_s } };
    for (const auto &[bytes, text] : revisionSizes) {
        EXPECT_EQ(formatCloudBytes(bytes), text);
    }
    // Built from local time and expected back as local time, so the texts hold in whatever time
    // zone the test runs.
    const Instant morning =
        Instant::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 7), Qt::LocalTime));
    EXPECT_EQ(formatCloudDate(morning), u"05.03.2025 09:07"_s);
    EXPECT_EQ(formatCloudRevisionDate(morning), u"05.03.2025 ob 09:07"_s);
    // One waiting project is named in the singular; with three, the sentence starts with the count
    // and lists the names in brackets. The names come from the second member of each pair, not the
    // id.
    EXPECT_EQ(unavailableCloudProjectsText({ { u"a"_s, u"Hiša"_s } }),
        u"Projekt Hiša čaka na varno Cloud uskladitev. Ostali preverjeni projekti so na voljo; "
        u"ponovna prijava ni potrebna."_s);
    EXPECT_TRUE(
        unavailableCloudProjectsText({ { u"a"_s, u"A"_s }, { u"b"_s, u"B"_s }, { u"c"_s, u"C"_s } })
            .startsWith(u"3 projektov (A, B, C) čaka na varno"_s));
}

TEST(ViewerCredentialsForm, PasswordsOfEightCharactersPassAndEnterMovesOnThenSubmits)
{
    EXPECT_FALSE(readViewerCredentials(u"ana@primer.si"_s, u"1234567"_s));
    // The address is trimmed but the password is kept exactly as typed. Its two spaces count
    // towards the length, so " 123456 " has eight characters and passes.
    EXPECT_EQ(readViewerCredentials(u"  ana@primer.si "_s, u" 123456 "_s),
        (ViewerCredentials{ u"ana@primer.si"_s, u" 123456 "_s }));
    // The password is long enough here, so the refusal can only come from the address without an
    // @.
    EXPECT_FALSE(readViewerCredentials(u"ana.primer.si"_s, u"12345678"_s));

    std::optional<ViewerCredentials> submitted;
    ViewerCredentialsForm form({ .createAccount = false, .initialEmail = u"ana@primer.si"_s },
        [&submitted](const ViewerCredentials &credentials) { submitted = credentials; });
    form.show();
    form.emailField()->setFocus();
    settle();
    // Return in the address field only moves the focus. Nothing may be submitted yet, although the
    // address is already valid.
    QTest::keyClick(form.emailField(), Qt::Key_Return);
    EXPECT_TRUE(form.passwordField()->hasFocus());
    EXPECT_FALSE(submitted);
    QTest::keyClicks(form.passwordField(), u"1234567"_s);
    QTest::keyClick(form.passwordField(), Qt::Key_Return);
    EXPECT_FALSE(submitted);
    EXPECT_EQ(form.errorText(), u"Vnesi veljavno e-pošto in geslo z vsaj 8 znaki."_s);
    // Adds one character to the seven already typed, so this also shows that the refused attempt
    // left the field's content alone. The password is now "12345678" and the same key submits it.
    QTest::keyClicks(form.passwordField(), u"8"_s);
    QTest::keyClick(form.passwordField(), Qt::Key_Return);
    EXPECT_EQ(submitted, (ViewerCredentials{ u"ana@primer.si"_s, u"12345678"_s }));

    EXPECT_EQ(form.passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.visibilitySwitch()->toolTip(), u"Prikaži geslo"_s);
    // The tooltip names what the next trigger does, not the current state, so it changes together
    // with the echo mode.
    form.visibilitySwitch()->trigger();
    EXPECT_EQ(form.passwordField()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(form.visibilitySwitch()->toolTip(), u"Skrij geslo"_s);
}

TEST(ViewerCloudDialog, SignedOutLoadsNothingAndSignInFailuresShowTheirText)
{
    FakeCloudScreenService service;
    service.mode = ViewerSessionStorageMode::windowOnly;
    OpenCloudDialog open(service);
    // Without an account the dialog must not ask for a library; it offers the sign-in button
    // instead.
    EXPECT_EQ(service.libraryLoads.count(), 0);
    EXPECT_TRUE(open.find(u"viewer-cloud-sign-in"_s));
    EXPECT_EQ(open.messages(),
        QStringList(
            { u"info: Ločena prijava za to okno. Prijava v drugih oknih ostane nespremenjena."_s }));

    open.find(u"viewer-cloud-sign-in"_s)->click();
    settle();
    open.enterCredentials(u"ana@primer.si"_s, u"napacno-geslo"_s);
    ASSERT_EQ(service.signIns.count(), 1);
    // The sign-in call is still pending at this point, and the dialog stays busy until it is
    // answered.
    EXPECT_TRUE(open.dialog->isBusy());
    service.signIns.last().fail(
        BackendAuthFailure(400, u"invalid_credentials"_s, u"Invalid login credentials"_s));
    settle();
    EXPECT_FALSE(open.dialog->isBusy());
    // Looks for the error among the messages instead of comparing the whole list, because the
    // notice about the separate window sign-in may be shown as well.
    EXPECT_TRUE(open.messages().contains(
        u"error: E-pošta ali geslo ni pravilno. Preveri vnos in poskusi znova."_s));
    EXPECT_FALSE(open.result);
}

TEST(ViewerCloudDialog, SignUpWithoutASessionStaysOpenAndWithOneCloses)
{
    FakeCloudScreenService service;
    OpenCloudDialog open(service);
    open.find(u"viewer-cloud-create-account"_s)->click();
    settle();
    open.enterCredentials(u"nov@primer.si"_s, u"dolgo-geslo"_s);
    ASSERT_EQ(service.signUps.count(), 1);
    // False means the account was created but there is no session yet. The dialog then stays open
    // and asks the user to confirm the address and sign in.
    service.signUps.last().resolve(false);
    settle();
    EXPECT_FALSE(open.result);
    EXPECT_EQ(open.messages(),
        QStringList({ u"info: Račun je ustvarjen. Potrdi e-poštni naslov in se nato prijavi."_s }));

    open.find(u"viewer-cloud-create-account"_s)->click();
    settle();
    open.enterCredentials(u"nov@primer.si"_s, u"dolgo-geslo"_s);
    // The account is put in place before the call resolves with true, since that answer tells the
    // dialog that a session exists.
    service.current = kAna;
    service.signUps.last().resolve(true);
    settle();
    ASSERT_TRUE(open.result);
    // The dialog has reported, but without a selection: signing up closes it and opens no project.
    EXPECT_FALSE(*open.result);
}

// The download is started under one account and answered under another. The late answer must not
// hand the first account's package to the second.
TEST(ViewerCloudDialog, AnAccountSwitchDropsTheDownloadAndResetsTheList)
{
    FakeCloudScreenService service;
    service.current = kAna;
    OpenCloudDialog open(service);
    ASSERT_EQ(service.libraryLoads.count(), 1);
    EXPECT_TRUE(open.dialog->isBusy());
    service.libraryLoads.last().resolve(liveLibrary({ projectOf(u"p1"_s, u"Hiša"_s, 2048) }));
    settle();
    ASSERT_EQ(open.dialog->projects().size(), 1);
    open.find(u"viewer-cloud-open-p1"_s)->click();
    settle();
    // While the download is pending, the dialog remembers which project is opening and disables
    // its button, so the same project cannot be clicked again.
    EXPECT_EQ(open.dialog->openingProjectId(), u"p1"_s);
    EXPECT_FALSE(open.find(u"viewer-cloud-open-p1"_s)->isEnabled());

    service.setAccount(kBor);
    settle();
    EXPECT_TRUE(open.dialog->projects().isEmpty());
    EXPECT_FALSE(open.dialog->openingProjectId());
    // One load came from opening the dialog and the second from the switch, which reloads the list
    // for the new account.
    EXPECT_EQ(service.libraryLoads.count(), 2);
    // Answers the download that the first account started. It is the latest one recorded, because
    // the switch starts a library load but no download.
    service.downloads.last().resolve(u"/cache/user-ana/x.korvane"_s);
    settle();
    EXPECT_FALSE(open.result);
    EXPECT_TRUE(open.dialog->isOpen());
}

TEST(ViewerCloudDialog, ADownloadOfTheSameAccountClosesWithTheSelection)
{
    FakeCloudScreenService service;
    service.current = kAna;
    OpenCloudDialog open(service);
    service.libraryLoads.last().resolve(liveLibrary({ projectOf(u"p1"_s, u"Hiša"_s, 2048) }));
    settle();
    open.find(u"viewer-cloud-open-p1"_s)->click();
    settle();
    service.downloads.last().resolve(u"/cache/user-ana/x.korvane"_s);
    settle();
    // Both layers are checked before the lines below dereference them; an assertion on the outer
    // one alone would let an empty selection through.
    ASSERT_TRUE(open.result && *open.result);
    EXPECT_EQ((*open.result)->packagePath, u"/cache/user-ana/x.korvane"_s);
    EXPECT_EQ((*open.result)->project.projectId, u"p1"_s);
}

// An empty list proves that there are no projects only when it is live. An empty cached list must
// be shown as unconfirmed, and a cached list with projects keeps them usable beside the error.
TEST(ViewerCloudDialog, ListsTellLiveEmptyFromUnconfirmedAndCached)
{
    struct Case
    {
        const char *name;
        ViewerCloudLibrary library;
        QString key;
        QStringList messages;
    };
    ViewerCloudLibrary cached = liveLibrary({ projectOf(u"p1"_s, u"Hiša"_s, 10) });
    cached.fromCache = true;
    ViewerCloudLibrary unconfirmed;
    unconfirmed.fromCache = true;
    const QList<Case> cases = {
        { "empty live", ViewerCloudLibrary(), u"viewer-cloud-empty-projects"_s, {} },
        { "empty cached", unconfirmed, u"viewer-cloud-list-unconfirmed"_s,
            { u"error: Projektov trenutno ni mogoče osvežiti. Preveri povezavo in poskusi znova."_s } },
        { "cached", cached, u"viewer-cloud-open-p1"_s,
            { u"error: Projektov trenutno ni mogoče osvežiti. Preveri povezavo in poskusi znova."_s } },
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        // A new service and dialog for each case, so no message or list carries over from the case
        // before.
        FakeCloudScreenService service;
        service.current = kAna;
        OpenCloudDialog open(service);
        service.libraryLoads.last().resolve(entry.library);
        settle();
        // Searches for QWidget because the keys in the table belong to different kinds of widget,
        // not only to buttons.
        EXPECT_TRUE(open.find<QWidget>(entry.key));
        EXPECT_EQ(open.messages(), entry.messages);
    }
}

// Each block scopes its own service and dialog, so one dialog is closed before the next opens.
TEST(ViewerCloudDialog, Gallery)
{
    const auto project = [](const QString &id, const QString &name, qint64 bytes) {
        return projectOf(id, name, bytes);
    };
    {
        FakeCloudScreenService service;
        service.mode = ViewerSessionStorageMode::windowOnly;
        OpenCloudDialog open(service);
        open.shoot(u"cloud-dialog-signed-out"_s);
    }
    {
        FakeCloudScreenService service;
        service.current = kAna;
        OpenCloudDialog open(service);
        // The library load is left unanswered on purpose, which keeps the dialog in its loading
        // state for the picture.
        open.shoot(u"cloud-dialog-loading"_s);
    }
    {
        FakeCloudScreenService service;
        service.current = kAna;
        OpenCloudDialog open(service);
        service.libraryLoads.last().resolve(liveLibrary({ project(
                                                              u"p1"_s, u"Hiša Novak"_s, 1572864),
            project(u"p2"_s, u"Stanovanje Bled, pritličje in klet z garažo ter shrambo"_s, 734003),
            project(u"p3"_s, u"Pisarna"_s, 900) }));
        settle();
        // The download is never answered, so the picture shows p2 as the project being opened. Its
        // long name also tests how a row copes with text that may not fit.
        open.find(u"viewer-cloud-open-p2"_s)->click();
        open.shoot(u"cloud-dialog-listed-opening"_s);
    }
    {
        FakeCloudScreenService service;
        service.current = kAna;
        OpenCloudDialog open(service);
        service.libraryLoads.last().resolve(ViewerCloudLibrary());
        open.shoot(u"cloud-dialog-empty"_s);
    }
    {
        FakeCloudScreenService service;
        service.current = kAna;
        OpenCloudDialog open(service);
        service.libraryLoads.last().resolve(
            ViewerCloudLibrary().withLoadIssue(ViewerCloudLoadIssue::signInRequired));
        open.shoot(u"cloud-dialog-unconfirmed"_s);
    }
    {
        FakeCloudScreenService service;
        service.current = kAna;
        OpenCloudDialog open(service);
        ViewerCloudLibrary library = liveLibrary({ project(u"p1"_s, u"Hiša Novak"_s, 2048) });
        library.unavailableProjects = { { u"u1"_s, u"Vrtec"_s }, { u"u2"_s, u"Garaža"_s },
            { u"u3"_s, u"Klet"_s } };
        service.libraryLoads.last().resolve(library);
        open.shoot(u"cloud-dialog-unavailable"_s);
    }
    {
        FakeCloudScreenService service;
        service.current = kAna;
        OpenCloudDialog open(service);
        ViewerCloudLibrary library = liveLibrary(
            { project(u"p1"_s, u"Hiša Novak"_s, 2048), project(u"p2"_s, u"Pisarna"_s, 4096) });
        library.fromCache = true;
        service.libraryLoads.last().resolve(library);
        open.shoot(u"cloud-dialog-cached-error"_s);
    }
    for (const bool create : { false, true }) {
        FakeCloudScreenService service;
        OpenCloudDialog open(service);
        open.dialog->authenticate(create);
        settle();
        // Six characters are too few, so the form refuses them and stays open with its error. That
        // keeps credentialsDialog() available for the picture and sends no request.
        open.enterCredentials(u"ana@primer.si"_s, u"kratko"_s);
        korvane::testing::saveGalleryImage(
            korvane::testing::renderWithPopup(open.window, open.dialog->credentialsDialog()),
            create ? u"credentials-create-account"_s : u"credentials-sign-in"_s, u"cloud"_s);
        // The form lies over the cloud dialog and is closed first; the fixture's destructor then
        // closes the dialog beneath it.
        open.dialog->credentialsDialog()->reject();
        settle();
    }
}

} // namespace korvane::viewer_cloud_dialog_test
