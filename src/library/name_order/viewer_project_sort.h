#pragma once

#include "base/instant.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>

namespace korvane {

// The order of a project list on the home screen and of the unorganized photos, in the order of
// its menu. Stored by its name; a missing or unknown name reads as newestFirst.
enum class ViewerProjectSort { newestFirst, oldestFirst, nameAscending, nameDescending };

inline constexpr ViewerProjectSort kViewerProjectSorts[] = { ViewerProjectSort::newestFirst,
    ViewerProjectSort::oldestFirst, ViewerProjectSort::nameAscending,
    ViewerProjectSort::nameDescending };

QString viewerProjectSortName(ViewerProjectSort sort);
ViewerProjectSort viewerProjectSortFromName(const std::optional<QString> &name);

// The menu labels: plain, for a list ordered by when its files were opened, and for photos.
QString viewerProjectSortLabel(ViewerProjectSort sort);
QString viewerProjectSortOpenedLabel(ViewerProjectSort sort);
QString viewerProjectSortPhotoLabel(ViewerProjectSort sort);

// Whether a name, trimmed and lower-cased, is "neurejeno": the cloud inbox heads its list.
bool isViewerUnorganizedName(const QString &name);

// The order of two items under `sort`: the inbox first when pinning, then the sort's own key,
// then ascending names, then identities as plain text. Negative when x comes first.
struct ViewerProjectSortKey
{
    Instant date;
    QString id;
    QString name;
};
int compareViewerProjectSortKeys(ViewerProjectSort sort, const ViewerProjectSortKey &x,
    const ViewerProjectSortKey &y, bool pinUnorganized);

// Sorting a list by a project sort; the input is left as it is.
struct ViewerProjectSortPresentation
{
    template <typename Item>
    static QList<Item> sorted(ViewerProjectSort sort, const QList<Item> &items,
        const std::function<Instant(const Item &)> &dateOf,
        const std::function<QString(const Item &)> &idOf,
        const std::function<QString(const Item &)> &nameOf, bool pinUnorganized = true)
    {
        // Keys once per item rather than once per comparison.
        QList<qsizetype> order(items.size());
        QList<ViewerProjectSortKey> keys;
        keys.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            order[i] = i;
            keys.append({ dateOf(items[i]), idOf(items[i]), nameOf(items[i]) });
        }
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return compareViewerProjectSortKeys(sort, keys[a], keys[b], pinUnorganized) < 0;
        });
        QList<Item> result;
        result.reserve(items.size());
        for (const qsizetype index : order) {
            result.append(items[index]);
        }
        return result;
    }
};

} // namespace korvane
