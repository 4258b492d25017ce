/*
 * Starts child processes with fork and execve, optionally as another user, and collects how they
 * end. startChild() returns a pid that the caller has to pass to waitChild() or stopChild() once,
 * since that is what reaps the child. runChildToEnd() joins the steps and reads the output back
 * from files.
 */
#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace korvane::testing {

// uid and gid are left untouched when the user is unknown.
bool lookUpUser(const std::string &name, uid_t &uid, gid_t &gid)
{
    const passwd *entry = getpwnam(name.c_str());
    if (!entry) {
        return false;
    }
    uid = entry->pw_uid;
    gid = entry->pw_gid;
    return true;
}

pid_t startChild(const ChildCommand &doorSettings)
{
    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::vector<std::string> argumentText{ doorSettings.program };
    argumentText.insert(
        argumentText.end(), doorSettings.arguments.begin(), doorSettings.arguments.end());
    // The pointers lead into argumentText, which must not change from here on; execve needs the
    // closing null.
    std::vector<char *> argv;
    for (std::string &argument : argumentText) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // The given entries come before the inherited ones, so a lookup that takes the first match
    // finds them first.
    std::vector<std::string> environmentText(doorSettings.environment);
    for (char **entry = environ; *entry; ++entry) {
        environmentText.emplace_back(*entry);
    }
    std::vector<char *> envp;
    for (std::string &entry : environmentText) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    uid_t uid = 0;
    gid_t gid = 0;
    // Only root can change user; for others runAsUser is ignored and the child runs as the caller.
    const bool switchUser = !doorSettings.runAsUser.empty() && geteuid() == 0;
    if (switchUser && !lookUpUser(doorSettings.runAsUser, uid, gid)) {
        throw std::runtime_error("unknown user " + doorSettings.runAsUser);
    }
    const std::string logFile = doorSettings.logFile.empty() ? "/dev/null" : doorSettings.logFile;
    const std::string errorFile = doorSettings.errorFile.empty() ? logFile : doorSettings.errorFile;
    // Taken before fork so the child can tell whether its parent is still the same.
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        // The user goes last: once root is given up, groups and gid can no longer be changed.
        if (switchUser && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) {
            _exit(126);
        }
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) { // the parent died before the signal was set
            _exit(125);
        }
        // Opened after the change of user, so that user needs write access to the folder.
        const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            close(log);
        }
        if (errorFile != logFile) {
            const int errors = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (errors >= 0) {
                dup2(errors, STDERR_FILENO);
                close(errors);
            }
        }
        const int input = open("/dev/null", O_RDONLY);
        if (input >= 0) {
            dup2(input, STDIN_FILENO);
            close(input);
        }
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and buffers inherited from
        // the test.
        _exit(127);
    }
    return pid;
}

// A wait interrupted by a signal is repeated. -1 also stands for a failed wait, for instance on a
// pid already reaped.
int waitChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stopChild(pid_t pid, int signal)
{
    // kill() takes 0 and negative numbers as process groups, so a pid that was never set must not
    // reach it.
    if (pid > 0) {
        kill(pid, signal);
        waitChild(pid);
    }
}

ChildEnd runChildToEnd(const std::string &program, const std::string &folder)
{
    ChildCommand command;
    command.program = program;
    command.logFile = folder + "/child.log";
    command.errorFile = folder + "/child.errors";
    ChildEnd end;
    end.status = waitChild(startChild(command));
    const auto readAll = [](const std::string &file) {
        std::ostringstream text;
        text << std::ifstream(file).rdbuf();
        return text.str();
    };
    end.output = readAll(command.logFile);
    end.errors = readAll(command.errorFile);
    return end;
}

} // namespace korvane::testing
