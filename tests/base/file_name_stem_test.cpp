/*
 * Runs one table of awkward names through safeFileNameStem twice, once with its default
 * replacement and once with an underscore, then checks the length limit.
 */
#include "base/file_name_stem.h"
#include "base/service_failures.h"

#include <gtest/gtest.h>

using namespace korvane;

// Exports replace with blanks, saves of cloud projects into a folder with underscores; every
// other part of the rule is the same for both.
TEST(FileNameStemTest, OneRuleWhateverTheReplacement)
{
    const struct
    {
        QString text;
        // Expected with the default replacement: blanks that meet are merged and those at the ends
        // go, so a trailing "?" leaves no trace here but stays as "_" in the other column.
        QString blanks;
        QString underscores;
    } cases[] = {
        { QStringLiteral("COM\u00B9"), QStringLiteral("_COM\u00B9"), QStringLiteral("_COM\u00B9") },
        { QStringLiteral("lpt\u00B3.stari"), QStringLiteral("_lpt\u00B3.stari"),
            QStringLiteral("_lpt\u00B3.stari") },
        { QStringLiteral("CONIN$"), QStringLiteral("_CONIN$"), QStringLiteral("_CONIN$") },
        { QStringLiteral("conout$ .txt"), QStringLiteral("_conout$ .txt"),
            QStringLiteral("_conout$ .txt") },
        { QStringLiteral("aux"), QStringLiteral("_aux"), QStringLiteral("_aux") },
        { QStringLiteral("COM0"), QStringLiteral("COM0"), QStringLiteral("COM0") },
        { QStringLiteral("Hiša\u202Egpj.exe"), QStringLiteral("Hiša gpj.exe"),
            QStringLiteral("Hiša_gpj.exe") },
        { QStringLiteral("\u2066A\u2069 \u0085B\u009B"), QStringLiteral("A B"),
            QStringLiteral("_A_ _B_") },
        { QStringLiteral(" Hiša: Novak/Kranj? "), QStringLiteral("Hiša Novak Kranj"),
            QStringLiteral("Hiša_ Novak_Kranj_") },
        { QStringLiteral("..skrita  mapa. ."), QStringLiteral("skrita mapa"),
            QStringLiteral("skrita mapa") },
        { QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), QStringLiteral("ab"),
            QStringLiteral("ab") },
    };
    for (const auto &row : cases) {
        // A failed EXPECT does not stop the loop, so the trace tells which row failed.
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(safeFileNameStem(row.text, 100), row.blanks);
        // The underscore stands only for replaced characters: reserved device names get a leading
        // "_" in both columns, and a lone surrogate is dropped in both, not replaced.
        EXPECT_EQ(safeFileNameStem(row.text, 100, u'_'), row.underscores);
    }
    // 99 + 2 = 101 characters are cut to 100, which ends in the dot; 99 remain.
    EXPECT_EQ(safeFileNameStem(QString(99, u'x') + QStringLiteral(".y"), 100), QString(99, u'x'))
        << "a dot the cut leaves at the end goes";
    // A limit of 0 is refused with an exception, not answered with an empty name.
    EXPECT_THROW(safeFileNameStem(QStringLiteral("a"), 0), ArgumentFailure);
}
