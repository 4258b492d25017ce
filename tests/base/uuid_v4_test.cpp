/*
 * Checks how makeUuidV4 lays its source bytes out as text. Sources that write known bytes give
 * exact strings to compare. The default source cannot be predicted, so its UUIDs are held to a
 * pattern and to being distinct.
 */
#include "base/uuid_v4.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <cstring>

namespace korvane::uuid_v4_test {

using namespace Qt::StringLiterals;

SecureRandomSource repeating(unsigned char value)
{
    return [value](unsigned char *bytes, int size) { std::memset(bytes, value, size); };
}

TEST(UuidV4, VersionAndVariantBitsOverTheSourceBytes)
{
    struct Case
    {
        unsigned char fill;
        QString uuid;
    };
    // Only the high half of byte 6 and the top two bits of byte 8 are replaced: 0xff gives 4f and
    // bf, while 0xa5 gives 45 and keeps a5.
    const QList<Case> cases = {
        { 0x00, u"00000000-0000-4000-8000-000000000000"_s },
        { 0xff, u"ffffffff-ffff-4fff-bfff-ffffffffffff"_s },
        { 0xa5, u"a5a5a5a5-a5a5-45a5-a5a5-a5a5a5a5a5a5"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fill);
        EXPECT_EQ(makeUuidV4(repeating(c.fill)), c.uuid);
    }
    // Bytes that all differ also show their order, which a repeated byte cannot.
    const SecureRandomSource counting = [](unsigned char *bytes, int size) {
        for (int i = 0; i < size; ++i) {
            bytes[i] = static_cast<unsigned char>(i);
        }
    };
    EXPECT_EQ(makeUuidV4(counting), u"00010203-0405-4607-8809-0a0b0c0d0e0f"_s);
}

TEST(UuidV4, TheDefaultSourceGivesDistinctLowerCaseUuids)
{
    const QRegularExpression form(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
    QSet<QString> seen;
    for (int i = 0; i < 64; ++i) {
        const QString uuid = makeUuidV4();
        EXPECT_TRUE(form.match(uuid).hasMatch()) << uuid.toStdString();
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 64);
    const SecureRandomSource failing = [](unsigned char *, int) {
        throw std::runtime_error("no entropy");
    };
    EXPECT_THROW(makeUuidV4(failing), std::runtime_error);
}

} // namespace korvane::uuid_v4_test
