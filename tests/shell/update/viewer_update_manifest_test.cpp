/*
 * Checks how an update manifest is judged and which installer addresses are accepted. Each case
 * starts from a manifest known to be valid, changes one thing and compares the resulting status,
 * so a failure points to a single rule. Further tests look at the values taken over into the found
 * update, run a list of addresses through both the address check and the parser, and build the
 * manifest's own address. Nothing is fetched: the origin and the time of the check are passed in.
 */
#include "shell/update/viewer_update_manifest.h"

#include "shell/update/update_test_origin.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using testing::testUpdateOrigin;
using testing::validManifest;

const QString kHost = u"updates.korvane.test"_s;
// A fixed time lets the tests see that the result carries the time passed in and not the clock's.
const Instant kCheckTime = Instant::fromMilliseconds(1'767'225'600'000);

struct ManifestCase
{
    const char *name;
    // Changes a fresh copy of the valid manifest, so no case sees the change of another.
    std::function<void(Json &)> change;
    ViewerUpdateCheckStatus status;
};

TEST(UpdateManifestTest, EachRuleDecidesTheStatus)
{
    using Status = ViewerUpdateCheckStatus;
    // Build 104 is installed and the valid manifest offers 105. Whole numbers may come as text,
    // but 105.0 is refused although its value is the same. A minimum of 106 contradicts the
    // offered 105. The last case is 2 to the power of 32, which would turn into 0 if it were
    // simply cut down to 32 bits, so the range has to be checked first.
    const ManifestCase cases[] = {
        { "valid", [](Json &) {}, Status::updateAvailable },
        { "build as text counts", [](Json &m) { m["latestBuild"] = "105"; },
            Status::updateAvailable },
        { "build as a real does not", [](Json &m) { m["latestBuild"] = 105.0; },
            Status::unavailable },
        { "build 104 is the installed one", [](Json &m) { m["latestBuild"] = 104; },
            Status::upToDate },
        { "channel lower case with blanks", [](Json &m) { m["channel"] = "  dev "; },
            Status::updateAvailable },
        { "other channel", [](Json &m) { m["channel"] = "WORK"; }, Status::unavailable },
        { "minimum above latest", [](Json &m) { m["minimumBuild"] = 106; }, Status::unavailable },
        { "minimum below zero", [](Json &m) { m["minimumBuild"] = -1; }, Status::unavailable },
        { "schema 2", [](Json &m) { m["schemaVersion"] = 2; }, Status::unavailable },
        { "schema as text", [](Json &m) { m["schemaVersion"] = "1"; }, Status::updateAvailable },
        { "other app", [](Json &m) { m["appId"] = "com.ostrel.other"; }, Status::unavailable },
        { "version of two numbers", [](Json &m) { m["latestVersion"] = "0.9"; },
            Status::unavailable },
        { "version with a line end", [](Json &m) { m["latestVersion"] = "0.9.70\nx"; },
            Status::unavailable },
        { "short digest", [](Json &m) { m["sha256"] = std::string(63, 'a'); },
            Status::unavailable },
        { "digest not hex", [](Json &m) { m["sha256"] = std::string(64, 'g'); },
            Status::unavailable },
        { "no length", [](Json &m) { m.erase("length"); }, Status::unavailable },
        { "zero length", [](Json &m) { m["length"] = 0; }, Status::unavailable },
        { "no installer", [](Json &m) { m.erase("installerUrl"); }, Status::unavailable },
        { "build past int", [](Json &m) { m["latestBuild"] = 4'294'967'296LL; },
            Status::unavailable },
    };
    const ViewerUpdateOrigin origin = testUpdateOrigin(kHost);
    for (const ManifestCase &entry : cases) {
        SCOPED_TRACE(entry.name);
        Json manifest = validManifest(kHost);
        entry.change(manifest);
        const ViewerUpdateCheckResult result = origin.parseManifest(manifest, kCheckTime);
        EXPECT_EQ(result.status, entry.status);
        // The time is set for refused manifests too.
        EXPECT_EQ(result.checkTime, kCheckTime);
        // An update is present only when one is available; a manifest for the installed build
        // carries none either.
        EXPECT_EQ(result.update.has_value(), entry.status == Status::updateAvailable);
    }
}

TEST(UpdateManifestTest, FoundUpdateTakesTheManifestsValues)
{
    Json manifest = validManifest(kHost);
    manifest["channel"] = " dev ";
    // Half the digest is lower-case and half upper-case, so the check below sees letters that are
    // raised and letters that stay.
    manifest["sha256"] = std::string(32, 'a') + std::string(32, 'F');
    const ViewerUpdateCheckResult result =
        testUpdateOrigin(kHost).parseManifest(manifest, kCheckTime);
    ASSERT_TRUE(result.update);
    const ViewerUpdate &update = *result.update;
    EXPECT_EQ(update.channel, u"DEV"_s);
    EXPECT_EQ(update.currentBuild, 104);
    EXPECT_EQ(update.latestVersion, u"0.9.70"_s);
    EXPECT_EQ(update.latestBuild, 105);
    EXPECT_EQ(update.minimumBuild, 100);
    EXPECT_EQ(update.sha256, QString(32, u'A') + QString(32, u'F')) << "stored upper-case";
    EXPECT_EQ(update.length, 1234);
    EXPECT_EQ(update.message, u"Nova različica."_s);
    // The installed build 104 is not below the minimum of 100, so the user may put this update
    // off.
    EXPECT_FALSE(update.isMandatory());

    // A null message and one of blanks only are both replaced by the standard text; neither makes
    // the manifest invalid.
    for (const Json message : { Json(), Json("   ") }) {
        Json withoutMessage = validManifest(kHost);
        withoutMessage["message"] = message;
        EXPECT_EQ(testUpdateOrigin(kHost).parseManifest(withoutMessage, kCheckTime).update->message,
            u"Namesti najnovejšo različico Korvane Vovirovu."_s);
    }
}

TEST(UpdateManifestTest, TrustsOnlyInstallersOnTheUpdateHost)
{
    const QString file = testing::testInstallerName();
    // The host may be written in any case, but the file name may not. An empty query or fragment
    // is refused as well, so a lone ? or # at the end is enough. An encoded dot, %2E, counts as a
    // dot. The file name for WORK with another version is accepted, so this check does not compare
    // the name with the channel or the build.
    const std::pair<QString, bool> cases[] = {
        { u"https://updates.korvane.test/downloads/"_s + file, true },
        { u"https://UPDATES.korvane.test/downloads/"_s + file, true },
        { u"https://updates.korvane.test/downloads/KorvaneViewer-WORK-1.2.3.4-x64-Setup-unsigned.exe"_s,
            true },
        { u"http://updates.korvane.test/downloads/"_s + file, false },
        { u"https://evil.test/downloads/"_s + file, false },
        { u"https://updates.korvane.test:8443/downloads/"_s + file, false },
        { u"https://user@updates.korvane.test/downloads/"_s + file, false },
        { u"https://updates.korvane.test/downloads/"_s + file + u"?x=1"_s, false },
        { u"https://updates.korvane.test/downloads/"_s + file + u"?"_s, false },
        { u"https://updates.korvane.test/downloads/"_s + file + u"#"_s, false },
        { u"https://updates.korvane.test/downloads/extra/"_s + file, false },
        { u"https://updates.korvane.test/downloads/"_s + file + u"/"_s, false },
        { u"https://updates.korvane.test/files/"_s + file, false },
        { u"https://updates.korvane.test/downloads/KorvaneViewer-DEV-0.9.70.105-x64-Setup.exe"_s,
            false },
        { u"https://updates.korvane.test/downloads/korvaneviewer-DEV-0.9.70.105-x64-Setup-unsigned.exe"_s,
            false },
        { u"https://updates.korvane.test/downloads/KorvaneViewer-DEV-0.9.70.105-x64-Setup-unsigned%2Eexe"_s,
            true },
    };
    const ViewerUpdateOrigin origin = testUpdateOrigin(kHost);
    for (const auto &[address, trusted] : cases) {
        // Strict mode keeps QUrl from repairing a faulty address before it is judged.
        EXPECT_EQ(origin.isTrustedInstallerUrl(QUrl(address, QUrl::StrictMode)), trusted)
            << address.toStdString();
        Json manifest = validManifest(kHost);
        manifest["installerUrl"] = jsonString(address);
        // The parser gets the address as text and must come to the same verdict, so a manifest
        // cannot bring in an installer that the address check refuses.
        EXPECT_EQ(origin.parseManifest(manifest, kCheckTime).status,
            trusted ? ViewerUpdateCheckStatus::updateAvailable
                    : ViewerUpdateCheckStatus::unavailable)
            << address.toStdString();
    }
}

TEST(UpdateManifestTest, ManifestAddressFollowsTheChannel)
{
    // A port given with the origin's host is kept in the address, and the channel appears in the
    // path in lower case.
    EXPECT_EQ(testUpdateOrigin(u"updates.korvane.test:4443"_s).manifestAddress(),
        QUrl(u"https://updates.korvane.test:4443/updates/viewer/dev/latest.json"_s));
}

} // namespace
} // namespace korvane
