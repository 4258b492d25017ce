/*
 * Checks the naming rules inside a package with tables of strings and expected answers: which
 * entry names are accepted, which media type a path's extension gives, and which source paths and
 * ids a capture may have. The functions are called directly on strings, so no package is built and
 * the tests share no state.
 */
#include "model/package_format.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(PackageFormat, EntryNameRule)
{
    const struct
    {
        const char16_t *name;
        bool safe;
    } cases[] = {
        { u"manifest.json", true },
        { u"captures/c-1/source.jpg", true },
        { u"", false },
        { u"/manifest.json", false },
        { u"captures\\c/source.jpg", false },
        { u"C:/x", false },
        { u"captures//source.jpg", false },
        { u"captures/./source.jpg", false },
        { u"captures/../manifest.json", false },
        { u"captures/", false },
        { u"..", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        EXPECT_EQ(package::isSafeEntryName(QString::fromUtf16(c.name)), c.safe);
    }
    // A NUL inside a name is tested apart from the table, because fromUtf16 without a length stops
    // at the first NUL and would hand over just "a".
    EXPECT_FALSE(
        package::isSafeEntryName(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")));
}

TEST(PackageFormat, MediaTypesByExtension)
{
    const struct
    {
        const char *path;
        const char *mediaType;
    } cases[] = {
        { "captures/a/source.jpg", "image/jpeg" },
        { "captures/a/source.jpeg", "image/jpeg" },
        { "captures/a/source.png", "image/png" },
        { "captures/a/source.webp", "image/webp" },
        { "captures/a/source.heic", "image/heic" },
        { "captures/a/source.heif", "image/heif" },
        { "captures/a/source.JPG", "" },
        { "captures/a/source.tiff", "" },
        { "captures/a/source", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // An extension without a media type gives an empty string, and case matters: .jpg is
        // image/jpeg while .JPG gives nothing.
        EXPECT_EQ(package::mediaTypeForPath(QString::fromLatin1(c.path)),
            QString::fromLatin1(c.mediaType));
    }
}

TEST(PackageFormat, SourcePathsAndCaptureIds)
{
    EXPECT_TRUE(
        package::isSourcePathFor(QStringLiteral("captures/c.1/source.jpg"), QStringLiteral("c.1")));
    EXPECT_TRUE(
        package::isSourcePathFor(QStringLiteral("captures/c/source.a1b2c"), QStringLiteral("c")));
    // Six characters are too many for an extension, while the five of a1b2c above pass.
    EXPECT_FALSE(
        package::isSourcePathFor(QStringLiteral("captures/c/source.abcdef"), QStringLiteral("c")));
    EXPECT_FALSE(
        package::isSourcePathFor(QStringLiteral("captures/c/source.JPG"), QStringLiteral("c")));
    // The dot in the id has to match a literal dot. Put unescaped into a regular expression, c.1
    // would also match cx1.
    EXPECT_FALSE(
        package::isSourcePathFor(QStringLiteral("captures/cx1/source.jpg"), QStringLiteral("c.1")));
    EXPECT_FALSE(
        package::isSourcePathFor(QStringLiteral("captures/d/source.jpg"), QStringLiteral("c")));
    // A final line feed must be refused too; a pattern that ends in $ can match just before one.
    EXPECT_FALSE(
        package::isSourcePathFor(QStringLiteral("captures/c/source.jpg\n"), QStringLiteral("c")));

    EXPECT_TRUE(package::isValidCaptureId(QStringLiteral("Ab-9_.x")));
    EXPECT_FALSE(package::isValidCaptureId(QStringLiteral(".")));
    EXPECT_FALSE(package::isValidCaptureId(QStringLiteral("..")));
    EXPECT_FALSE(package::isValidCaptureId(QStringLiteral("a/b")));
    EXPECT_FALSE(package::isValidCaptureId(QString()));
    // The count is pinned, so adding or dropping a written capability fails here until the number
    // changes with it. The loop below then checks that the required ones are a subset of the
    // written ones.
    EXPECT_EQ(package::writtenCapabilities().size(), 14);
    for (const QString &required : package::requiredCapabilities()) {
        EXPECT_TRUE(package::writtenCapabilities().contains(required)) << required.toStdString();
    }
}

} // namespace
} // namespace korvane
