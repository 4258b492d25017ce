// A program whose background work left a per-thread cache behind, freed when its thread ends,
// as OpenSSL's state or Qt's own are. The program's pool must end its threads while the
// application object still stands: a thread ending later frees its cache in the application's
// teardown or among the exit handlers. Prints "ended" when every thread ended in time.
#include "base/async.h"
#include "base/background_work.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>

namespace {

std::atomic_int s_endedInTime = 0;
std::atomic_int s_endedLate = 0;

struct ThreadCache
{
    bool used = false;
    ~ThreadCache()
    {
        if (used) {
            (QCoreApplication::instance() ? s_endedInTime : s_endedLate) += 1;
        }
    }
};
thread_local ThreadCache t_cache;

} // namespace

int main(int argc, char **argv)
{
    {
        QCoreApplication application(argc, argv);
        korvane::BackgroundWork background;
        // Not waited for here (a wait could run a task on this thread): the pool's end does.
        for (int i = 0; i < 16; ++i) {
            (void)korvane::runInBackground([] { t_cache.used = true; });
        }
    }
    if (s_endedLate.load() > 0 || s_endedInTime.load() == 0) {
        std::fprintf(
            stderr, "%d pool threads ended after the application object\n", s_endedLate.load());
        return 3;
    }
    std::puts("ended");
    return 0;
}
