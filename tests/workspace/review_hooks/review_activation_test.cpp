/*
 * Checks how the local review store is opened and how a project owner's captures are registered
 * with a gateway. Both classes under test take functions for what lies outside them, and the tests
 * pass lambdas that record the calls. The opener notes each folder and can throw, and the timer
 * function stores its action so that the test can run it by hand, without waiting eight real
 * seconds.
 */
#include "workspace/review_hooks/owner_review_context.h"
#include "workspace/review_hooks/review_activation.h"

#include "shell/page/page_liveness.h"
#include "workspace/composition/workspace_review_controller.h"
#include "workspace/fake_workspace_page.h"
#include "workspace/review_hooks/review_fixture.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;

// Activations and refusals go into one list, so comparing that list checks both what the
// controller was told and that it was told nothing more.
class ActivationLog : public WorkspaceReviewController
{
public:
    QStringList log;
    void activate() override { log.append(u"activate"_s); }
    void invalidate(const QString &message) override { log.append(message); }
};

// With opens false the opener throws, and refuse becomes the refuseLocalStore option. The log and
// gateway fields are the expected outcome.
struct ActivationCase
{
    const char *name;
    std::optional<QString> dataDir;
    bool opens = true;
    bool refuse = false;
    QStringList log;
    bool gateway = false;
};

TEST(ReviewActivation, TheLocalStoreOpensOnceOrTheControllerSaysWhyNot)
{
    const QString unavailable = u"Lokalne shrambe pregleda ni bilo mogoče odpreti."_s;
    const QList<ActivationCase> cases = {
        { "the store opens", u"/data"_s, true, false, { u"activate"_s }, true },
        { "no local data folder", std::nullopt, true, false, { unavailable }, false },
        { "the store fails", u"/data"_s, false, false, { unavailable }, false },
        { "a test run refuses the user's store", u"/data"_s, true, true,
            { u"Lokalni pregled v preizkusu zahteva ločeno shrambo."_s }, false },
    };
    for (const ActivationCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the activation because the opener it is given writes here by reference.
        QStringList folders;
        const bool opens = c.opens;
        LocalReviewGatewayOpener opener =
            [&folders, opens](
                const QString &folder, ReviewPackageProvider) -> std::unique_ptr<ReviewGateway> {
            folders.append(folder);
            if (!opens) {
                // The exception must not leave activate(); the case expects it to become the same
                // message as a missing data folder.
                throw std::runtime_error("locked");
            }
            return std::make_unique<RecordingGateway>();
        };
        ReviewActivation activation(
            AppPaths(PathPolicy::portable(), c.dataDir), opener, { .refuseLocalStore = c.refuse });
        PageLiveness liveness;
        liveness.mount();
        ActivationLog controller;
        const auto package = reviewPackage({});
        activation.activate(true, false, liveness, controller, [package] { return package; });
        EXPECT_EQ(controller.log, c.log);
        EXPECT_EQ(activation.localGateway() != nullptr, c.gateway);
        if (c.gateway) {
            EXPECT_EQ(folders, QStringList{ u"/data/Ostrel/KorvaneViewerDev/local-review"_s });
            // The second call has the first flag off. It must neither open the store again nor add
            // to the controller's log, although the gateway from the first call exists.
            activation.activate(false, false, liveness, controller, [package] { return package; });
            EXPECT_EQ(folders.size(), 1); // made once
            EXPECT_EQ(controller.log.size(), 1); // neither panel open nor background
        }
    }
}

TEST(OwnerReviewContext, TheOwnerRegistersOncePerKeyAndLetsASilentGatewayGoAfterEightSeconds)
{
    RecordingGateway gateway;
    // The gateway now returns a future that stays unfinished, which is what leaves the registrar
    // waiting.
    gateway.answers = false;
    ViewerReviewBinding binding;
    binding.gateway = &gateway;
    binding.scope = ownerScope();
    binding.accountId = kOwner;
    binding.package = reviewPackage({ reviewCapture(u"a"_s), reviewCapture(u"b"_s) });
    binding.capture = binding.package->captures.first();
    // The registrar reads this variable by reference at each prepare, so the edits further down
    // change what it sees next.
    std::optional<ViewerReviewBinding> current = binding;
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
    OwnerReviewContextRegistrar registrar([&current] { return current; },
        [&timers](std::chrono::milliseconds delay, std::function<void()> action) {
            timers.emplace_back(delay, std::move(action));
        });

    // Two calls in a row for one key must lead to a single registration and a single timer.
    registrar.prepare(nullptr);
    registrar.prepare(nullptr);
    settle();
    // The gateway logs the owner and the number of contexts. The 2 shows that both captures of the
    // package were sent, not only the one on screen.
    EXPECT_EQ(gateway.registered, QStringList{ kOwner + u" 2"_s });
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].first, std::chrono::milliseconds(8000));
    EXPECT_TRUE(registrar.isWaiting());
    timers[0].second(); // eight seconds pass without an answer
    EXPECT_FALSE(registrar.isWaiting());
    registrar.prepare(nullptr);
    settle();
    EXPECT_EQ(gateway.registered.size(), 1); // the same key is not tried again

    current->accountGeneration = 2; // a new key registers again
    registrar.prepare(nullptr);
    settle();
    EXPECT_EQ(gateway.registered.size(), 2);

    // Generation 3 is a key not yet used, so a repeated key cannot be the reason that nothing
    // registers below.
    current->accountGeneration = 3;
    current->accountId = kMember; // only the owner registers
    registrar.prepare(nullptr);
    // With the owner back and the key still unused, only the gateway passed as the local one can
    // hold the registration back.
    current->accountId = kOwner;
    registrar.prepare(&gateway); // nor for the local review
    settle();
    EXPECT_EQ(gateway.registered.size(), 2);
}

} // namespace
} // namespace korvane
