#include "base/open_ssl_start.h"

#include <openssl/crypto.h>

namespace korvane {

void startOpenSsl()
{
    // Only the first start decides about the clean-up at exit; OpenSSL runs it once.
    static const bool s_started = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
    (void)s_started;
}

namespace {

// Before `main`, so that no library (Qt's TLS, libzip's temporary names) starts it first with
// the clean-up.
const bool s_startedBeforeMain = (startOpenSsl(), true);

} // namespace

} // namespace korvane
