#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <optional>

class QLabel;

namespace korvane {

class ViewerLoadingIndicator;

// What the picture area of a shared project's card shows.
struct ViewerSharedPictureInputs
{
    QString identity;
    QByteArray imageBytes; // the cached picture; empty: the placeholder
    std::optional<int> captureCount; // shown with a picture only
    std::optional<QString> badge; // "Novo dodeljeno" or "Nova različica"
    bool opening = false;

    bool operator==(const ViewerSharedPictureInputs &) const = default;
};

// The picture area of a shared project's card: the JPEG covering the rounded area, decoded off
// the UI thread at a width of 720 pixels (a picture that does not decode leaves the
// placeholder, a large photo-library sign), the unread badge at the top left, the capture count
// on a dark chip at the bottom right, and a dark veil with a white loading mark ("Nalaganje")
// while the project opens.
class ViewerSharedProjectPicture : public QWidget
{
public:
    static constexpr int kDecodeWidth = 720;

    explicit ViewerSharedProjectPicture(QWidget *parent = nullptr);

    void setInputs(const ViewerSharedPictureInputs &inputs);
    const ViewerSharedPictureInputs &inputs() const { return m_inputs; }

    bool hasPicture() const { return !m_picture.isNull(); }
    const QImage &picture() const { return m_picture; }
    QWidget *image() const { return m_image; }
    QWidget *placeholder() const { return m_placeholder; }
    QLabel *badge() const { return m_badge; }
    QLabel *countChip() const { return m_count; }
    QWidget *veil() const { return m_veil; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void decode();
    void showParts();
    void placeParts();

    ViewerSharedPictureInputs m_inputs;
    QImage m_picture;
    QByteArray m_decoded; // the bytes m_picture (or a failed decode) came from
    quint64 m_decodeTicket = 0;
    QWidget *m_image = nullptr;
    QWidget *m_placeholder = nullptr;
    QLabel *m_badge = nullptr;
    QLabel *m_count = nullptr;
    QWidget *m_veil = nullptr;
};

} // namespace korvane
