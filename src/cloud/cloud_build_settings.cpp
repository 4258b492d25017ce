/*
 * Fills the settings from string macros, so each value is fixed when the code is compiled; the
 * initializers are positional and must keep the order of the struct's members.
 */
#include "cloud/cloud_build_settings.h"

#include "cloud_build_settings_values.h"

namespace korvane {

CloudBuildSettings CloudBuildSettings::current()
{
    return CloudBuildSettings{ QStringLiteral(KORVANE_CLOUD_URL_VALUE),
        QStringLiteral(KORVANE_CLOUD_HOST_SUFFIX_VALUE), QStringLiteral(KORVANE_CLOUD_KEY_VALUE),
        QStringLiteral(KORVANE_CLOUD_PUBLISHABLE_KEY_PREFIX_VALUE),
        QStringLiteral(KORVANE_CLOUD_SECRET_KEY_PREFIX_VALUE),
        QStringLiteral(KORVANE_CLOUD_CA_FILE_VALUE),
        QStringLiteral(KORVANE_CLOUD_INVITATION_SENDER_VALUE) };
}

} // namespace korvane
