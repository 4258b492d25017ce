/*
 * Checks that a display cache filters and maps a package's captures, and that it hands out the
 * same object again while nothing has changed. Each test asks for a displayed package several
 * times and compares the returned pointers, so equality here means the same object and not equal
 * contents. The source package must stay as it was.
 */
#include "shell/page/display_package_cache.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

PagePackage packageOf(const QStringList &captureIds)
{
    auto package = std::make_shared<ViewerProjectPackage>();
    package->path = u"/projects/hisa.korvane"_s;
    package->sha256 = QString(64, u'a');
    for (const QString &id : captureIds) {
        ViewerCapture capture;
        capture.capture.id = id;
        package->captures.append(capture);
    }
    return package;
}

QStringList idsOf(const PagePackage &package)
{
    QStringList ids;
    for (const ViewerCapture &capture : package->captures) {
        ids.append(capture.capture.id);
    }
    return ids;
}

const auto showAll = [](const ViewerCapture &) { return true; };
// Returns a copy, as the edit function has to, so the captures handed back are new objects at
// every call even when nothing was edited.
const auto unchanged = [](const ViewerCapture &capture) { return capture; };

} // namespace

TEST(DisplayPackageCacheTest, LeavesOutHiddenCapturesAndKeepsTheRest)
{
    DisplayPackageCache cache;
    const PagePackage package = packageOf({ u"a"_s, u"b"_s, u"c"_s });
    const auto notB = [](const ViewerCapture &capture) { return capture.capture.id != u"b"_s; };
    const PagePackage shown = cache.displayed(package, notB, unchanged);
    EXPECT_EQ(idsOf(shown), (QStringList{ u"a"_s, u"c"_s }));
    EXPECT_EQ(shown->path, package->path);
    EXPECT_EQ(shown->sha256, package->sha256);
    EXPECT_EQ(package->captures.size(), 3); // the open package is not touched
    // Same package, same captures left after filtering: the earlier object comes back, which
    // callers can use to tell that nothing changed.
    EXPECT_EQ(cache.displayed(package, notB, unchanged), shown);
}

TEST(DisplayPackageCacheTest, BuildsAnewWhenThePackageOrItsCapturesChange)
{
    DisplayPackageCache cache;
    const PagePackage package = packageOf({ u"a"_s, u"b"_s });
    const PagePackage first = cache.displayed(package, showAll, unchanged);

    const auto edited = [](const ViewerCapture &capture) {
        ViewerCapture copy = capture;
        copy.capture.sortOrder = 7;
        return copy;
    };
    // The package and the ids are the same as for `first`; the sortOrder of 7 alone makes the
    // earlier result stale.
    const PagePackage withEdits = cache.displayed(package, showAll, edited);
    EXPECT_NE(withEdits, first);
    EXPECT_EQ(withEdits->captures.at(0).capture.sortOrder, 7);
    EXPECT_EQ(cache.displayed(package, showAll, edited), withEdits);

    // An equal package that is another object is another source.
    const PagePackage copy = std::make_shared<ViewerProjectPackage>(*package);
    EXPECT_NE(cache.displayed(copy, showAll, edited), withEdits);
    EXPECT_EQ(cache.displayed(nullptr, showAll, edited), nullptr);
}
