/*
 * Guards the two lists behind the error texts: known messages, which are replaced by a
 * translation, and vetted messages, which are shown as they are. The loops check each entry
 * against the mapper, and a few spelled-out texts catch a change that altered a table and its
 * lookup alike.
 */
#include "base/failure.h"
#include "shell/error_message.h"
#include "shell/error_message_tables_p.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// A failure type that no rule of the mapper names.
class CheckFailure : public Failure
{
public:
    using Failure::Failure;
};

} // namespace

TEST(ErrorMessageTablesTest, ListsHoldTheirFixedNumberOfDistinctEntries)
{
    QSet<QString> known;
    for (const KnownErrorMessage &entry : knownErrorMessages()) {
        known.insert(QString::fromUtf16(entry.message));
        EXPECT_FALSE(QString::fromUtf16(entry.text).isEmpty());
    }
    // The list size and the set size are both needed: a duplicate that replaced another entry
    // would keep the list at 19 but shrink the set to 18.
    EXPECT_EQ(knownErrorMessages().size(), 19u);
    EXPECT_EQ(known.size(), 19);

    QSet<QString> vetted;
    for (const char16_t *entry : vettedErrorMessages()) {
        vetted.insert(QString::fromUtf16(entry));
    }
    EXPECT_EQ(vettedErrorMessages().size(), 134u);
    EXPECT_EQ(vetted.size(), 134);
}

TEST(ErrorMessageTablesTest, KnownMessagesAreTranslatedByExactMatchOnly)
{
    for (const KnownErrorMessage &entry : knownErrorMessages()) {
        const QString message = QString::fromUtf16(entry.message);
        SCOPED_TRACE(message.toStdString());
        EXPECT_EQ(viewerErrorMessage(FormatException(message)), QString::fromUtf16(entry.text));
        // A changed letter case or one trailing space must already break the match.
        EXPECT_EQ(knownErrorMessageText(message.toLower()), std::nullopt);
        EXPECT_EQ(knownErrorMessageText(message + QStringLiteral(" ")), std::nullopt);
    }
}

TEST(ErrorMessageTablesTest, VettedMessagesPassThroughUnchanged)
{
    for (const char16_t *entry : vettedErrorMessages()) {
        const QString message = QString::fromUtf16(entry);
        SCOPED_TRACE(message.toStdString());
        EXPECT_EQ(viewerErrorMessage(FormatException(message)), message);
        // Dropping the last character, usually the full stop, must make the lookup fail, so a
        // prefix of an entry is not enough.
        EXPECT_FALSE(isVettedErrorMessage(message.chopped(1)));
    }
}

TEST(ErrorMessageTablesTest, ListedTextsAreKeptCharacterForCharacter)
{
    EXPECT_EQ(knownErrorMessageText(QStringLiteral("Viewer settings are too large.")),
        QStringLiteral("Shranjenih nastavitev ni mogoče prebrati. Ponastavi nastavitve."));
    EXPECT_TRUE(
        isVettedErrorMessage(QStringLiteral("Projektna slika ni veljaven 720 × 405 JPEG.")));
    EXPECT_TRUE(isVettedErrorMessage(
        QStringLiteral("Ciljne kote že sledijo tej smeri. Izberi drug rob ali drugo koto.")));
    // Not in either list: a type the mapper does not know gets the general text even with a
    // vetted message.
    EXPECT_EQ(viewerErrorMessage(CheckFailure(QStringLiteral("Manifest je prevelik."))),
        QStringLiteral("Dejanja ni bilo mogoče dokončati. Poskusi znova; če se težava "
                       "ponovi, ponovno odpri aplikacijo."));
}
