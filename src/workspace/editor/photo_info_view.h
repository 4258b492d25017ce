#pragma once

#include "workspace/editor/photo_info_model.h"

#include <QScrollArea>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;

namespace korvane {

// A label in the small label style and muted colour, the value beneath it as selectable
// 13 px text, monospace for identifiers and checksums.
class PhotoInfoRow : public QWidget
{
public:
    PhotoInfoRow(
        const QString &label, const QString &value, bool monospace, QWidget *parent = nullptr);
};

// What pressing an annotation does: focus its element, or open the capture a marker links to.
struct PhotoInfoActions
{
    std::function<void(const SketchSelection &)> focusAnnotation;
    std::function<void(const QString &captureId)> openPhotoLink;
};

// A collapsible tile on a relief surface: the icon above the bold title, the summary beneath,
// the rows as its content. It starts collapsed unless `expanded` holds its storage key, and
// writes its state there so it stays while the dialog lives.
class PhotoInfoSection : public QWidget
{
public:
    PhotoInfoSection(const PhotoInfoSectionData &data, std::shared_ptr<QSet<QString>> expanded,
        const PhotoInfoActions &actions, QWidget *parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);
    QAbstractButton *headerButton() const { return m_header; }

private:
    QString m_storageKey;
    std::shared_ptr<QSet<QString>> m_expanded;
    QAbstractButton *m_header = nullptr;
    QWidget *m_content = nullptr;
};

// The scrolling content of the photo information ("photo-info-panel"): the sections, or
// "Nobena fotografija ni izbrana" without a capture.
class PhotoInfoPanel : public QScrollArea
{
public:
    PhotoInfoPanel(const QList<PhotoInfoSectionData> &sections,
        std::shared_ptr<QSet<QString>> expanded, const PhotoInfoActions &actions,
        QWidget *parent = nullptr);

    QList<PhotoInfoSection *> sections() const { return m_sections; }

private:
    QList<PhotoInfoSection *> m_sections;
};

// Opens the modal "Informacije o fotografiji" dialog over `context`'s window with the content
// of the moment; it closes itself.
QWidget *showPhotoInformationDialog(
    QWidget *context, const QList<PhotoInfoSectionData> &sections, const PhotoInfoActions &actions);

} // namespace korvane
