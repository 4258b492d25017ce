#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace korvane {

class ViewerAdministrationService;

// A way from the settings into the administration: a button shown only once the backend has
// confirmed the signed-in account as an administrator, hidden again at once on every account
// change until the new check answers; a failed check counts as no. It takes a service without
// a parent as its own.
class AdminEntry : public QWidget
{
public:
    ~AdminEntry() override;

    bool isConfirmed() const { return m_confirmed; }
    QPushButton *button() const { return m_button; }

protected:
    // `service` may be none (no cloud): the entry then shows nothing. `gapAbove` lies between
    // the entry and what is above it.
    AdminEntry(
        ViewerAdministrationService *service, QPushButton *button, int gapAbove, QWidget *parent);

    ViewerAdministrationService *service() const { return m_service.data(); }
    QVBoxLayout *column() const { return m_column; }
    // Hides the entry and asks the backend again.
    void verify();
    virtual void open() = 0;

private:
    QPointer<ViewerAdministrationService> m_service;
    QPushButton *m_button = nullptr;
    QVBoxLayout *m_column = nullptr;
    bool m_confirmed = false;
    quint64 m_ticket = 0;
};

} // namespace korvane
