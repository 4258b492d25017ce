#pragma once

#include "base/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

// What a review belongs to: the owner's account, the project, the exact revision and, for
// a team member's view, the team that granted access.
class ReviewScope
{
public:
    ReviewScope() = default; // an empty placeholder; records re-check scopes they are given
    ReviewScope(const QString &ownerId, const QString &projectId, const QString &revisionKey,
        const std::optional<QString> &teamId = std::nullopt);

    const QString &ownerId() const { return m_ownerId; }
    const QString &projectId() const { return m_projectId; }
    const QString &revisionKey() const { return m_revisionKey; }
    const std::optional<QString> &teamId() const { return m_teamId; }

    bool sameProject(const ReviewScope &other) const
    {
        return m_ownerId == other.m_ownerId && m_projectId == other.m_projectId;
    }
    bool operator==(const ReviewScope &) const = default;

    static ReviewScope fromJson(const Json &value);
    Json toJson() const;
    Json toRpcParameters() const;

private:
    QString m_ownerId;
    QString m_projectId;
    QString m_revisionKey;
    std::optional<QString> m_teamId;
};

inline constexpr const char *kReviewLayerId = "korvane-review-missing";

// The pin of one capture under review: its photo's digest and the layers a row may use.
class ReviewCaptureContext
{
public:
    // Throws ReviewException(invalidInput): at most 34 entries, review-layer entries
    // included; each a token of at most 80; the review layer skipped; at most 32 distinct.
    ReviewCaptureContext(
        const QString &captureId, const QStringList &layerIds, const QString &sourceSha256);

    const QString &captureId() const { return m_captureId; }
    const QString &sourceSha256() const { return m_sourceSha256; }
    const QStringList &layerIds() const { return m_layerIds; }
    // layerIds followed by the review layer.
    const QStringList &allowedLayerIds() const { return m_allowedLayerIds; }

    bool matches(const ReviewCaptureContext &other) const;
    bool operator==(const ReviewCaptureContext &) const = default;

    static ReviewCaptureContext fromJson(const Json &value);
    Json toJson() const;

private:
    QString m_captureId;
    QString m_sourceSha256;
    QStringList m_layerIds;
    QStringList m_allowedLayerIds;
};

} // namespace korvane
