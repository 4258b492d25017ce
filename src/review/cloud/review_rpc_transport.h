#pragma once

#include "base/json.h"

#include <QFuture>
#include <QString>

namespace korvane {

// The narrow door through which the review services reach the backend: one review procedure
// by name with its parameters, answering the decoded result. Fails with ReviewException.
class ReviewRpcTransport
{
public:
    virtual ~ReviewRpcTransport();

    virtual QFuture<Json> reviewRpc(const QString &name, const Json &parameters) = 0;
};

} // namespace korvane
