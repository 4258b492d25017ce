/*
 * Turns one capture of a project package into the labelled lines of an information dialog, and
 * builds that dialog. The values are worked out without widgets in captureInformationFields, with
 * help from linkedCaptureIds and captureCreatedText; makeCaptureInformationDialog then only lays
 * out the list it gets. A new line therefore belongs in the field list, where its order is also
 * its order on screen.
 */
#include "shell/tree/capture_information.h"

#include "look/viewer_modal_dialog.h"
#include "shell/tree/project_tree_glyphs.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// Takes a size of whatever integer type the container has and widens it to 64 bits, written as
// plain digits without grouping.
template <typename Count>
QString countText(Count count)
{
    return QString::number(static_cast<qint64>(count));
}

QString elementsText(const MeasurementDocument &document)
{
    return countText(document.lines.size()) + u" črt · "_s + countText(document.areas.size())
        + u" površin · "_s + countText(document.textNotes.size()) + u" opomb · "_s
        + countText(document.markers.size()) + u" oznak"_s;
}

QString descriptionOf(const ViewerProjectPackage &package, const ViewerCapture &capture)
{
    if (capture.capture.kind == KorvaneCaptureKind::floorPlan) {
        return u"Tloris"_s;
    }
    // The kind is tested before the links, so a floor plan that some marker links to still reads
    // as a plan. The link set is gathered anew from the whole package at each call.
    if (linkedCaptureIds(package).contains(capture.capture.id)) {
        return u"Povezana fotografija · klikni oznako na tlorisu"_s;
    }
    return u"Fotografija"_s;
}

} // namespace

QSet<QString> linkedCaptureIds(const ViewerProjectPackage &package)
{
    QSet<QString> ids;
    for (const ViewerCapture &entry : package.captures) {
        for (const SketchMarker &marker : entry.capture.document.markers) {
            // A photo link may have no target yet, so the optional is checked before it is read.
            // Several markers pointing at one capture leave a single id in the set.
            if (marker.symbol == SketchMarkerSymbol::photoLink && marker.targetCaptureId) {
                ids.insert(*marker.targetCaptureId);
            }
        }
    }
    return ids;
}

QString captureCreatedText(const Instant &createdAt)
{
    // The instant counts microseconds and Qt wants milliseconds, so 1500999 becomes 1500; the lost
    // fraction lies far below the minutes shown.
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch(createdAt.microsecondsSinceEpoch / 1000).toLocalTime();
    const QLocale slovenian(QLocale::Slovenian, QLocale::Slovenia);
    return slovenian.toString(local.date(), u"d. MMM yyyy"_s) + u' '
        + slovenian.toString(local.time(), u"HH:mm"_s);
}

QList<CaptureInformationField> captureInformationFields(
    const ViewerProjectPackage &package, const ViewerCapture &capture, bool archived)
{
    const KorvaneCapture &record = capture.capture;
    QList<CaptureInformationField> fields{ { u"Opis"_s, descriptionOf(package, capture) },
        { u"Projekt"_s, package.project.name } };
    // The search ends at the folder with the capture's id even when that is the project root,
    // which adds no line.
    for (const KorvaneFolder &folder : package.folders) {
        if (record.folderId == folder.id) {
            if (!folder.isProjectRoot) {
                fields.append({ u"Mapa"_s, folder.name });
            }
            break;
        }
    }
    if (!record.roomName.trimmed().isEmpty()) {
        fields.append({ u"Prostor"_s, record.roomName });
    }
    for (const KorvaneFloorLevel &level : package.project.floorLevels) {
        if (record.floorLevelId == level.id) {
            fields.append({ u"Etaža"_s, level.name });
            break;
        }
    }
    fields.append({ u"Datoteka"_s, record.originalFileName });
    fields.append({ u"Velikost"_s,
        QString::number(record.imageWidth) + u" × "_s + QString::number(record.imageHeight)
            + u" px"_s });
    fields.append({ u"Sloji"_s, countText(record.document.layers.size()) });
    fields.append({ u"Elementi"_s, elementsText(record.document) });
    fields.append({ u"Ustvarjeno"_s, captureCreatedText(record.createdAt) });
    if (archived) {
        fields.append({ u"Stanje"_s, u"Arhivirana fotografija"_s });
    }
    return fields;
}

ViewerModalDialog *makeCaptureInformationDialog(const ViewerProjectPackage &package,
    const ViewerCapture &capture, bool archived, QWidget *parent)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // The wide gap of 14 between pairs against 2 inside a pair is what ties each label to its
    // value.
    column->setSpacing(14);
    for (const CaptureInformationField &field :
        captureInformationFields(package, capture, archived)) {
        auto *label = new QLabel(field.label);
        QFont small = label->font();
        small.setPixelSize(12);
        small.setWeight(QFont::Medium);
        label->setFont(small);
        label->setEnabled(false); // the secondary text colour of the palette
        auto *value = new QLabel(field.value);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        auto *pair = new QVBoxLayout;
        pair->setSpacing(2);
        pair->addWidget(label);
        pair->addWidget(value);
        column->addLayout(pair);
    }
    // The button goes into the dialog's actions, but it closes the dialog only through the
    // connection made below, once the dialog exists.
    auto *close = new QPushButton(u"Zapri"_s);
    ViewerModalDialog::Options options;
    options.title = capture.capture.displayPhotoName();
    options.icon = treeGlyphs::infoOutline;
    options.body = body;
    options.actions = { close };
    options.maxWidth = 520;
    auto *dialog = new ViewerModalDialog(options, parent);
    dialog->setObjectName(u"capture-information-dialog-"_s + capture.capture.id);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    return dialog;
}

} // namespace korvane
