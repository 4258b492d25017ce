/*
 * Decides whom the quick sharing offers and which of them a typed query finds. The offered list is
 * filtered and sorted first; the suggestions then walk it in that order, so they inherit the
 * sorting. Query and member text go through the same normalisation, which makes the match a plain
 * substring test.
 */
#include "teams/viewer_quick_share_people.h"

#include "library/name_order/viewer_name_order.h"

#include <algorithm>

namespace korvane {

QString normalizeViewerPeopleQuery(const QString &text)
{
    QString normalized;
    normalized.reserve(text.size());
    bool gap = false;
    for (const QChar character : text.toLower()) {
        QChar mapped = character;
        if (character == u'č' || character == u'ć') {
            mapped = u'c';
        } else if (character == u'š') {
            mapped = u's';
        } else if (character == u'ž') {
            mapped = u'z';
        }
        const char16_t unit = mapped.unicode();
        const bool kept =
            (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9') || unit == u'@';
        if (kept) {
            // A gap is written just before the next kept character: " Ana--K. " gives "ana k",
            // with no space at either end.
            if (gap && !normalized.isEmpty()) {
                normalized.append(u' ');
            }
            gap = false;
            normalized.append(mapped);
        } else {
            gap = true;
        }
    }
    return normalized; // leading runs were never written, trailing ones never closed
}

QString viewerMemberLabel(const ViewerTeamMember &member)
{
    return member.displayName.value_or(member.email);
}

QList<ViewerTeamMember> viewerQuickShareOffered(
    const ViewerTeamAdminSnapshot &snapshot, const QString &accountId)
{
    QList<ViewerTeamMember> offered;
    for (const ViewerTeamMember &member : snapshot.members) {
        if (member.isActive && member.userId != accountId) {
            offered.append(member);
        }
    }
    // Members with equal labels keep the snapshot's order.
    std::stable_sort(
        offered.begin(), offered.end(), [](const ViewerTeamMember &a, const ViewerTeamMember &b) {
            return compareViewerNames(viewerMemberLabel(a), viewerMemberLabel(b)) < 0;
        });
    return offered;
}

QList<ViewerTeamMember> viewerQuickShareSuggestions(
    const QList<ViewerTeamMember> &offered, const QList<QString> &selected, const QString &query)
{
    const QString wanted = normalizeViewerPeopleQuery(query);
    QList<ViewerTeamMember> found;
    for (const ViewerTeamMember &member : offered) {
        // Tested before adding, so the list stops at the limit.
        if (found.size() == kMaxViewerQuickShareSuggestions) {
            break;
        }
        if (selected.contains(member.userId)) {
            continue;
        }
        // Label and e-mail form one text, so a query may run from the end of one into the start of
        // the other.
        const QString text =
            normalizeViewerPeopleQuery(viewerMemberLabel(member) + u' ' + member.email);
        // A query of punctuation alone normalises to nothing and matches everyone too.
        if (text.contains(wanted)) {
            found.append(member);
        }
    }
    return found;
}

} // namespace korvane
