/*
 * A cloud gateway without an account for tests of shutdown, which can count how often its
 * resources were released and make that release throw.
 */
#pragma once

#include "cloud/viewer_cloud_gateway.h"

#include <stdexcept>

namespace korvane::testing {

// A cloud service that counts its releases and can fail them.
class FakeCloudService : public ViewerCloudGateway
{
public:
    explicit FakeCloudService(bool failRelease = false)
        : m_failRelease(failRelease)
    {
    }

    std::optional<ViewerCloudAccount> account() const override { return std::nullopt; }
    int releases() const { return m_releases; }

protected:
    // Counts before throwing, so a failed release is counted too.
    void releaseResources() override
    {
        ++m_releases;
        if (m_failRelease) {
            throw std::runtime_error("transport already closed");
        }
    }

private:
    bool m_failRelease;
    int m_releases = 0;
};

} // namespace korvane::testing
