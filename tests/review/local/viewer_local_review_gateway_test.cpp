/*
 * Takes a local review from an open package to its file and back. The guest's id and the package
 * give a binding, whose scope and contexts are registered before a comment is added through the
 * first gateway. A second gateway and a bare file store then read the same folder, and closing the
 * package makes a further load fail.
 */
#include "review/local/viewer_file_local_review_store.h"
#include "review/local/viewer_local_review_gateway.h"
#include "review/review_test_helpers.h"
#include "support/event_waits.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

std::shared_ptr<const ViewerProjectPackage> samplePackage()
{
    auto package = std::make_shared<ViewerProjectPackage>();
    package->project.id = u"sample-project"_s;
    package->sha256 = QString(64, u'E');
    package->captures = { reviewTestCapture(u"capture-1"_s, QString(64, u'1')),
        reviewTestCapture(u"capture-2"_s, QString(64, u'2')) };
    return package;
}

template <typename T>
T settled(QFuture<T> future)
{
    // A timeout is recorded as a failure but does not stop the test; result() then goes on
    // waiting.
    EXPECT_TRUE(waitFor(future));
    return future.result();
}

// The program's gateway on a private data folder: a comment added on the open sample is read
// back by a new gateway on the same folder, at the same generation.
TEST(ViewerLocalReviewGateway, ACommentOutlivesItsGateway)
{
    QTemporaryDir data;
    const QString folder = data.path() + u"/Ostrel/KorvaneViewerDev/local-review"_s;
    std::shared_ptr<const ViewerProjectPackage> open = samplePackage();
    // Captures the pointer by reference, so the reset at the end of the test reaches the gateways
    // that hold this function.
    const auto packages = [&open] { return open; };
    std::unique_ptr<ViewerLocalReviewGateway> gateway =
        ViewerLocalReviewGateway::create(folder, packages);
    const QString guest = *gateway->currentAccountId();
    const std::optional<LocalReviewBinding> binding =
        ViewerLocalReviewGateway::bindingFor(*open, guest);
    ASSERT_TRUE(binding);
    // The package's hash is given in upper case, so the binding has to lower it for the revision
    // key.
    EXPECT_EQ(binding->scope().revisionKey(), QString(64, u'e'));
    settled(gateway->registerReviewContext(binding->scope(), binding->contexts()));
    settled(gateway->addComment(binding->scope(), u"Manjka mera okna."_s,
        *binding->contextFor(u"capture-2"_s), u"c0000000-0000-4000-8000-00000000000a"_s,
        u"korvane-review-missing"_s));
    gateway->dispose();

    std::unique_ptr<ViewerLocalReviewGateway> again =
        ViewerLocalReviewGateway::create(folder, packages);
    EXPECT_EQ(again->currentAccountId(), guest);
    const ReviewSnapshot review = settled(again->loadReview(binding->scope(), u"capture-2"_s));
    ASSERT_EQ(review.comments().size(), 1);
    EXPECT_EQ(review.comments().first().body(), u"Manjka mera okna."_s);
    const std::optional<LocalReviewDocument> stored =
        settled(ViewerFileLocalReviewStore(folder).read(guest, u"sample-project"_s));
    // Registering the contexts and adding the comment are one write each; loading through the
    // second gateway adds none.
    EXPECT_EQ(stored->generation(), 2);

    open.reset(); // the package closed: nothing to review
    EXPECT_EQ(reviewFailureOf([&] { settled(again->loadReview(binding->scope(), std::nullopt)); }),
        ReviewFailure::conflict);
}

} // namespace
} // namespace korvane
