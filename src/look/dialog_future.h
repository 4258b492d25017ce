#pragma once

#include "look/viewer_modal_dialog.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

// Opens `dialog` window-modal and ends the future with `read` of the dialog when it was
// accepted, with nothing otherwise; the dialog goes once it has closed.
template <typename T, typename Dialog, typename Read>
QFuture<std::optional<T>> openDialogForResult(Dialog *dialog, Read read)
{
    auto promise = std::make_shared<QPromise<std::optional<T>>>();
    promise->start();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise, read](int result) {
        promise->addResult(result == QDialog::Accepted ? read(*dialog) : std::optional<T>());
        promise->finish();
    });
    dialog->open();
    return promise->future();
}

// Opens `dialog` window-modal and ends the future with `read` of the dialog once it has closed,
// however it closed; a dialog taken down with its window ends it with nothing. The dialog goes
// once it has closed.
template <typename T, typename Dialog, typename Read>
QFuture<std::optional<T>> openDialogForOutcome(Dialog *dialog, Read read)
{
    auto promise = std::make_shared<QPromise<std::optional<T>>>();
    promise->start();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise, read] {
        promise->addResult(read(*dialog));
        promise->finish();
    });
    QObject::connect(dialog, &QObject::destroyed, [promise] {
        if (!promise->future().isFinished()) {
            promise->addResult(std::nullopt);
            promise->finish();
        }
    });
    dialog->open();
    return promise->future();
}

// A modal dialog around a form that hands over one value when confirmed. The form is given
// `confirm()`, which keeps the value and accepts the dialog; `open` shows the dialog, whose
// cancel button rejects it and which goes once closed, and `onResult` then hears the value kept,
// or nothing.
template <typename Value>
class ViewerFormDialogResult
{
public:
    std::function<void(const Value &)> confirm() const
    {
        return [value = m_value, dialog = m_dialog](const Value &confirmed) {
            *value = confirmed;
            if (*dialog) {
                (*dialog)->accept();
            }
        };
    }

    template <typename OnResult>
    ViewerModalDialog *open(ViewerModalDialog::Options options, QWidget *parent,
        const QString &objectName, QAbstractButton *cancel, OnResult onResult) const
    {
        auto *dialog = new ViewerModalDialog(std::move(options), parent);
        *m_dialog = dialog;
        dialog->setObjectName(objectName);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
        QObject::connect(dialog, &QDialog::finished, dialog, [value = m_value, onResult](int) {
            if (onResult) {
                onResult(*value);
            }
        });
        dialog->open();
        return dialog;
    }

private:
    std::shared_ptr<std::optional<Value>> m_value = std::make_shared<std::optional<Value>>();
    std::shared_ptr<QPointer<ViewerModalDialog>> m_dialog =
        std::make_shared<QPointer<ViewerModalDialog>>();
};

} // namespace korvane
