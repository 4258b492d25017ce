#pragma once

#include <functional>
#include <string>

namespace korvane {

// The process's waiting lines, one per lock file: jobs of one line run one after another on a
// worker, in the order they were queued, so that tasks of one process never contend for the
// operating system's lock among themselves. Jobs must not throw.
namespace LocalReviewLockQueue {

void enqueue(const std::string &lockPath, std::function<void()> job);

} // namespace LocalReviewLockQueue

} // namespace korvane
