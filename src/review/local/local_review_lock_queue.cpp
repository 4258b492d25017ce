/*
 * Runs jobs that share a lock path one after another in the order they were queued, while
 * different paths can proceed side by side. The first job of an empty line starts a background
 * worker, which drains that line and ends.
 */
#include "review/local/local_review_lock_queue.h"

#include "base/async.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace korvane {

namespace {

struct Lines
{
    std::mutex mutex;
    std::unordered_map<std::string, std::deque<std::function<void()>>> jobs;
};

Lines &lines()
{
    static Lines s_lines;
    return s_lines;
}

// Runs the line's jobs on one worker until it is empty; the line is dropped with its last job.
void drain(const std::string &lockPath)
{
    Lines &all = lines();
    for (;;) {
        std::function<void()> job;
        {
            const std::lock_guard guard(all.mutex);
            job = all.jobs[lockPath].front();
        }
        // Runs without the mutex, so other threads, or the job itself, can queue more. The job
        // stays at the front meanwhile, so the line is not empty and no second worker starts.
        job();
        const std::lock_guard guard(all.mutex);
        auto &line = all.jobs[lockPath];
        line.pop_front();
        if (line.empty()) {
            all.jobs.erase(lockPath);
            return;
        }
    }
}

} // namespace

void LocalReviewLockQueue::enqueue(const std::string &lockPath, std::function<void()> job)
{
    Lines &all = lines();
    bool first = false;
    {
        const std::lock_guard guard(all.mutex);
        auto &line = all.jobs[lockPath];
        line.push_back(std::move(job));
        first = line.size() == 1;
    }
    if (first) {
        (void)runInBackground([lockPath] { drain(lockPath); });
    }
}

} // namespace korvane
