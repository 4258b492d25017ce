#pragma once

#include "look/viewer_modal_dialog.h"
#include "shell/viewer_update.h"
#include "shell/viewer_update_prompt_host.h"

#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace korvane {

class ViewerLoadingIndicator;

// Offers a found update: its message, what will happen, and "Posodobi zdaj", which downloads and
// verifies the installer, hands it over and ends the app. An optional update may be put off
// ("Pozneje", the close button, Escape, a press beside it) while nothing is being installed; a
// forced one (minimum build above the installed one) stays until the app ends. Any failure shows
// one fixed text and lets the user try again.
class ViewerUpdateDialog : public ViewerModalDialog
{
public:
    static QString failureText();

    ViewerUpdateDialog(ViewerUpdate update, ViewerUpdateActions actions, QWidget *parent = nullptr);
    ~ViewerUpdateDialog() override;

    const ViewerUpdate &update() const { return m_update; }
    bool isForced() const { return m_update.isMandatory(); }
    bool isInstalling() const { return m_installing; }
    const std::optional<ViewerUpdateDownloadProgress> &progress() const { return m_progress; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    // "Prenašam posodobitev · 42 %".
    static QString progressText(const std::optional<ViewerUpdateDownloadProgress> &progress);

    // "Posodobi zdaj": does nothing while an installation runs.
    void install();
    void reject() override;

private:
    struct Parts;
    ViewerUpdateDialog(ViewerUpdate update, ViewerUpdateActions actions,
        std::unique_ptr<Parts> parts, QWidget *parent);
    static std::unique_ptr<Parts> buildParts(const ViewerUpdate &update);
    static Options optionsFor(const ViewerUpdate &update, const Parts &parts);
    void render();
    void failed();
    void handOver(const QString &installerPath);

    ViewerUpdate m_update;
    ViewerUpdateActions m_actions;
    std::unique_ptr<Parts> m_parts;
    std::optional<ViewerUpdateDownloadProgress> m_progress;
    bool m_installing = false;
    std::optional<QString> m_errorText;
};

} // namespace korvane
