#pragma once

#include <QSet>
#include <QString>

namespace korvane {

// Hands out file names that are unique within one export run without regard to case: the
// first "Stem.ext", then "Stem (2).ext", "Stem (3).ext", ..., each within 160 UTF-16 units.
// One allocator per run; never shared.
class ViewerExportNameAllocator
{
public:
    // Throws ArgumentFailure for an extension outside the export rule.
    QString nextName(const QString &extension, const QString &stem);

private:
    QSet<QString> m_takenLowerCase;
};

} // namespace korvane
