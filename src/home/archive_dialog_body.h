#pragma once

#include <QStackedWidget>

namespace korvane {

// The body of an archive dialog that belongs to the account signed in when it opened: its
// content, until the account changes; then only "Cloud račun se je spremenil.", and nothing in
// it can be chosen any more.
class ArchiveDialogBody : public QStackedWidget
{
public:
    explicit ArchiveDialogBody(QWidget *content, QWidget *parent = nullptr);

    void showAccountChanged();
    bool isAccountChanged() const { return currentIndex() == 1; }
};

} // namespace korvane
