/*
 * Creates the first package of a new project and checks its contents, its file on disk and the
 * inputs that are refused. Two forms are covered: without options for a sibling project, the
 * spaces share the root folder; with them, ids and sort orders come from the caller and each space
 * gets a folder of its own. Packages are examined both as raw zip and JSON and through the real
 * reader. An artifact owns its temporary folder until it is disposed.
 */
#include "transfer/viewer_cloud_project_package.h"

#include "base/files.h"
#include "model/korvane_viewer_package_reader.h"
#include "model/zip_container.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace korvane::viewer_cloud_project_package_test {

using namespace Qt::StringLiterals;

// The number keeps the names distinct, so a long list can be refused for its length but not for
// duplicates.
QStringList numberedSpaces(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names.append(u"Prostor %1"_s.arg(i));
    }
    return names;
}

// The number is padded with zeros to 12 decimal digits to fill the last group of the id: 7 becomes
// 000000000007.
QStringList siblingIds(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        ids.append(u"tarnel-00000000-0000-4000-8000-%1"_s.arg(i, 12, 10, QChar(u'0')));
    }
    return ids;
}

// Ids and sort orders get the same count, and the orders run 0, 10, 20 and so on, which tells them
// apart from plain positions. With a count of 0 both lists are present but empty, which is a
// different case from options without lists.
ViewerCloudProjectPackageOptions sibling(int count)
{
    QList<qint64> orders;
    for (int i = 0; i < count; ++i) {
        orders.append(i * 10);
    }
    return { .tarnelProjectId = u"tarnel-11111111-2222-4333-8444-555555555555"_s,
        .tarnelSpaceIds = siblingIds(count),
        .tarnelSpaceSortOrders = orders };
}

std::optional<QString> refusalOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const FormatException &error) {
        return error.message();
    }
    return std::nullopt;
}

// A new project has no photos, so the manifest is expected to be the sole entry. Extraction hands
// over its data through a callback that may run more than once, hence the appending.
Json manifestOf(const QString &file)
{
    ZipContainer zip(file, 10);
    EXPECT_EQ(zip.entries().size(), 1u);
    QByteArray bytes;
    zip.extract(zip.entries().front(), 1 << 20,
        [&](const char *data, qint64 length) { bytes.append(data, length); });
    EXPECT_EQ(zip.entries().front().name, u"manifest.json"_s);
    return parseJson(bytes);
}

TEST(ViewerCloudProjectPackage, CreatesARootFolderTheSpacesAndNoCaptures)
{
    const ViewerCloudProjectPackageService service;
    const ViewerCloudInitialProjectArtifact artifact =
        service.create(u"  Hiša Novak "_s, { u" Kuhinja  "_s, u"Dnevna soba"_s },
            { .address = u" Ulica 1 "_s, .clientName = u"Novak"_s });
    ASSERT_TRUE(QFileInfo(artifact.file).isFile());
    const QString folder = QFileInfo(artifact.file).absolutePath();
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(u"korvane-viewer-cloud-project-"_s));
    EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_EQ(QFileInfo(artifact.file).fileName(), artifact.project.id + u".korvane"_s);
    EXPECT_EQ(artifact.byteLength, QFileInfo(artifact.file).size());
    EXPECT_EQ(artifact.sha256, sha256HexOfFile(artifact.file));
    EXPECT_EQ(artifact.project.name, u"Hiša Novak"_s);
    EXPECT_EQ(artifact.project.address, u"Ulica 1"_s);
    EXPECT_TRUE(artifact.project.floorLevels.isEmpty());

    const Json manifest = manifestOf(artifact.file);
    const Json &capabilities = manifest["documentContract"]["capabilities"];
    // This project has no floor levels, and its manifest does not declare floorPlanContext. The
    // search runs over the dumped text, so it would find the name as a key or as a value.
    EXPECT_EQ(capabilities.size(), 13u);
    EXPECT_EQ(capabilities.dump().find("floorPlanContext"), std::string::npos);
    EXPECT_EQ(manifest["scope"]["label"], "Hiša Novak");

    const ViewerProjectPackage package = KorvaneViewerPackageReader().openPackage(artifact.file);
    EXPECT_EQ(package.project.id, artifact.project.id);
    ASSERT_EQ(package.folders.size(), 1);
    EXPECT_TRUE(package.folders[0].isProjectRoot);
    ASSERT_EQ(package.spaces.size(), 2);
    EXPECT_EQ(package.spaces[0].name, u"Kuhinja"_s);
    // Without sibling options both the folder count of 1 and this id show that the spaces lie
    // directly in the root folder.
    EXPECT_EQ(package.spaces[0].folderId, package.folders[0].id);
    EXPECT_EQ(package.spaces[0].sortOrder, 0);
    EXPECT_EQ(package.spaces[1].sortOrder, 1);
    EXPECT_TRUE(package.captures.isEmpty());
    package.dispose().waitForFinished();

    artifact.dispose();
    artifact.dispose(); // a second time finds nothing to do
    // Disposing removes the whole folder, not just the package file in it.
    EXPECT_FALSE(QDir(folder).exists());
}

// Two spaces give three folders, the root being the first. A folder's id is the space's id with
// "folder-" put after "tarnel-", and folder and space share the caller's sort order. The names
// "Soba" and "soba" are accepted here, although names differing in case alone are refused without
// sibling options.
TEST(ViewerCloudProjectPackage, SiblingSpacesEachGetAFolderOfTheirOwn)
{
    const ViewerCloudProjectPackageOptions options = sibling(2);
    const ViewerCloudInitialProjectArtifact artifact =
        ViewerCloudProjectPackageService().create(u"Povezan"_s, { u"Soba"_s, u"soba"_s }, options);
    const ViewerProjectPackage package = KorvaneViewerPackageReader().openPackage(artifact.file);
    EXPECT_EQ(package.project.id, *options.tarnelProjectId);
    ASSERT_EQ(package.folders.size(), 3);
    EXPECT_EQ(package.folders[1].id, u"tarnel-folder-00000000-0000-4000-8000-000000000000"_s);
    EXPECT_EQ(package.folders[2].sortOrder, 10);
    EXPECT_EQ(package.spaces[1].id, options.tarnelSpaceIds->at(1));
    EXPECT_EQ(package.spaces[1].folderId, package.folders[2].id);
    EXPECT_EQ(package.spaces[1].sortOrder, 10);
    package.dispose().waitForFinished();
    artifact.dispose();
}

TEST(ViewerCloudProjectPackage, RefusesWhatANewProjectCannotHold)
{
    const QString spacesText = u"Dodaj med 1 in 100 enoličnih prostorov z največ 80 znaki."_s;
    const QString foldersText =
        u"Projekt lahko vsebuje največ 200 map, vključno s korensko mapo."_s;
    // Each of these starts from valid sibling options and breaks one value, so the refusal can be
    // traced to it: a capital letter in an id, an id used twice, a sort order one above 100,000,
    // and a project id without the expected form.
    ViewerCloudProjectPackageOptions upperCaseId = sibling(1);
    (*upperCaseId.tarnelSpaceIds)[0] = u"tarnel-00000000-0000-4000-8000-00000000000A"_s;
    ViewerCloudProjectPackageOptions repeatedId = sibling(2);
    (*repeatedId.tarnelSpaceIds)[1] = repeatedId.tarnelSpaceIds->at(0);
    ViewerCloudProjectPackageOptions highOrder = sibling(1);
    (*highOrder.tarnelSpaceSortOrders)[0] = 100001;
    ViewerCloudProjectPackageOptions badProject = sibling(1);
    badProject.tarnelProjectId = u"project-1"_s;

    struct Case
    {
        const char *name;
        QString projectName;
        QStringList spaces;
        ViewerCloudProjectPackageOptions options;
        std::optional<QString> refusal;
    };
    // Limits are tested on both sides. Ordinary projects take 100 spaces but not 101, and at least
    // one; sibling projects may have none and are bound by the folder limit instead: 199 spaces
    // plus the root make 200 folders, while 200 spaces would make 201. "Soba" and " SOBA" clash
    // because names are trimmed and compared without case.
    const QList<Case> cases = {
        { "100 spaces", u"P"_s, numberedSpaces(100), {}, std::nullopt },
        { "101 spaces", u"P"_s, numberedSpaces(101), {}, spacesText },
        { "no space", u"P"_s, {}, {}, spacesText },
        { "no space, sibling", u"P"_s, {}, sibling(0), std::nullopt },
        { "names differing in case", u"P"_s, { u"Soba"_s, u" SOBA"_s }, {}, spacesText },
        { "a space name of 81", u"P"_s, { QString(81, u's') }, {}, spacesText },
        { "a blank space name", u"P"_s, { u"  "_s }, {}, spacesText },
        { "199 sibling spaces", u"P"_s, numberedSpaces(199), sibling(199), std::nullopt },
        { "200 sibling spaces", u"P"_s, numberedSpaces(200), sibling(200), foldersText },
        { "an upper-case sibling id", u"P"_s, { u"A"_s }, upperCaseId, spacesText },
        { "a repeated sibling id", u"P"_s, { u"A"_s, u"B"_s }, repeatedId, spacesText },
        { "a sort order of 100,001", u"P"_s, { u"A"_s }, highOrder, spacesText },
        { "a project id of another form", u"P"_s, { u"A"_s }, badProject, spacesText },
        { "fewer ids than spaces", u"P"_s, { u"A"_s, u"B"_s }, sibling(1), spacesText },
        { "a name of 80", QString(80, u'n'), { u"A"_s }, {}, std::nullopt },
        { "a name of 81", QString(81, u'n'), { u"A"_s }, {},
            u"Ime projekta mora vsebovati med 1 in 80 znakov."_s },
        { "a blank name", u"   "_s, { u"A"_s }, {},
            u"Ime projekta mora vsebovati med 1 in 80 znakov."_s },
        { "an address of 241", u"P"_s, { u"A"_s }, { .address = QString(241, u'a') },
            u"Naslov lahko vsebuje največ 240 znakov."_s },
        { "a client name of 121", u"P"_s, { u"A"_s }, { .clientName = QString(121, u'c') },
            u"Ime naročnika lahko vsebuje največ 120 znakov."_s },
    };
    const ViewerCloudProjectPackageService service;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stays default-constructed when the create is refused, so the dispose at the end of the
        // loop also has to accept an artifact without a file.
        ViewerCloudInitialProjectArtifact artifact;
        EXPECT_EQ(refusalOf([&] { artifact = service.create(c.projectName, c.spaces, c.options); }),
            c.refusal);
        artifact.dispose();
    }
}

} // namespace korvane::viewer_cloud_project_package_test
