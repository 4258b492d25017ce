#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace korvane {

class PhotoArrow;

// What the photo navigation shows: the shown photo's place in the navigation list (from 1), the
// list's length, the photo's display name and the two actions (absent: that arrow is disabled).
struct ViewerPhotoNavigationState
{
    int position = 0;
    int count = 0;
    QString name;
    std::function<void()> onPrevious;
    std::function<void()> onNext;
};

// The previous and next arrows over the sides of the photo view and the position label at its
// bottom. Laid over the photo view and as large; only the arrows take the pointer. The label
// and the rest of the area let it through to the photo, so the navigation itself ignores the
// pointer and its arrows live beside it in the same parent, kept just above it and placed over
// its area.
class ViewerPhotoNavigation : public QWidget
{
public:
    static constexpr int edgeInset = 16; // between an arrow and its side of the photo
    static constexpr int labelBottom = 16;

    explicit ViewerPhotoNavigation(QWidget *parent = nullptr);
    ~ViewerPhotoNavigation() override;

    void setState(ViewerPhotoNavigationState state);
    const ViewerPhotoNavigationState &state() const { return m_state; }

    // "3 / 5 · Kuhinja"
    QString labelText() const;
    // Where the label's plate lies, in this widget's coordinates.
    QRect labelRect() const;
    // The label as drawn: whole wherever its plate has the room, else cut with "…".
    QString shownLabel() const;

    PhotoArrow *previousArrow() const { return m_previous; }
    PhotoArrow *nextArrow() const { return m_next; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect labelTextBox() const;
    void adoptArrows();
    void placeArrows();
    void showArrows(bool shown);

    ViewerPhotoNavigationState m_state;
    QPointer<PhotoArrow> m_previous;
    QPointer<PhotoArrow> m_next;
};

} // namespace korvane
