#pragma once

#include "library/name_order/viewer_home_section_preferences.h"
#include "workspace/workspace_seams.h"

#include <QFuture>
#include <QObject>

#include <optional>

namespace korvane {

class KorvaneViewerPage;

// The home sections' preferences of the signed-in account as the page shows them: which
// sections are expanded and how each list, and the unorganized photos, are sorted. A change is
// shown at once and saved for the account signed in when it was made; a failed save says so in
// the status line, and only while that account is still signed in. Every change and every load
// raises the generation, and a load applies its result only while the generation, the account
// and the page are as they were when it began: a change made during a load wins.
class HomeSectionsController : public QObject, public WorkspaceHomeSections
{
    Q_OBJECT

public:
    explicit HomeSectionsController(KorvaneViewerPage &page, QObject *parent = nullptr);

    static QString saveFailureText();

    const ViewerHomeSectionPreferences &preferences() const { return m_preferences; }
    quint64 generation() const { return m_generation; }

    // Apply and save one change; the same value does nothing.
    void setHomeSectionExpanded(ViewerHomeSection section, bool expanded);
    void setHomeProjectSort(ViewerHomeSection section, ViewerProjectSort sort);
    // Saves `preferences` for the account (none: signed out); ends when the outcome is handled.
    QFuture<void> saveHomeSections(
        const std::optional<QString> &accountId, const ViewerHomeSectionPreferences &preferences);
    // Loads the signed-in account's preferences; ends when applied or dropped.
    QFuture<void> loadHomeSections();
    // The signed-in account changed: the defaults are shown, and a load of the previous account
    // no longer counts.
    void resetForAccountChange();

    QString unorganizedSort() const override;
    void changeUnorganizedSort(
        const QString &sort, const std::optional<QString> &accountId) override;

Q_SIGNALS:
    void changed();

private:
    void apply(const ViewerHomeSectionPreferences &next, const std::optional<QString> &accountId);
    std::optional<QString> accountId() const;

    KorvaneViewerPage &m_page;
    ViewerHomeSectionPreferences m_preferences;
    quint64 m_generation = 0;
};

} // namespace korvane
