#pragma once

#include <QWidget>

class QBoxLayout;
class QPushButton;

namespace korvane {

// The local section's card while no file was opened yet: an inbox sign, "Na tem računalniku še
// ni odprtih lokalnih ali prejetih projektov." and the given button, beside the text from 480
// pixels of width, else under it.
class LocalEmptyCard : public QWidget
{
public:
    static constexpr int kSideBySideWidth = 480;

    LocalEmptyCard(QPushButton *button, QWidget *parent = nullptr);

    bool isSideBySide() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *m_box = nullptr;
};

} // namespace korvane
