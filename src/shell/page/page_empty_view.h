#pragma once

#include <QWidget>

class QPushButton;

namespace korvane {

// What the page shows while no tab is open: a card in the middle with the hint to open or drop
// a file and the button that opens the file chooser.
class PageEmptyView : public QWidget
{
public:
    explicit PageEmptyView(QWidget *parent = nullptr);

    // "Odpri datoteko"; the page connects it to its file chooser and disables it while busy.
    QPushButton *openButton() const { return m_openButton; }

private:
    QPushButton *m_openButton = nullptr;
};

} // namespace korvane
