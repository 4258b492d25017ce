#pragma once

#include "model/viewer_project_package.h"

// A project with two floors and a selected photo for the header and rail tests.
namespace korvane::testing {

inline ViewerProjectPackage headerPackage()
{
    using namespace Qt::StringLiterals;
    ViewerProjectPackage package;
    package.project.id = u"project"_s;
    package.project.name = u"Stanovanje Kovač"_s;
    package.project.floorLevels = { { u"ground"_s, u"Pritličje"_s, 0 } };
    package.folders.resize(3);
    package.spaces.resize(5);
    ViewerCapture photo;
    photo.capture.id = u"photo"_s;
    photo.capture.photoName = u"Dnevna soba"_s;
    photo.capture.floorLevelId = u"ground"_s;
    photo.capture.imageWidth = 4032;
    photo.capture.imageHeight = 3024;
    package.captures = { photo };
    return package;
}

} // namespace korvane::testing
