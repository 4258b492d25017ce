/*
 * Checks how a path is judged by its text alone: package or image, media type, and file name. The
 * paths need not exist, and both Windows and Unix forms are used.
 */
#include "shell/tabs/viewer_open_paths.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;

// Endings match in either case and must close the path, so "photo.jpg.txt" and a name followed by
// a line break are no images. "/a/korvane" lacks the dot and is no package. Paths that are not
// images, packages included, get image/jpeg as their media type.
TEST(ViewerOpenPaths, TellsPackagesPhotosAndTheRest)
{
    struct Case
    {
        QString path;
        bool korvane;
        bool image;
        QString mediaType;
    };
    const Case cases[] = {
        { u"/home/ana/Hiša.korvane"_s, true, false, u"image/jpeg"_s },
        { u"C:\\Projekti\\HIŠA.KORVANE"_s, true, false, u"image/jpeg"_s },
        { u"/a/b.KorVane"_s, true, false, u"image/jpeg"_s },
        { u"/a/photo.jpg"_s, false, true, u"image/jpeg"_s },
        { u"/a/PHOTO.JPEG"_s, false, true, u"image/jpeg"_s },
        { u"/a/scan.Png"_s, false, true, u"image/png"_s },
        { u"/a/scan.webp"_s, false, true, u"image/webp"_s },
        { u"/a/scan.WEBP"_s, false, true, u"image/webp"_s },
        { u"/a/plan.pdf"_s, false, false, u"image/jpeg"_s },
        { u"/a/photo.jpg.txt"_s, false, false, u"image/jpeg"_s },
        { u"/a/photo.jpg\n"_s, false, false, u"image/jpeg"_s },
        { u"/a/korvane"_s, false, false, u"image/jpeg"_s },
        { u"/a/photo.jpe"_s, false, false, u"image/jpeg"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(isKorvanePath(c.path), c.korvane);
        EXPECT_EQ(isImagePath(c.path), c.image);
        EXPECT_EQ(mediaTypeFor(c.path), c.mediaType);
    }
}

// The last separator of either kind counts, also in a mixed path; a path that ends in one has an
// empty name.
TEST(ViewerOpenPaths, FileNameAfterEitherSlash)
{
    const std::pair<QString, QString> cases[] = {
        { u"/home/ana/slika.jpg"_s, u"slika.jpg"_s },
        { u"C:\\Users\\ana\\slika.jpg"_s, u"slika.jpg"_s },
        { u"C:\\Users/ana\\mix/slika.jpg"_s, u"slika.jpg"_s },
        { u"slika.jpg"_s, u"slika.jpg"_s },
        { u"/home/ana/"_s, u""_s },
    };
    for (const auto &[path, name] : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(fileNameOf(path), name);
    }
}

} // namespace
} // namespace korvane
