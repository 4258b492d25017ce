#pragma once

#include "model/viewer_project_package.h"
#include "shell/settings/viewer_settings_enums.h"
#include "workspace/export/viewer_project_export_types.h"

#include <QAbstractButton>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvane {

class ViewerModalDialog;

// What the user chose in the project export dialog: the kind of export and the photos.
struct ProjectExportSelection
{
    ViewerProjectExportMode mode = ViewerProjectExportMode::annotatedPngs;
    QSet<QString> captureIds;

    bool operator==(const ProjectExportSelection &) const = default;
};

// One kind of export to choose: its icon at 18 px before the label, filled when selected.
class ProjectExportModeChip : public QAbstractButton
{
public:
    ProjectExportModeChip(char16_t icon, const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_icon;
};

// The dialog's body: the five kinds of export, the photos with their check boxes, "Izberi
// vse" and "Počisti". It starts with every candidate chosen and the kind the quick export
// format suggests; nothing of it is remembered for the next export.
class ProjectExportSelectionPanel : public QWidget
{
public:
    ProjectExportSelectionPanel(QList<ViewerCapture> captures,
        ViewerImageExportFormat imageExportFormat, std::optional<QString> currentCaptureId,
        QWidget *parent = nullptr);

    ViewerProjectExportMode mode() const { return m_mode; }
    void setMode(ViewerProjectExportMode mode);
    const QSet<QString> &selectedCaptureIds() const { return m_selected; }
    void setCaptureSelected(const QString &captureId, bool selected);
    void selectAll();
    void clearAll();
    ProjectExportSelection selection() const { return { m_mode, m_selected }; }

    // Called whenever the selection changes (the confirm button follows it).
    std::function<void()> onChanged;

private:
    QWidget *buildChips();
    QWidget *buildList();
    void refresh();

    QList<ViewerCapture> m_captures;
    std::optional<QString> m_currentCaptureId;
    ViewerProjectExportMode m_mode;
    QSet<QString> m_selected;
    QList<std::pair<ViewerProjectExportMode, ProjectExportModeChip *>> m_chips;
    QList<QCheckBox *> m_boxes;
    QLabel *m_count = nullptr;
};

// The project export dialog ("project-export-dialog"): `done` gets the selection on "Izberi
// mapo in izvozi", none when cancelled or closed. The dialog deletes itself when closed.
ViewerModalDialog *createProjectExportDialog(const QList<ViewerCapture> &captures,
    ViewerImageExportFormat imageExportFormat, const std::optional<QString> &currentCaptureId,
    const std::optional<QString> &folderName, QWidget *parent,
    std::function<void(std::optional<ProjectExportSelection>)> done);

// "Projektno poročilo je pripravljeno", "Poročila map so pripravljena" or "Izvoz je zaključen".
QString projectExportResultTitle(ViewerProjectExportMode mode);

// The result dialog ("project-export-result-dialog"): the number of files and the folder's
// path as selectable text; `closed` runs when it closes. It deletes itself when closed.
ViewerModalDialog *createProjectExportResultDialog(
    const ViewerProjectExportResult &result, QWidget *parent, std::function<void()> closed);

} // namespace korvane
