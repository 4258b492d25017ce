#pragma once

namespace korvane {

// Starts OpenSSL for the process without its clean-up at exit; everything here that calls
// OpenSSL starts it first, and the library also does so before `main`, ahead of any other user.
// That clean-up frees the library's shared state among the exit handlers, while a worker thread
// may still be ending: the thread pool lets its threads go as the application object goes, and
// a thread gives back its own OpenSSL state (its random generator, its handlers) only after it
// was joined. The two then free the same handlers (a double free at exit). Without the
// clean-up, the process's end returns that memory.
void startOpenSsl();

} // namespace korvane
