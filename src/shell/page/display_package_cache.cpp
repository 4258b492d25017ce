/*
 * Builds the filtered, edited copy of a package and returns the previous copy while the source and
 * the resulting captures stay equal.
 */
#include "shell/page/display_package_cache.h"

namespace korvane {

PagePackage DisplayPackageCache::displayed(
    const PagePackage &package, const CaptureFilter &isShown, const CaptureMapper &effective)
{
    if (!package) {
        return nullptr;
    }
    QList<ViewerCapture> captures;
    captures.reserve(package->captures.size());
    for (const ViewerCapture &capture : package->captures) {
        if (isShown(capture)) {
            captures.append(effective(capture));
        }
    }
    // The weak reference does not keep the source alive, and a new package at a reused address
    // cannot match it.
    if (m_cached && m_source.lock() == package && m_cached->captures == captures) {
        return m_cached;
    }
    auto shown = std::make_shared<ViewerProjectPackage>(*package);
    shown->captures = std::move(captures);
    m_source = package;
    m_cached = std::move(shown);
    return m_cached;
}

} // namespace korvane
