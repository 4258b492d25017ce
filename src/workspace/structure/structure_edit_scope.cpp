/*
 * Snapshots page and cloud state on construction and compares it by value with a fresh reading on
 * each question. Page and cloud are kept as plain pointers, so they must outlive every copy of the
 * scope.
 */
#include "workspace/structure/structure_edit_scope.h"

#include "workspace/structure/structure_edit_page.h"
#include "workspace/structure/workspace_structure_cloud.h"

namespace korvane {

StructureEditScope::StructureEditScope(
    const StructureEditPage &page, const WorkspaceStructureCloud &cloud)
    : m_page(&page)
    , m_cloud(&cloud)
    , m_values(now())
{
}

StructureEditScope::Values StructureEditScope::now() const
{
    return { m_page->package(), m_cloud->cloudOwnerId(), m_cloud->cloudProjectId(),
        m_page->accountId(), m_cloud->accountGeneration(), m_cloud->syncGeneration(),
        m_page->activeSessionIndex() };
}

bool StructureEditScope::unchanged() const
{
    return m_page->isMounted() && now() == m_values;
}

bool StructureEditScope::holds() const
{
    return unchanged() && m_cloud->canMoveGridCaptures();
}

} // namespace korvane
