#pragma once

#include <QCoreApplication>
#include <QThreadPool>

namespace korvane {

// Lets background work and the UI-thread steps it queued run to their end while the objects
// they report to still live; called when the event loop has ended. A queued step that is
// dropped with the application instead destroys its unfinished promise, which cancels the
// rest of its chain in the middle of the application's teardown.
inline void finishBackgroundWork()
{
    for (int round = 0; round < 16; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        if (QThreadPool::globalInstance()->activeThreadCount() == 0) {
            return;
        }
    }
}

} // namespace korvane
