/*
 * Runs photo loads on demand, one task per source path and a limited number at a time. A
 * registered task waits until it is ensured or preloaded, then passes through the queue to a free
 * slot; its completion comes back to the UI thread, wakes the waiting callers and starts the next.
 * The shared state has no lock, so calls must stay on that thread.
 */
#include "model/viewer_source_store.h"

#include "base/when_finished.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>

#include <memory>
#include <vector>

namespace korvane {

namespace {

// A null failure on a completed task means success. A failed task stays started and is not run
// again; later callers get the stored failure.
struct SourceTask
{
    QString owner;
    ViewerSourceStore::Load load;
    std::exception_ptr failure;
    bool started = false;
    bool released = false;
    bool completed = false;
    // Run once the task is complete. A QFuture keeps only one continuation, so every
    // caller gets a future of its own (result()) and the store keeps this list.
    std::vector<std::function<void()>> whenComplete;

    void complete(std::exception_ptr taskFailure = nullptr)
    {
        if (completed) {
            return;
        }
        completed = true;
        failure = taskFailure;
        // The list is moved out after the completed flag is set, so a callback that asks for this
        // task again is settled at once and does not grow the list being walked.
        const auto callbacks = std::move(whenComplete);
        for (const auto &callback : callbacks) {
            callback();
        }
    }
};

using TaskPointer = std::shared_ptr<SourceTask>;

// A future of its own for one caller, completing with the task.
QFuture<void> resultOf(const TaskPointer &task)
{
    // Shared because QPromise can only be moved, while std::function needs a callable it can copy.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    const auto settle = [promise, task] {
        if (task->failure) {
            promise->setException(task->failure);
        }
        promise->finish();
    };
    if (task->completed) {
        settle();
    } else {
        task->whenComplete.push_back(settle);
    }
    return future;
}

struct StoreState
{
    // Keyed by source path; finished tasks stay here until their owner is released.
    QHash<QString, TaskPointer> tasks;
    QList<TaskPointer> queue;
    int running = 0;
    // Receives the completions of extractions on the UI thread.
    QObject context;
};

StoreState &state()
{
    static StoreState *s_state = [] {
        auto *created = new StoreState;
        if (QCoreApplication::instance()) {
            // The first call may come from another thread, so the context is moved to the
            // application's thread, where completions must arrive.
            created->context.moveToThread(QCoreApplication::instance()->thread());
        }
        return created;
    }();
    return *s_state;
}

void pump();

void start(const TaskPointer &task)
{
    StoreState &store = state();
    task->started = true;
    ++store.running;
    QFuture<void> loading;
    try {
        loading = task->load();
    } catch (...) {
        // A load that throws before returning a future never reaches the handler below, so its
        // slot is given back here.
        task->complete(std::current_exception());
        --store.running;
        pump();
        return;
    }
    whenFinished(&store.context, loading, [task](QFuture<void> finished) {
        try {
            // Rethrows the load's failure, which the catch below passes on to the waiting callers.
            finished.waitForFinished();
            task->complete();
        } catch (...) {
            task->complete(std::current_exception());
        }
        // The slot is freed only after the callbacks have run, so a load they request cannot push
        // the count past the limit.
        --state().running;
        pump();
    });
}

void pump()
{
    StoreState &store = state();
    // Both conditions are read afresh each round, because start() can call pump() again when a
    // load throws at once.
    while (store.running < ViewerSourceStore::kMaxRunning && !store.queue.isEmpty()) {
        const TaskPointer task = store.queue.takeFirst();
        if (task->released || task->started) {
            continue;
        }
        start(task);
    }
}

} // namespace

bool ViewerSourceStore::hasTask(const QString &sourcePath)
{
    return state().tasks.contains(sourcePath);
}

void ViewerSourceStore::registerTask(const QString &sourcePath, const QString &owner, Load load)
{
    StoreState &store = state();
    if (store.tasks.contains(sourcePath)) {
        throw ViewerSourceStateError(QStringLiteral("Source is already registered"));
    }
    auto task = std::make_shared<SourceTask>();
    task->owner = owner;
    task->load = std::move(load);
    store.tasks.insert(sourcePath, task);
}

QFuture<void> ViewerSourceStore::ensure(const QString &sourcePath)
{
    StoreState &store = state();
    const TaskPointer task = store.tasks.value(sourcePath);
    // A path without a task counts as already on disk, as with the PNG of a photo edit.
    if (!task) {
        return QtFuture::makeReadyFuture();
    }
    if (!task->started) {
        // Moves the task to the front. With all slots busy, ensuring A, then B, then C leaves the
        // queue as C, B, A.
        store.queue.removeAll(task);
        store.queue.prepend(task);
    }
    QFuture<void> result = resultOf(task);
    pump();
    return result;
}

void ViewerSourceStore::preload(const QStringList &sourcePaths)
{
    StoreState &store = state();
    for (const QString &path : sourcePaths) {
        const TaskPointer task = store.tasks.value(path);
        // Preloads join at the back, behind ensured sources, and one already queued keeps its
        // place.
        if (task && !task->started && !store.queue.contains(task)) {
            store.queue.append(task);
        }
    }
    pump();
}

QFuture<void> ViewerSourceStore::release(const QString &owner)
{
    StoreState &store = state();
    // The owner's tasks are all taken out of the map before one is completed, so callbacks that
    // use the store cannot disturb this iteration.
    std::vector<TaskPointer> owned;
    for (auto it = store.tasks.begin(); it != store.tasks.end();) {
        if (it.value()->owner == owner) {
            owned.push_back(it.value());
            it = store.tasks.erase(it);
        } else {
            ++it;
        }
    }
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    auto pending = std::make_shared<int>(0);
    // With one waiting, two running and one finished task, the waiting one fails now, the count
    // reaches 2, and the future finishes with the second running load, whether that succeeds or
    // fails.
    for (const TaskPointer &task : owned) {
        task->released = true;
        store.queue.removeAll(task);
        if (!task->started) {
            task->complete(std::make_exception_ptr(
                ViewerSourceStateError(QStringLiteral("Project closed before source load"))));
        }
        if (!task->completed) {
            ++*pending;
            task->whenComplete.push_back([done, pending] {
                if (--*pending == 0) {
                    done->finish();
                }
            });
        }
    }
    if (*pending == 0) {
        done->finish();
    }
    return result;
}

int ViewerSourceStore::runningCount()
{
    // Includes loads of released owners until they end.
    return state().running;
}

} // namespace korvane
