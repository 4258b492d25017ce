#pragma once

#include "look/viewer_modal_dialog.h"
#include "shell/dialogs/winter_preview_action.h"
#include "shell/page/page_services.h"
#include "shell/settings/viewer_settings.h"

#include <QPointer>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace korvane {

class SettingsSection;

// What the program adds to the settings dialog; each empty one shows nothing.
struct ViewerSettingsDialogExtras
{
    // The administration console entry, given the cloud service and the winter preview action
    // (none without preview controls); it shows nothing to users who are not administrators.
    std::function<QWidget *(ViewerCloudGateway *, WinterPreviewAction *)> adminConsoleEntry;
    // The app-invitation entry, given the cloud service.
    std::function<QWidget *(ViewerCloudGateway *)> appInvitationEntry;
    // The preview controls of the seasonal host around `place` (the dialog's parent), or none.
    std::function<std::optional<ViewerWinterPreview>(const QWidget *place)> winterPreview;
};

// The settings of the app on this computer, in six collapsible sections. It edits a private
// copy and gives it back only on "Shrani"; "Prekliči", the close button and Escape give nothing.
// It follows the cloud sign-in while open, so the publishing switch and the notification entry
// change with it at once.
class ViewerSettingsDialog : public ViewerModalDialog
{
public:
    ViewerSettingsDialog(const ViewerSettingsDialogRequest &request,
        const ViewerSettingsDialogExtras &extras = {}, QWidget *parent = nullptr);
    ~ViewerSettingsDialog() override;

    // The edited copy.
    const ViewerSettings &settings() const { return m_settings; }
    // The copy after "Shrani", else none.
    const std::optional<ViewerSettings> &chosen() const { return m_chosen; }
    void setCloudService(ViewerCloudGateway *cloud);
    QList<SettingsSection *> sections() const;
    SettingsSection *section(const QString &id) const;
    bool isSignedIn() const;

    void reset();
    void save();

protected:
    void done(int result) override;

private:
    struct Parts;
    ViewerSettingsDialog(const ViewerSettingsDialogRequest &request,
        const ViewerSettingsDialogExtras &extras, std::unique_ptr<Parts> parts, QWidget *parent);
    static std::unique_ptr<Parts> buildParts(const ViewerSettingsDialogRequest &request,
        const ViewerSettingsDialogExtras &extras, const QWidget *parent);
    static Options optionsFor(const Parts &parts);
    void connectControls();
    void change(const ViewerSettingsChanges &changes);
    void render();

    ViewerSettings m_settings;
    std::optional<ViewerSettings> m_chosen;
    QPointer<ViewerCloudGateway> m_cloud;
    QMetaObject::Connection m_signInListener;
    std::unique_ptr<Parts> m_parts;
};

} // namespace korvane
