#pragma once

#include <QByteArray>
#include <QString>

namespace korvane::testing {

// A throw-away certificate authority and a server certificate for localhost, 127.0.0.1 and ::1
// signed by it, made fresh with OpenSSL (EC P-256, valid for a day). Nothing is ever committed.
struct TestCertificates
{
    QByteArray caPem;
    QByteArray serverChainPem; // server certificate, then the CA
    QByteArray serverKeyPem;
};

TestCertificates makeTestCertificates();

} // namespace korvane::testing
