/*
 * Sets two functions in the page services, so that the page can open the settings and About
 * dialogs without creating them itself.
 */
#include "shell/dialogs/viewer_dialogs.h"

#include "shell/dialogs/viewer_about_dialog.h"
#include "shell/page/page_services.h"

namespace korvane {

void useViewerDialogs(PageServices &services, ViewerSettingsDialogExtras extras)
{
    services.showSettings = [extras](QWidget *parent, const ViewerSettingsDialogRequest &request,
                                std::function<void(const std::optional<ViewerSettings> &)> done) {
        auto *dialog = new ViewerSettingsDialog(request, extras, parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // `WA_DeleteOnClose` deletes through the event loop, so the dialog still exists when
        // `finished` arrives and `chosen()` can be read. `done` is called after a cancel too, then
        // with an empty value.
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done] {
            if (done) {
                done(dialog->chosen());
            }
        });
        dialog->open();
    };
    services.showAbout = [](QWidget *parent, ViewerUpdateController *controller) {
        auto *dialog = new ViewerAboutDialog(controller, ViewerAboutBuild::current(), {}, parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    };
}

} // namespace korvane
