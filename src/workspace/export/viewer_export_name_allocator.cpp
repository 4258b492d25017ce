/*
 * Tries numbers from 1 upwards until the lower-cased whole name is new to the set, which grows
 * with each call, so call order decides who gets which number.
 */
#include "workspace/export/viewer_export_name_allocator.h"

#include "workspace/export/viewer_export_file_names.h"

namespace korvane {

QString ViewerExportNameAllocator::nextName(const QString &extensionText, const QString &stem)
{
    const QString extension = ViewerExportFileNames::extension(extensionText);
    for (int number = 1;; ++number) {
        // The stem shrinks as the suffix grows: with "png" it may have 156 units at first and 152
        // beside " (2)".
        const QString suffix = number == 1 ? QString() : QStringLiteral(" (%1)").arg(number);
        // The dot and the extension count against the budget of the whole name.
        const int budget =
            ViewerExportFileNames::kFileNameBudget - 1 - int(extension.size()) - int(suffix.size());
        QString stemPart = ViewerExportFileNames::sanitizeStem(stem, budget);
        if (stemPart.isEmpty()) {
            stemPart = QStringLiteral("Izvoz");
        }
        const QString candidate = stemPart + suffix + u'.' + extension;
        const QString key = candidate.toLower();
        if (!m_takenLowerCase.contains(key)) {
            m_takenLowerCase.insert(key);
            return candidate;
        }
    }
}

} // namespace korvane
