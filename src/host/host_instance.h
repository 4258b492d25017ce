#pragma once

#include "host/core/sibling_hand_off.h"

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace korvane {

class ChannelMessenger;
class HostWindow;
struct ViewerStartupEnvironment;

// Where the instance lives and how a later launch looks for it.
struct HostInstanceOptions
{
    QString programPath; // the running program file; names the installation
    QString folder; // owner-only; holds the instance's lock file and its server
    int searchAttempts = 60;
    int searchIntervalMs = 50;
    int sendTimeoutMs = 5000;

    // This program, and a folder of this user's own in the runtime folder.
    static HostInstanceOptions system();
};

// The program's start as the host sees it: which window receives the sibling requests of later
// launches. Only sibling launches are single-instance: the first window of an installation to
// take the instance lock is the primary and serves hand-offs; an ordinary start always opens a
// window of its own; a sibling launch while a primary runs hands its request over and ends.
class HostInstance
{
public:
    explicit HostInstance(
        const QStringList &arguments, HostInstanceOptions options = HostInstanceOptions::system());
    ~HostInstance();

    bool isPrimary() const { return m_primary; }
    // A sibling launch that another window must take: call `handOff` and end with its code.
    bool isHandOff() const { return m_launch && !m_primary; }
    // Finds the primary window and hands the request over: 0 when it took it, 1 when no primary
    // was found or it refused. `tries` gets the number of searches made.
    int handOff(int *tries = nullptr);

    QString instanceName() const { return m_instanceName; }
    QString serverPath() const;

    // The window around `content`, serving hand-offs when this is the primary, hidden for a
    // background sibling request. The caller shows it.
    HostWindow *openWindow(QWidget *content, ChannelMessenger &messenger);
    // `environment` with the app's window placed in a host window of this instance.
    ViewerStartupEnvironment hosted(ViewerStartupEnvironment environment);

private:
    HostInstanceOptions m_options;
    std::optional<SiblingLaunchArguments> m_launch;
    QString m_instanceName;
    std::unique_ptr<QLockFile> m_lock;
    bool m_primary = false;
};

// Makes `folder` when missing and checks that it is a folder of this user's that no one else
// may enter (not a link); false when it cannot be made so.
bool ensurePrivateFolder(const QString &folder);

} // namespace korvane
