/*
 * Builds a modal dialog with one button per photo; a click stores that photo as the choice and
 * accepts the dialog. With an empty list the body has no rows.
 */
#include "workspace/placement/floor_plan_photo_chooser.h"

#include "look/viewer_style.h"
#include "workspace/editor/editor_glyphs.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

constexpr int kChooserDialogWidth = 620;

} // namespace

// The base dialog takes its options whole, so a lambda called on the spot fills them, including
// the empty body that the second constructor puts the rows into.
FloorPlanPhotoChooser::FloorPlanPhotoChooser(
    const QString &targetLabel, QList<ViewerCapture> photos, QWidget *parent)
    : FloorPlanPhotoChooser(
        [&] {
            Options options;
            options.title = u"Fotografije · "_s + targetLabel;
            options.icon = editorGlyphs::photo;
            options.maxWidth = kChooserDialogWidth;
            options.body = new QWidget;
            return options;
        }(),
        std::move(photos), parent)
{
}

FloorPlanPhotoChooser::FloorPlanPhotoChooser(
    Options options, QList<ViewerCapture> photos, QWidget *parent)
    : ViewerModalDialog(std::move(options), parent)
    , m_photos(std::move(photos))
{
    setObjectName(u"floor-plan-photo-chooser"_s);
    // Read through this->options(), since the parameter of the same name has already been moved
    // from.
    auto *rows = new QVBoxLayout(this->options().body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    for (const ViewerCapture &photo : m_photos) {
        auto *row = new QPushButton(photo.capture.displayPhotoName());
        row->setObjectName(u"viewer-measurement-photo-"_s + photo.capture.id);
        setViewerButtonKind(row, ViewerButtonKind::text);
        // Push buttons in a QDialog are auto-default, so Enter could otherwise pick a photo.
        row->setAutoDefault(false);
        row->setStyleSheet(u"text-align: left; padding: 10px 12px;"_s);
        connect(row, &QPushButton::clicked, this, [this, photo] {
            // Set before accept(), so whoever reacts to the acceptance already finds the choice.
            m_chosen = photo;
            accept();
        });
        rows->addWidget(row);
    }
}

} // namespace korvane
