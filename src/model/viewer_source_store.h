#pragma once

#include "base/failure.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>

namespace korvane {

// A photo task used out of turn: released before it ran, or registered twice.
class ViewerSourceStateError : public Failure
{
public:
    using Failure::Failure;
};

// The one process-wide queue that extracts the photos of progressively opened packages,
// at most kMaxRunning at a time across all packages. `preload` queues photos in the order
// the user will likely need them; `ensure` moves the photo a screen needs now to the
// front. A package's tasks live until the package is disposed (`release`): tasks that
// have not started fail then, running ones are waited for.
//
// Everything here runs on the UI thread; the extractions themselves run in the background
// workers that each task's load callback starts.
class ViewerSourceStore
{
public:
    static constexpr int kMaxRunning = 2;

    // Starts one extraction and completes when the photo file is ready.
    using Load = std::function<QFuture<void>()>;

    ViewerSourceStore() = delete;

    static bool hasTask(const QString &sourcePath);
    // Registers the extraction of `sourcePath`; `owner` is the extraction folder of the
    // package it belongs to. Throws ViewerSourceStateError when the path has a task.
    static void registerTask(const QString &sourcePath, const QString &owner, Load load);

    // Completes when the photo is ready: at once when the path has no task (extracted at
    // open, or its package is gone), else with the task's result after moving a waiting
    // task to the front of the queue. A failed task stays failed.
    static QFuture<void> ensure(const QString &sourcePath);
    // Appends the waiting tasks of the paths that are not queued yet, in the given order.
    static void preload(const QStringList &sourcePaths);
    // Drops the tasks of a package: waiting ones fail with "Project closed before source
    // load"; completes when every running one has finished.
    static QFuture<void> release(const QString &owner);

    static int runningCount();
};

} // namespace korvane
