#include "model/measurement_document.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(MeasurementDocumentTest, NewDocumentHasDefaults)
{
    const auto document = MeasurementDocument::createEmpty(QStringLiteral("capture-1"), Instant::fromMilliseconds(0));
    ASSERT_EQ(document.layers.size(), 1u);
    EXPECT_EQ(document.layers.front(), defaultSketchLayer());
    EXPECT_NO_THROW(document.validate());
}
