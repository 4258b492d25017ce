#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korvane {

class ViewerModalDialog;

// A new cloud project as the owner prepared it: the trimmed name, client and address (the last
// two may be empty) and the room names in input order.
struct CloudProjectDraft
{
    QString name;
    QString clientName;
    QString address;
    QStringList spaceNames;

    bool operator==(const CloudProjectDraft &) const = default;
};

// The room names of the rooms field: split at every run of line breaks, trimmed, empty ones
// dropped.
QStringList cloudProjectSpaceNames(const QString &rooms);
// The message under the name field, or none when the name is fine.
std::optional<QString> validateCloudProjectName(const QString &name);
// The message under the rooms field, or none when the rooms are fine.
std::optional<QString> validateCloudProjectSpaces(const QString &rooms);

// The form of "Nov Korvane Cloud projekt": name, client, address and rooms, checked only when
// "Ustvari in odpri" is pressed; a valid form hands its draft to `onSubmitted`. Enter in a
// line moves to the next field.
class CreateCloudProjectForm : public QWidget
{
public:
    explicit CreateCloudProjectForm(
        std::function<void(const CloudProjectDraft &)> onSubmitted, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *clientField() const { return m_client; }
    QLineEdit *addressField() const { return m_address; }
    QPlainTextEdit *roomsField() const { return m_rooms; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *createButton() const { return m_create; }
    // The messages shown under the name and the rooms; empty when none.
    QString nameError() const;
    QString roomsError() const;

    void submit();

private:
    QLineEdit *m_name = nullptr;
    QLineEdit *m_client = nullptr;
    QLineEdit *m_address = nullptr;
    QPlainTextEdit *m_rooms = nullptr;
    QLabel *m_nameError = nullptr;
    QLabel *m_roomsError = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_create = nullptr;
    std::function<void(const CloudProjectDraft &)> m_onSubmitted;
};

// Shows the dialog over `parent`; `onResult` hears the draft, or none when it was cancelled or
// dismissed.
ViewerModalDialog *openCreateCloudProjectDialog(
    QWidget *parent, std::function<void(const std::optional<CloudProjectDraft> &)> onResult);

} // namespace korvane
