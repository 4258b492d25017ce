// A program whose main and worker threads drew random bytes through OpenSSL, as the program's
// do, and whose worker ends only among the exit handlers, after the point where OpenSSL's own
// clean-up at exit would have run: the end a pool thread has when the application object lets
// the pool go. Prints "ended" once the worker, with its OpenSSL state, is gone.
#include "base/uuid_v4.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

std::mutex s_mutex;
std::condition_variable s_changed;
bool s_exiting = false;
std::thread s_worker;

// Holds the worker's end until the exit handlers run; thread-local objects go before the
// thread's OpenSSL state.
struct HeldThreadEnd
{
    bool held = false;
    ~HeldThreadEnd()
    {
        if (held) {
            std::unique_lock lock(s_mutex);
            s_changed.wait(lock, [] { return s_exiting; });
        }
    }
};
thread_local HeldThreadEnd s_heldThreadEnd;

void endWorker()
{
    {
        const std::lock_guard lock(s_mutex);
        s_exiting = true;
    }
    s_changed.notify_all();
    s_worker.join();
    std::puts("ended");
    std::fflush(stdout);
}

} // namespace

int main()
{
    // Registered before anything starts OpenSSL, so it runs after a clean-up OpenSSL registers.
    std::atexit(endWorker);
    (void)korvane::makeUuidV4();
    s_worker = std::thread([] {
        s_heldThreadEnd.held = true;
        (void)korvane::makeUuidV4();
    });
    return 0;
}
