#pragma once

#include "look/viewer_modal_dialog.h"
#include "shell/viewer_update.h"

#include <QColor>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace korvane {

class TarnelIcon;
class ViewerLoadingIndicator;
class ViewerMessageBar;
class ViewerUpdateController;
struct ThemeData;

// The build the About dialog describes; `current()` gives this build's settings.
struct ViewerAboutBuild
{
    QString displayName; // "Korvane Viewer DEV"
    QString version; // version + "+" + build
    QString channel;
    QString sourceCommit; // 40 hexadecimal digits
    bool releaseIdentity = true;

    static ViewerAboutBuild current();
};

// What the dialog reaches outside itself: the clipboard and the system's version text.
struct ViewerAboutEnvironment
{
    std::function<void(const QString &)> copyText; // the system clipboard when empty
    std::function<QString()> operatingSystem; // the platform's version text when empty
};

// Shows which build runs and what the updater knows, starts update checks and copies a
// plain-text diagnostics block for support. It keeps no state of its own: it follows the
// update controller and redraws on each of its changes. A check that finds an update closes it,
// and the update prompt offers what was found.
class ViewerAboutDialog : public ViewerModalDialog
{
public:
    ViewerAboutDialog(ViewerUpdateController *controller,
        ViewerAboutBuild build = ViewerAboutBuild::current(),
        ViewerAboutEnvironment environment = {}, QWidget *parent = nullptr);
    ~ViewerAboutDialog() override;

    void checkNow();
    void copyDiagnostics();
    // The diagnostics block: ten lines without a final line end.
    QString diagnostics() const;

    static QString statusTitle(const ViewerUpdateCheckResult &result);
    static QString statusDetail(const ViewerUpdateCheckResult &result, const QString &channel,
        const QString &installedVersion);
    static QColor statusColor(ViewerUpdateCheckStatus status, const ThemeData &theme);
    static char16_t statusGlyph(ViewerUpdateCheckStatus status);
    // "05.03.2026 09:07" in local time, or "Še ni preverjeno".
    static QString formatCheckTime(const std::optional<Instant> &time);
    static QString shortCommit(const QString &commit);

    ViewerMessageBar *messageBar() const { return m_messageBar; }

private:
    struct Parts;
    ViewerAboutDialog(ViewerUpdateController *controller, ViewerAboutBuild build,
        ViewerAboutEnvironment environment, std::unique_ptr<Parts> parts, QWidget *parent);
    static std::unique_ptr<Parts> buildParts(const ViewerAboutBuild &build);
    static Options optionsFor(const ViewerAboutBuild &build, const Parts &parts);
    ViewerUpdateCheckResult result() const;
    void render();

    QPointer<ViewerUpdateController> m_controller;
    ViewerAboutBuild m_build;
    ViewerAboutEnvironment m_environment;
    std::unique_ptr<Parts> m_parts;
    ViewerMessageBar *m_messageBar = nullptr;
};

} // namespace korvane
