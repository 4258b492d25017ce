/*
 * Runs update checks one at a time and shares each outcome. A call joins the check in flight or
 * starts one, which moves the result to checking and then to its outcome, with a signal at both
 * moments. A failure ends as unavailable, whether the operation throws at once or its future
 * carries the exception.
 */
#include "shell/viewer_update_controller.h"

#include "base/shared_future.h"

namespace korvane {

ViewerUpdateController::ViewerUpdateController(QString channel,
    ViewerInstalledVersion installedVersion, QUrl manifestAddress, CheckOperation check,
    QObject *parent)
    : QObject(parent)
    , m_channel(std::move(channel))
    , m_installedVersion(std::move(installedVersion))
    , m_manifestAddress(std::move(manifestAddress))
    , m_check(std::move(check))
{
}

QFuture<std::optional<ViewerUpdate>> ViewerUpdateController::checkForUpdate()
{
    if (m_inFlight) {
        return m_inFlight->follow();
    }
    const quint64 number = ++m_checkNumber;
    const SharedPromise<std::optional<ViewerUpdate>> promise;
    // Set before the signal, so a listener that asks for a check from within it joins this one.
    m_inFlight = promise;
    // The previous check time stays shown while the new check runs.
    m_result = { ViewerUpdateCheckStatus::checking, m_result.checkTime, std::nullopt };
    Q_EMIT changed();

    const auto complete = [this, promise, number](const ViewerUpdateCheckResult &result) {
        if (promise.isFinished()) {
            return;
        }
        m_result = result;
        // Counted before the signal, so that listeners already see the new number when they
        // compare it.
        if (result.status == ViewerUpdateCheckStatus::updateAvailable && result.update) {
            ++m_updateOffers;
        }
        // Cleared before the signal, so a listener may start a new check from it. Earlier callers
        // still get their answer, as the lambda holds its own copy of the promise.
        if (number == m_checkNumber) {
            m_inFlight.reset();
        }
        Q_EMIT changed();
        promise.resolve(result.update);
    };
    const auto unavailableNow = [] {
        return ViewerUpdateCheckResult{ ViewerUpdateCheckStatus::unavailable,
            Instant::now().toUtc(), std::nullopt };
    };
    QFuture<ViewerUpdateCheckResult> check;
    try {
        check = m_check ? m_check() : QtFuture::makeReadyFuture(unavailableNow());
    } catch (...) {
        check = QtFuture::makeReadyFuture(unavailableNow());
    }
    whenFinished(this, check, [complete, unavailableNow](QFuture<ViewerUpdateCheckResult> done) {
        try {
            done.waitForFinished(); // rethrows the check's failure
            // A future can finish without a result, for example when it is cancelled, and result()
            // would then have nothing to give.
            complete(done.resultCount() > 0 ? done.result() : unavailableNow());
        } catch (...) {
            complete(unavailableNow());
        }
    });
    return promise.follow();
}

} // namespace korvane
