#pragma once

#include "base/json.h"

#include <QList>

#include <functional>

namespace korvane {

// One page of the administration console's lists: the records and the number of all matches.
template <typename Item>
struct ViewerAdminConsolePage
{
    static constexpr qsizetype kMaxItems = 100;

    QList<Item> items;
    qint64 total = 0; // never below the number of items

    bool operator==(const ViewerAdminConsolePage &) const = default;

    // An object with "items" (at most 100, each read by `readItem` in order) and "total" (an
    // integer of 0 or more, not below the count of items); else ViewerAdminConsoleException
    // (invalidResponse).
    static ViewerAdminConsolePage fromJson(
        const Json &json, const std::function<Item(const Json &)> &readItem);
};

// The page's shape check: the items' array and the total; throws as fromJson.
std::pair<const Json *, qint64> readViewerAdminConsolePageShape(const Json &json);

template <typename Item>
ViewerAdminConsolePage<Item> ViewerAdminConsolePage<Item>::fromJson(
    const Json &json, const std::function<Item(const Json &)> &readItem)
{
    const auto [items, total] = readViewerAdminConsolePageShape(json);
    ViewerAdminConsolePage page;
    page.total = total;
    for (const Json &item : *items) {
        page.items.append(readItem(item));
    }
    return page;
}

} // namespace korvane
