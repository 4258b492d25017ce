/*
 * Adds an administrator's account, a started cloud service and the administration client over it
 * to the client machine. signInAs switches the session the administration calls run under, while
 * signInStatus asks the server's token endpoint directly and leaves that session alone.
 */
#pragma once

#include "../cloud/cloud_await.h"
#include "../cloud/cloud_client_machine.h"
#include "admin/viewer_cloud_administration.h"

namespace korvane::testing {

inline const QString kAdminEmail = QStringLiteral("skrbnik@example.com");

// The machine of ana (kEmail, no administrator) and an administrator's account beside it.
struct AdminMachine : ClientMachine
{
    // Members initialise in this order: administration dereferences service, so it must stay
    // declared below it.
    QString adminId = server.createUser(kAdminEmail, kPassword, { .admin = true });
    std::unique_ptr<ViewerCloudService> service = start();
    ViewerCloudAdministration administration{ *service };

    void signInAs(const QString &email)
    {
        if (service->account()) {
            await(service->signOut());
        }
        await(service->signIn(email, kPassword));
    }

    int signInStatus(const QString &email, QByteArray *code = nullptr) const
    {
        const TestHttpReply reply = server.send("POST",
            QStringLiteral("/auth/v1/token?grant_type=password"),
            QByteArray::fromStdString(
                TestJson{ { "email", email.toStdString() }, { "password", "geslo-123" } }.dump()));
        // A reply without an error_code gives an empty code.
        if (code) {
            *code = QByteArray::fromStdString(reply.json().value("error_code", std::string()));
        }
        return reply.status;
    }
};

} // namespace korvane::testing
