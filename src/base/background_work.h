#pragma once

#include <QThreadPool>
#include <QtGlobal>

namespace korvane {

// The pool the program's background work runs on: `runInBackground`, the model's workers and
// every `MutationQueue`. Qt's global pool stays with Qt's raster paint engine, which fills
// large images on it in parallel, so a wait for background work never waits for painting, nor
// the other way round.
//
// The program owns the pool: `main` makes one `BackgroundWork` right after the application
// object, so that it goes before that object, and calls `finishBackgroundWork` once the event
// loop has ended. At the end, in this order: the event loop ends; `finishBackgroundWork` lets
// the work and the steps it queued for the UI thread run out while the windows live; the
// program's objects go (a queue waits for its own work); `~BackgroundWork` drains the pool
// again, ends its threads and waits until the system has ended each of them; the application
// object goes. So no pool thread is left when the exit handlers run.
class BackgroundWork
{
public:
    BackgroundWork();
    ~BackgroundWork();
    Q_DISABLE_COPY_MOVE(BackgroundWork)

private:
    QThreadPool m_pool;
};

// The pool of the `BackgroundWork` that lives; a program that makes none (a small tool) has
// its work run on Qt's global pool.
QThreadPool *backgroundPool();

// Lets background work and the UI-thread steps it queued run to their end while the objects
// they report to still live; called when the event loop has ended. The pool's threads end
// with `~BackgroundWork`, which waits until the system has ended each of them, with what it
// kept per thread. A queued step that is dropped with the application instead destroys its
// unfinished promise, which cancels the rest of its chain in the middle of the application's
// teardown.
void finishBackgroundWork();

} // namespace korvane
