#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace korvane::testing {

// Runs with the process's local zone set to `zone`, then puts the old one back.
class LocalZone
{
public:
    explicit LocalZone(const char *zone)
        : m_old(qgetenv("TZ"))
        , m_hadOld(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (m_hadOld) {
            qputenv("TZ", m_old);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

private:
    QByteArray m_old;
    bool m_hadOld;
};

} // namespace korvane::testing
