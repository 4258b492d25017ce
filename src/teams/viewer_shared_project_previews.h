#pragma once

#include "base/instant.h"
#include "teams/viewer_team_project_preview.h"
#include "teams/viewer_team_shared_project.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class ViewerSharedProjectPreviewGateway;

// The pictures of the shared projects' cards, kept by identity while the card context a
// picture was loaded for stays the same. Each pass (on the first inputs, and after inputs that
// differ) prunes what no longer matches, then loads the projects not tried in the last 30
// seconds, three at a time, each batch after the previous one ended. A pass stops before a batch
// once a newer pass started, the account changed or the section closed; results of a pass that
// is no longer active change nothing. A failure, an empty answer or a picture of another
// identity or revision counts as no picture. UI thread.
class ViewerSharedProjectPreviews : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBatchSize = 3;
    static constexpr qint64 kRetryMilliseconds = 30'000;

    struct Inputs
    {
        QList<ViewerTeamSharedProject> projects;
        std::optional<QString> accountId;
        ViewerSharedProjectPreviewGateway *gateway = nullptr;
        bool expanded = false;
        std::optional<QString> error;
    };

    // `now` is the clock of the attempt times; the system clock when none is given.
    explicit ViewerSharedProjectPreviews(
        std::function<Instant()> now = {}, QObject *parent = nullptr);
    ~ViewerSharedProjectPreviews() override;

    // New inputs: another account or gateway empties the cache; a pass runs unless the list is
    // the same list and nothing else that matters changed.
    void setInputs(Inputs inputs);
    // The refresh icon: every project is tried again by the next pass; pictures stay meanwhile.
    void forgetAttempts() { m_attempts.clear(); }
    // The panel goes: nothing running counts any more and the cache is emptied.
    void dispose();

    std::optional<ViewerTeamProjectPreview> preview(const QString &identity) const;
    const QHash<QString, ViewerTeamProjectPreview> &previews() const { return m_previews; }
    bool wasTried(const QString &identity) const { return m_attempts.contains(identity); }

Q_SIGNALS:
    // The cached pictures changed.
    void changed();

private:
    struct Pass;

    void clear();
    void runPass();
    void prune(const QHash<QString, QString> &contexts);
    void runBatch(const std::shared_ptr<Pass> &pass);
    void loaded(const std::shared_ptr<Pass> &pass, const ViewerTeamSharedProject &project,
        const QString &context, std::optional<ViewerTeamProjectPreview> picture);
    bool isActive(const Pass &pass) const;

    std::function<Instant()> m_now;
    std::optional<Inputs> m_inputs;
    QHash<QString, ViewerTeamProjectPreview> m_previews;
    QHash<QString, QString> m_requested;
    QHash<QString, Instant> m_attempts;
    quint64 m_generation = 0;
};

} // namespace korvane
