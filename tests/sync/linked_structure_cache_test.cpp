// The page's linked structure by structure key.
#include "sync/page/linked_structure_cache.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace korvane {
namespace {

// Follows one key from unknown to stored to removed.
TEST(LinkedStructureCache, KeepsTheLastSnapshotAndItsPackageByKey)
{
    // The key keeps its last slash when no team is given, so a project opened directly and the
    // same project through a team are separate entries.
    EXPECT_EQ(LinkedStructureCache::keyOf(u"ana"_s, u"ana"_s, u"hisa"_s), u"ana/ana/hisa/"_s);
    EXPECT_EQ(LinkedStructureCache::keyOf(u"bojan"_s, u"ana"_s, u"hisa"_s, u"ekipa"_s),
        u"bojan/ana/hisa/ekipa"_s);

    LinkedStructureCache cache;
    const QString key = LinkedStructureCache::keyOf(u"ana"_s, u"ana"_s, u"hisa"_s);
    // Version 0 stands for nothing stored yet.
    EXPECT_EQ(cache.knownVersion(key), 0);
    EXPECT_FALSE(cache.snapshot(key));

    KorvaneStructureSnapshot snapshot;
    snapshot.version = 7;
    snapshot.projectId = u"hisa"_s;
    const auto package = std::make_shared<ViewerProjectPackage>();
    cache.store(key, snapshot, package);
    EXPECT_EQ(cache.knownVersion(key), 7);
    EXPECT_EQ(cache.snapshot(key), snapshot);
    EXPECT_EQ(cache.package(key), package);
    // Shared pointers compare by address, so a copy with equal content is still a different
    // package.
    EXPECT_NE(cache.package(key), std::make_shared<ViewerProjectPackage>(*package))
        << "the same package is the same object";
    // Another first part makes another key, even for the same owner and project.
    EXPECT_EQ(cache.knownVersion(LinkedStructureCache::keyOf(u"bojan"_s, u"ana"_s, u"hisa"_s)), 0);

    cache.remove(key);
    EXPECT_FALSE(cache.package(key));
}

} // namespace
} // namespace korvane
