#pragma once

#include "shell/page/page_view_state.h"

#include <QString>

#include <optional>

namespace korvane {

class StructureEditPage;
class WorkspaceStructureCloud;

// What the page showed when a structure edit started: the open package (as the same object),
// the cloud project and its owner, the account with its generations, and the active tab. The
// scope holds while the page is shown, all of these are unchanged and structure edits are
// still possible.
class StructureEditScope
{
public:
    StructureEditScope(const StructureEditPage &page, const WorkspaceStructureCloud &cloud);

    bool holds() const;
    // The page is shown and shows the same as when the scope was taken, whether or not
    // structure edits are possible now.
    bool unchanged() const;

private:
    struct Values
    {
        PagePackage package;
        std::optional<QString> cloudOwnerId;
        std::optional<QString> cloudProjectId;
        std::optional<QString> accountId;
        quint64 accountGeneration = 0;
        quint64 syncGeneration = 0;
        int activeSessionIndex = -1;

        bool operator==(const Values &) const = default;
    };
    Values now() const;

    const StructureEditPage *m_page;
    const WorkspaceStructureCloud *m_cloud;
    Values m_values;
};

} // namespace korvane
