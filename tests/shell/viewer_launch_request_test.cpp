/*
 * Checks how command-line arguments and relaunch paths become a launch request, which holds either
 * files to open or one invitation id, or nothing. The table for fromArguments covers the whole
 * path: recognising links, filtering file kinds, making paths absolute and removing duplicates
 * under the rules of either platform. The two tests after it cover the single steps, reading an id
 * from a link and judging one path. No file is opened, so the paths need not exist.
 */
#include "shell/viewer_launch_request.h"

#include "platform/path_policy.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

// In these ids the first digit of the third group is the version and that of the fourth group the
// variant. This one has 4 and 8, the next one 1 and 9, and both are accepted.
const QString kUuid = u"3f2b8c1e-9a4d-4e7f-8b21-0c5d6e7f8a9b"_s;
const QString kOtherUuid = u"a1b2c3d4-e5f6-1a2b-9c3d-4e5f6a7b8c9d"_s;
// Built from the id above, so it must stay below it: constants in one file are initialised from
// top to bottom.
const QString kInvitation = u"korvane-viewer-dev://invitation/"_s + kUuid;

} // namespace

TEST(ViewerLaunchRequestTest, RequestFromArgumentsAndRelaunchPaths)
{
    struct Case
    {
        const char *name;
        QStringList arguments;
        // Kept apart from the arguments because a link found here suppresses the paths but is
        // never taken as an invitation.
        QStringList relaunchPaths;
        PathPolicy policy;
        QStringList paths;
        // Empty when there is no invitation, and also when two different ones leave it open which
        // is meant.
        std::optional<QString> invitationId;
    };
    const PathPolicy windows = PathPolicy::windows();
    const PathPolicy portable = PathPolicy::portable();
    const QString otherInvitation = u"korvane-viewer-dev://invitation/"_s + kOtherUuid;
    // Any app link empties the path list, even one that yields no invitation. Duplicates are found
    // on a normalised form, but the kept text is the first one given: C:/Work/a.jpg stays with its
    // slashes although c:\work\.\A.jpg matches it. Relative names are joined to the working folder
    // first, so a.korvane, ./a.korvane, /work/sub/../a.korvane and /work//a.korvane all end as
    // /work/a.korvane. Leading blanks belong to a file name and stay, while a trailing blank
    // spoils the extension, so that path is dropped. Arguments come before relaunch paths.
    const Case cases[] = {
        { "two different invitations give none", { kInvitation, otherInvitation }, {}, windows, {},
            std::nullopt },
        { "the same invitation twice gives it", { kInvitation, kInvitation }, {}, windows, {},
            kUuid },
        { "upper-case invitation is not one",
            { u"korvane-viewer-dev://invitation/"_s + kUuid.toUpper() }, {}, windows, {},
            std::nullopt },
        { "version digit 6 is not one",
            { u"korvane-viewer-dev://invitation/3f2b8c1e-9a4d-6e7f-8b21-0c5d6e7f8a9b"_s }, {},
            windows, {}, std::nullopt },
        { "an invitation link drops valid paths", { u"C:\\p\\a.jpg"_s, kInvitation }, {}, windows,
            {}, kUuid },
        { "any app link drops paths, blanks and case aside",
            { u"/p/a.jpg"_s, u"  KORVANE-VIEWER://open"_s }, {}, portable, {}, std::nullopt },
        { "an app link among relaunch paths drops paths but gives no invitation", { u"/p/a.jpg"_s },
            { kInvitation }, portable, {}, std::nullopt },
        { "case duplicate under Windows keeps the first form",
            { u"C:\\Rooms\\Flat.korvane"_s, u"c:\\rooms\\FLAT.KORVANE"_s }, {}, windows,
            { u"C:\\Rooms\\Flat.korvane"_s }, std::nullopt },
        { "case duplicate elsewhere names two files",
            { u"/rooms/Flat.korvane"_s, u"/rooms/flat.korvane"_s }, {}, portable,
            { u"/rooms/Flat.korvane"_s, u"/rooms/flat.korvane"_s }, std::nullopt },
        { "file URL and web address are dropped, drive path with slashes kept",
            { u"file:///C:/p/a.jpg"_s, u"https://example.com/a.png"_s, u"C:/p/b.jpg"_s }, {},
            windows, { u"C:/p/b.jpg"_s }, std::nullopt },
        { "relative photo name becomes absolute (Windows)", { u"a.webp"_s }, {}, windows,
            { u"C:\\work\\a.webp"_s }, std::nullopt },
        { "relative photo name becomes absolute", { u"sub/a.JPEG"_s }, {}, portable,
            { u"/work/sub/a.JPEG"_s }, std::nullopt },
        { "trailing blank is dropped, leading blanks kept", { u"/p/a.jpg "_s, u"  b.png"_s }, {},
            portable, { u"/work/  b.png"_s }, std::nullopt },
        { "sibling launch opens nothing", { u"--tarnel-bridge"_s, u"C:\\t\\request.json"_s }, {},
            windows, {}, std::nullopt },
        { "relaunch paths follow, without duplicates", { u"/p/a.jpg"_s },
            { u"/p/b.png"_s, u"/p/a.jpg"_s }, portable, { u"/p/a.jpg"_s, u"/p/b.png"_s },
            std::nullopt },
        { "relative and absolute forms of one file are one", { u"a.jpg"_s, u"C:\\WORK\\A.JPG"_s },
            {}, windows, { u"C:\\work\\a.jpg"_s }, std::nullopt },
        { "dot segments and doubled slashes name one file",
            { u"a.korvane"_s, u"./a.korvane"_s, u"/work/sub/../a.korvane"_s },
            { u"/work//a.korvane"_s }, portable, { u"/work/a.korvane"_s }, std::nullopt },
        { "either slash and dot segments name one file (Windows)",
            { u"C:/Work/a.jpg"_s, u"c:\\work\\.\\A.jpg"_s }, {}, windows, { u"C:/Work/a.jpg"_s },
            std::nullopt },
        { "unsupported types and control characters are dropped",
            { u"/p/a.gif"_s, u"/p/a\tb.jpg"_s, u"/p/a.jpg.txt"_s, QString() }, {}, portable, {},
            std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to fit the policy of the case, since the expected absolute paths are built on it.
        const QString workingDir = c.policy.isWindows() ? u"C:\\work"_s : u"/work"_s;
        const ViewerLaunchRequest request =
            ViewerLaunchRequest::fromArguments(c.arguments, c.relaunchPaths, c.policy, workingDir);
        EXPECT_EQ(request.paths, c.paths);
        EXPECT_EQ(request.invitationId, c.invitationId);
    }
}

// The link must match as a whole, with nothing before or after it. This is stricter than the check
// for any app link, which lets blanks and upper case pass.
TEST(ViewerLaunchRequestTest, InvitationIdFromLink)
{
    struct Case
    {
        QString text;
        std::optional<QString> expected;
    };
    // Version digits 4 and 5 are accepted here and 0 is not; for the variant digit 8 and a pass,
    // while the c in cb21 does not. A leading blank, a closing slash or a line feed at the end is
    // enough to refuse the link, and so is the scheme without its dev part.
    const Case cases[] = {
        { kInvitation, kUuid },
        { u"korvane-viewer-dev://invitation/a1b2c3d4-e5f6-5a2b-ac3d-4e5f6a7b8c9d"_s,
            u"a1b2c3d4-e5f6-5a2b-ac3d-4e5f6a7b8c9d"_s },
        { kInvitation + u"\n"_s, std::nullopt },
        { u" "_s + kInvitation, std::nullopt },
        { kInvitation + u"/"_s, std::nullopt },
        { u"korvane-viewer://invitation/"_s + kUuid, std::nullopt },
        { u"KORVANE-VIEWER-DEV://invitation/"_s + kUuid, std::nullopt },
        { u"korvane-viewer-dev://invitation/3f2b8c1e-9a4d-0e7f-8b21-0c5d6e7f8a9b"_s, std::nullopt },
        { u"korvane-viewer-dev://invitation/3f2b8c1e-9a4d-4e7f-cb21-0c5d6e7f8a9b"_s, std::nullopt },
        { u"korvane-viewer-dev://invitation/"_s, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ViewerLaunchRequest::invitationIdFromUri(c.text), c.expected);
    }
}

// Judges the text alone, without path rules or working folder, so Windows and portable forms are
// accepted side by side.
TEST(ViewerLaunchRequestTest, SupportedLocalPaths)
{
    struct Case
    {
        QString path;
        bool supported;
    };
    // Two things decide: the text must not begin like a URL scheme, and it must end in a supported
    // extension, whatever its case. A drive letter followed by a slash of either kind is not taken
    // for a scheme. The name before the extension may be empty, as in .png, and blanks in front
    // are allowed, but a control character anywhere refuses the path.
    const Case cases[] = {
        { u"C:\\p\\Room.KORVANE"_s, true },
        { u"c:/p/a.Jpg"_s, true },
        { u"  D:\\p\\a.jpeg"_s, true },
        { u"\\\\server\\share\\a.png"_s, true },
        { u"a.webp"_s, true },
        { u"1:a.jpg"_s, true }, // a scheme starts with a letter
        { u"/p/a.jpg"_s, true },
        { u"file:///p/a.jpg"_s, false },
        { u"http://example.com/a.jpg"_s, false },
        { u"C:a.jpg"_s, false }, // drive-relative reads as a scheme
        { u"a.jpg "_s, false },
        { u"a.jpg\n"_s, false },
        { u"a\u001fb.png"_s, false },
        { u"a.jpgx"_s, false },
        { u"a.jpe"_s, false },
        { u".png"_s, true },
        { QString(), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(ViewerLaunchRequest::isSupportedLocalPath(c.path), c.supported);
    }
}
