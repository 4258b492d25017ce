#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace korvane::testing {

// A child the test program starts: it runs as the given user when the test runs as root, and
// the kernel kills it when the test program dies (the signal is set after the change of user,
// which would clear it), so a crashed test leaves nothing running.
struct ChildCommand
{
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::string> environment; // "NAME=value", added to the test's own
    std::string runAsUser; // empty: the test's own user
    std::string logFile; // stdout and stderr; empty: /dev/null
    // stderr alone, when the log is read back as the child's answer: sanitizer reports and
    // library warnings then stay out of it. Empty: the log file.
    std::string errorFile;
};

pid_t startChild(const ChildCommand &doorSettings);
// Waits for the child's end; its exit status, or -1 for a signal.
int waitChild(pid_t pid);
// SIGTERM (or the given signal), then waits.
void stopChild(pid_t pid, int signal);

// A child run to its end without arguments: its exit status (-1 for a signal), what it printed
// and, apart, what it wrote to stderr; its files go to `folder`.
struct ChildEnd
{
    int status = -1;
    std::string output;
    std::string errors;
};
ChildEnd runChildToEnd(const std::string &program, const std::string &folder);
// The uid and gid of a user, for handing folders over; false when unknown.
bool lookUpUser(const std::string &name, uid_t &uid, gid_t &gid);

} // namespace korvane::testing
