#pragma once

#include <QString>

namespace korvane {

// The one natural order of names in the app: photos, folders, spaces, projects and team
// members sorted by name all use it. Case and white space at the ends do not count, runs of
// ASCII digits compare as numbers ("Prostor 2" before "prostor 10", "007" equal to "7"), and
// č, š and ž follow c, s and z; every other letter outside ASCII comes after all of them.
// Returns -1 when `a` orders first, 0 when the two are equal in this order, 1 when `b` does.
int compareViewerNames(const QString &a, const QString &b);

} // namespace korvane
