#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace korvane {

// The account-change events of a review gateway: each event means that the account it acts
// for may have changed.
class ReviewAccountEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void accountIdChanged(const std::optional<QString> &accountId);
};

} // namespace korvane
