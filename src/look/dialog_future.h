#pragma once

#include <QDialog>
#include <QFuture>
#include <QPromise>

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

} // namespace korvane
