#pragma once

#include "shell/update/update_test_origin.h"
#include "shell/update/viewer_update_service.h"
#include "support/tls_test_server.h"

#include <QTemporaryDir>

#include <memory>

namespace korvane::testing {

// The throw-away authority, made once per test program.
inline const ThrowAwayTls &updateTestTls()
{
    static const ThrowAwayTls tls = ThrowAwayTls::create();
    return tls;
}

// Service options against a local TLS server as the update host, a fixed clock and a private
// update folder.
inline ViewerUpdateServiceOptions updateTestOptions(
    const TlsTestServer &server, const QString &folder)
{
    ViewerUpdateServiceOptions options = ViewerUpdateServiceOptions::system();
    options.origin = testUpdateOrigin(QStringLiteral("localhost:%1").arg(server.port()));
    options.tls = updateTestTls().clientConfiguration();
    options.now = [] { return Instant::fromMilliseconds(1'767'225'600'000); };
    options.updateFolder = [folder] { return folder; };
    return options;
}

} // namespace korvane::testing
