/*
 * Loads and caches card pictures in passes. New inputs start a pass, which drops stale entries,
 * picks the projects due for a try and loads them in batches; the last result of a batch starts
 * the next one. Results arrive later through futures, so each pass carries the generation it began
 * with, and a result whose pass is no longer active is ignored. Three maps keyed by project
 * identity work together: the pictures, the card context each was loaded for and the time of the
 * last try.
 */
#include "teams/viewer_shared_project_previews.h"

#include "base/when_finished.h"
#include "teams/viewer_shared_project_preview_gateway.h"
#include "teams/viewer_shared_projects_rules.h"

namespace korvane {

ViewerSharedProjectPreviewGateway::~ViewerSharedProjectPreviewGateway() = default;

// The state of one pass, shared by the callbacks of its loads, so it outlives runPass and stays
// readable after a newer pass has begun.
struct ViewerSharedProjectPreviews::Pass
{
    quint64 generation = 0;
    std::optional<QString> accountId;
    ViewerSharedProjectPreviewGateway *gateway = nullptr;
    QList<ViewerTeamSharedProject> candidates;
    qsizetype next = 0; // the first candidate of the next batch
    int running = 0; // loads of the current batch not yet ended
};

ViewerSharedProjectPreviews::ViewerSharedProjectPreviews(
    std::function<Instant()> now, QObject *parent)
    : QObject(parent)
    , m_now(now ? std::move(now) : std::function<Instant()>([] { return Instant::now(); }))
{
}

ViewerSharedProjectPreviews::~ViewerSharedProjectPreviews() = default;

void ViewerSharedProjectPreviews::setInputs(Inputs inputs)
{
    if (!m_inputs) {
        m_inputs = std::move(inputs);
        runPass();
        return;
    }
    // This refers into m_inputs, so the comparisons must be finished before the new inputs are
    // moved in.
    const Inputs &before = *m_inputs;
    const bool otherSource =
        inputs.accountId != before.accountId || inputs.gateway != before.gateway;
    // The same list: Qt's lists share their data until one is changed.
    const bool sameList = inputs.projects.constData() == before.projects.constData()
        && inputs.projects.size() == before.projects.size();
    const bool unchanged = sameList && !otherSource && inputs.expanded == before.expanded
        && inputs.error == before.error;
    m_inputs = std::move(inputs);
    // Emptied before the pass, so that pictures and attempt times of the former source cannot hold
    // back the new loads.
    if (otherSource) {
        clear();
    }
    if (!unchanged) {
        runPass();
    }
}

void ViewerSharedProjectPreviews::dispose()
{
    // Loads still running belong to an older generation from here on, so their results cannot
    // refill the cache.
    ++m_generation;
    clear();
}

std::optional<ViewerTeamProjectPreview> ViewerSharedProjectPreviews::preview(
    const QString &identity) const
{
    const auto found = m_previews.constFind(identity);
    return found == m_previews.constEnd() ? std::nullopt : std::optional(*found);
}

void ViewerSharedProjectPreviews::clear()
{
    const bool hadPictures = !m_previews.isEmpty();
    m_previews.clear();
    m_requested.clear();
    m_attempts.clear();
    if (hadPictures) {
        Q_EMIT changed();
    }
}

void ViewerSharedProjectPreviews::prune(const QHash<QString, QString> &contexts)
{
    bool dropped = false;
    // Pictures go first because they are checked against m_requested, which the next loop trims.
    for (auto picture = m_previews.begin(); picture != m_previews.end();) {
        if (contexts.value(picture.key()) != m_requested.value(picture.key())
            || !contexts.contains(picture.key())) {
            picture = m_previews.erase(picture);
            dropped = true;
        } else {
            ++picture;
        }
    }
    for (auto request = m_requested.begin(); request != m_requested.end();) {
        const auto current = contexts.constFind(request.key());
        request = current == contexts.constEnd() || *current != request.value()
            ? m_requested.erase(request)
            : std::next(request);
    }
    // An attempt is forgotten along with its request, so a project whose card context changed is
    // tried at once instead of waiting out the retry time.
    for (auto attempt = m_attempts.begin(); attempt != m_attempts.end();) {
        attempt =
            m_requested.contains(attempt.key()) ? std::next(attempt) : m_attempts.erase(attempt);
    }
    if (dropped) {
        Q_EMIT changed();
    }
}

void ViewerSharedProjectPreviews::runPass()
{
    auto pass = std::make_shared<Pass>();
    // Moved even when this pass loads nothing, which stops an older pass from starting another
    // batch.
    pass->generation = ++m_generation;
    pass->accountId = m_inputs->accountId;
    pass->gateway = m_inputs->gateway;
    QHash<QString, QString> contexts;
    for (const ViewerTeamSharedProject &project : std::as_const(m_inputs->projects)) {
        contexts.insert(project.identity(), viewerSharedCardContext(project));
    }
    prune(contexts);
    if (m_inputs->error || !m_inputs->accountId) {
        clear();
    }
    // A closed section loads nothing but keeps its pictures and attempt times, unlike an error or
    // a sign-out, which cleared them above.
    if (!m_inputs->expanded || m_inputs->error || !m_inputs->gateway || !m_inputs->accountId) {
        return;
    }
    const Instant now = m_now();
    for (const ViewerTeamSharedProject &project : std::as_const(m_inputs->projects)) {
        const auto attempt = m_attempts.constFind(project.identity());
        // Compared in microseconds: after a try at 10 s, a pass at 39 s skips the project and one
        // at 40 s takes it, whether or not a picture was found.
        if (attempt == m_attempts.constEnd()
            || now.microsecondsSinceEpoch - attempt->microsecondsSinceEpoch
                >= kRetryMilliseconds * 1000) {
            pass->candidates.append(project);
        }
    }
    runBatch(pass);
}

bool ViewerSharedProjectPreviews::isActive(const Pass &pass) const
{
    // A changed gateway needs no test here, since setInputs starts a new pass for it and that
    // moves the generation.
    return pass.generation == m_generation && m_inputs && m_inputs->expanded
        && m_inputs->accountId == pass.accountId;
}

void ViewerSharedProjectPreviews::runBatch(const std::shared_ptr<Pass> &pass)
{
    if (!isActive(*pass) || pass->next >= pass->candidates.size()) {
        return;
    }
    // Seven candidates give batches of 3, 3 and 1.
    const qsizetype end = qMin(pass->next + kBatchSize, pass->candidates.size());
    QList<ViewerTeamSharedProject> batch = pass->candidates.mid(pass->next, end - pass->next);
    pass->next = end;
    // Set to the full batch before the first load starts, so an early result cannot bring the
    // count to zero while others are still to be sent.
    pass->running = int(batch.size());
    for (const ViewerTeamSharedProject &project : std::as_const(batch)) {
        const QString context = viewerSharedCardContext(project);
        QFuture<std::optional<ViewerTeamProjectPreview>> load;
        try {
            load = pass->gateway->loadSharedProjectPreview(project);
        } catch (...) {
            // A gateway that throws still yields a finished future, so the count goes down and the
            // pass can go on.
            load = QtFuture::makeReadyFuture(std::optional<ViewerTeamProjectPreview>());
        }
        whenFinished(this, load,
            [this, pass, project, context](QFuture<std::optional<ViewerTeamProjectPreview>> done) {
                std::optional<ViewerTeamProjectPreview> picture;
                try {
                    // A future can end without a result, for example when cancelled, and that
                    // counts as no picture.
                    if (done.resultCount() > 0) {
                        picture = done.result();
                    }
                } catch (...) {
                    picture.reset(); // a failure leaves the placeholder until the next try
                }
                loaded(pass, project, context, std::move(picture));
            });
    }
}

void ViewerSharedProjectPreviews::loaded(const std::shared_ptr<Pass> &pass,
    const ViewerTeamSharedProject &project, const QString &context,
    std::optional<ViewerTeamProjectPreview> picture)
{
    --pass->running;
    if (!isActive(*pass)) {
        return;
    }
    const QString identity = project.identity();
    if (picture
        && (picture->identity != identity || picture->packageSha256 != project.backup.sha256)) {
        picture.reset();
    }
    // Context and time are recorded when the load ends, so a project whose load was overtaken by a
    // newer pass counts as untried there and is requested again.
    m_requested.insert(identity, context);
    m_attempts.insert(identity, m_now());
    const bool had = m_previews.contains(identity);
    if (picture) {
        m_previews.insert(identity, *picture);
    } else {
        // A retry that finds nothing also removes the earlier picture.
        m_previews.remove(identity);
    }
    if (picture || had) {
        Q_EMIT changed();
    }
    // A listener of changed() may have set new inputs by now; runBatch checks the pass again
    // before it loads more.
    if (pass->running == 0) {
        runBatch(pass);
    }
}

} // namespace korvane
