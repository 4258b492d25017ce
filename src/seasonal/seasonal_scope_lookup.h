#pragma once

#include <QWidget>

namespace korvane {

// The scope of type `Scope` published on `place` (a direct child object of it), or, when
// `upwards`, on its nearest ancestor that has one; null without.
template <typename Scope>
Scope *findSeasonalScope(const QWidget *place, bool upwards)
{
    for (const QWidget *w = place; w; w = upwards ? w->parentWidget() : nullptr) {
        if (auto *scope = w->findChild<Scope *>(QString(), Qt::FindDirectChildrenOnly)) {
            return scope;
        }
    }
    return nullptr;
}

} // namespace korvane
