#pragma once

#include "workspace/review_hooks/workspace_review_hooks.h"

#include <QPointer>

namespace korvane {

class KorvaneViewerPage;

// What the review binding reads of the page's cloud: the share of the team-shared tab on
// screen, the latest revision the page's cloud library lists for a project, and the page's
// sign-in generation. Answers nothing until attached to a page, and once the page has gone.
class ViewerReviewCloudFacts : public ReviewCloudFacts
{
public:
    void attach(KorvaneViewerPage &page) override { m_page = &page; }

    std::optional<ReviewShareRecord> share() const override;
    std::optional<QString> latestRevisionSha256(const QString &projectId) const override;
    quint64 accountGeneration() const override;

private:
    QPointer<KorvaneViewerPage> m_page;
};

} // namespace korvane
