#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace korvane {

class ViewerAdministrationService;

// The button that opens the administrators' console: shown, with the element under it, only
// once the backend has confirmed the signed-in account as an administrator; hidden again at
// once on every account change and after the console closes, until the new check answers.
class ViewerAdminConsoleEntry : public QWidget
{
public:
    // `service` may be none (no cloud); one without a parent becomes the entry's. `trailing`
    // (none: nothing) is shown under the button.
    ViewerAdminConsoleEntry(ViewerAdministrationService *service, QWidget *trailing = nullptr,
        QWidget *parent = nullptr);
    ~ViewerAdminConsoleEntry() override;

    bool isAdmin() const { return m_isAdmin; }
    QPushButton *button() const { return m_button; }

private:
    void verify();
    void open();

    QPointer<ViewerAdministrationService> m_service;
    QPushButton *m_button = nullptr;
    bool m_isAdmin = false;
    quint64 m_generation = 0;
};

} // namespace korvane
