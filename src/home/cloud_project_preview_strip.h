#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace korvane {

class ViewerLoadingIndicator;

// What the picture area of a cloud project card shows.
struct CloudPreviewStripInputs
{
    QString projectId;
    QByteArray imageBytes; // the cover's, else the preview's; empty: the placeholder
    std::optional<int> photoCount; // the preview's count, shown whenever a preview exists
    bool previewLoading = false;
    bool opening = false;
    bool acting = false;

    bool operator==(const CloudPreviewStripInputs &) const = default;
};

// The picture area of a cloud project card: the picture filling the area, cropped to cover
// it, or a neutral placeholder (a progress mark over "Pripravljam predogled…" while the
// preview is prepared, else a photo-library sign); a dark veil with a white progress mark
// while the project is opened ("Odpiram projekt") or acted on ("Izvajam dejanje"); and the
// preview's photo count in a dark badge in the bottom right corner. Each picture is decoded
// once for each size of the area, off the UI thread.
class CloudProjectPreviewStrip : public QWidget
{
public:
    explicit CloudProjectPreviewStrip(QWidget *parent = nullptr);

    const CloudPreviewStripInputs &inputs() const { return m_inputs; }
    void setInputs(const CloudPreviewStripInputs &inputs);

    bool hasPicture() const { return !m_picture.isNull(); }
    // How many pictures have been decoded for this area so far.
    int decodeCount() const { return m_decodes; }
    QWidget *veil() const { return m_veil; }
    QLabel *countBadge() const { return m_count; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply(const CloudPreviewStripInputs &inputs);
    void decodeIfNeeded();
    void placeOverlays();

    CloudPreviewStripInputs m_inputs;
    QImage m_picture;
    QByteArray m_pictureBytes; // what m_picture was decoded from
    QSize m_pictureSize; // and for which size of the area
    quint64 m_decodeTicket = 0;
    int m_decodes = 0;
    QWidget *m_placeholder = nullptr; // the progress mark and text while loading
    QWidget *m_veil = nullptr;
    ViewerLoadingIndicator *m_veilIndicator = nullptr;
    QWidget *m_countWrapper = nullptr;
    QLabel *m_count = nullptr;
};

} // namespace korvane
