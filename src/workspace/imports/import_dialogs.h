#pragma once

#include "look/viewer_modal_dialog.h"
#include "workspace/imports/cloud_import_dialogs.h"

#include <QList>
#include <QString>

#include <optional>

class QLineEdit;

namespace korvane {

// The widest the import dialogs grow, in logical pixels.
constexpr qreal importDialogMaxWidth = 620;

// One choice of an ImportChoiceDialog: a leading icon (owned by the row), a title and, when
// given, a line below it.
struct ImportChoiceRow
{
    QString key; // the row's objectName
    QString title;
    QString subtitle;
    QWidget *leading = nullptr;
};

// A dialog of choices: pressing a row closes it with that row. Dismissing gives none.
class ImportChoiceDialog : public ViewerModalDialog
{
public:
    ImportChoiceDialog(const QString &title, char16_t icon, const QList<ImportChoiceRow> &rows,
        QWidget *parent = nullptr);

    // The row pressed; none while open and after a dismissal.
    std::optional<int> chosenRow() const { return m_chosen; }

private:
    std::optional<int> m_chosen;
};

// "Nova etaža": the name of a new floor level, at most 60 characters.
class FloorLevelNameDialog : public ViewerModalDialog
{
public:
    static constexpr int maximumNameLength = 60;

    explicit FloorLevelNameDialog(QWidget *parent = nullptr);
    QString name() const;
    QLineEdit *field() const { return m_name; }

private:
    QLineEdit *m_name = nullptr;
};

// "Izberi stran PDF-ja": "Uvozi" closes only with a whole number from 1 to the page count.
class PdfPageDialog : public ViewerModalDialog
{
public:
    PdfPageDialog(int currentPage, int pageCount, QWidget *parent = nullptr);
    // The page in the field, when it is one of the document's.
    std::optional<int> page() const;
    QLineEdit *field() const { return m_page; }
    // What "Uvozi" does: accepts with a valid page, else stays open.
    void confirm();

private:
    QLineEdit *m_page = nullptr;
    int m_pageCount = 0;
};

// The dialogs "Dodaj fotografijo v prostor", "Prostor za tloris" and "Izberi etažo tlorisa".
ImportChoiceDialog *createPhotoSpaceDialog(
    const QList<PhotoSpaceChoice> &spaces, const QString &defaultSpaceId, QWidget *parent);
ImportChoiceDialog *createFloorPlanSpaceDialog(const QList<KorvaneSpace> &spaces, QWidget *parent);
// The levels' rows, then "Dodaj novo etažo" as the last.
ImportChoiceDialog *createFloorLevelDialog(const QList<KorvaneFloorLevel> &levels, QWidget *parent);

// The program's dialogs, shown window-modal over the page.
class ViewerCloudImportDialogs : public CloudImportDialogs
{
public:
    void choosePhotoSpace(QWidget *parent, const QList<PhotoSpaceChoice> &spaces,
        const QString &defaultSpaceId, Chosen<QString> chosen) override;
    void chooseFloorPlanSpace(
        QWidget *parent, const QList<KorvaneSpace> &spaces, Chosen<QString> chosen) override;
    void chooseFloorLevel(QWidget *parent, const QList<KorvaneFloorLevel> &levels,
        Chosen<FloorLevelAnswer> chosen) override;
    void promptFloorLevelName(QWidget *parent, Chosen<QString> chosen) override;
    void choosePdfPage(
        QWidget *parent, int currentPage, int pageCount, Chosen<int> chosen) override;
};

} // namespace korvane
