/*
 * Tests the layer checks on small source trees written to a temporary folder and on layer maps
 * given as text. The fixture sets up a tree and map without faults; a test then overwrites files
 * or extends the map text before it calls check(), which parses the text afresh and runs the
 * folder and include checks. The README check is called directly, and the document check needs no
 * files, so its test builds a map by hand. Expected messages are compared word for word, so a
 * change of wording in the checks must be made here as well.
 */
#include "layer_order.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvane::layers {
namespace {

namespace fs = std::filesystem;

// A small source tree of two libraries, korvane_low below korvane_high, and a program, each
// defined in its own folder:
//   src/low/low.h, src/low/low.cpp          korvane_low
//   src/high/high.h, src/high/high.cpp      korvane_high (includes low/low.h)
//   src/high/high_p.h                       korvane_high
//   src/app/main.cpp                        korvane_viewer (includes both)
// Each test plants one change.
class LayerOrderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int count = 0;
        // The process id keeps test processes running at the same time apart, and the counter
        // separates the tests within one process.
        m_root = fs::temp_directory_path()
            / ("korvane-layers-" + std::to_string(getpid()) + "-" + std::to_string(++count));
        // Clears what an earlier process with the same id may have left, as a stray source file
        // would count as a fault.
        fs::remove_all(m_root);
        write("low/low.h", "#pragma once\n");
        // The angle-bracket include must pass unnoticed.
        write("low/low.cpp", "#include \"low/low.h\"\n\n#include <vector>\n");
        write("high/high.h", "#pragma once\n\n#include \"low/low.h\"\n");
        write("high/high_p.h", "#pragma once\n");
        // One include is found from the root and the other beside the file, so the faultless tree
        // already uses both ways of resolving.
        write("high/high.cpp", "#include \"high/high.h\"\n#include \"high_p.h\"\n");
        write("app/main.cpp", "#include \"high/high.h\"\n#include \"low/low.h\"\n");
        m_mapText =
            "library korvane_low in low\n  low/low.h\n  low/low.cpp\n"
            "library korvane_high in high\n  high/high.h\n  high/high_p.h\n  high/high.cpp\n"
            "program korvane_viewer in app\n  app/main.cpp\n";
    }

    void TearDown() override { fs::remove_all(m_root); }

    void write(const std::string &file, const std::string &text)
    {
        const fs::path path = m_root / "src" / file;
        fs::create_directories(path.parent_path());
        // Replaces a file that exists already. The temporary stream closes at the end of the
        // statement, so the text is on disk before a check reads it.
        std::ofstream(path) << text;
    }

    // Faults of the map text come first, then those of the folders, then those of the includes;
    // tests that look at problems[0] or problems[1] rely on this order.
    std::vector<std::string> check()
    {
        std::istringstream mapText(m_mapText);
        std::vector<std::string> problems;
        const LayerMap map = readLayerMap(mapText, problems);
        for (const auto &found : { checkFolders(map), checkIncludes(map, m_root / "src") }) {
            problems.insert(problems.end(), found.begin(), found.end());
        }
        return problems;
    }

    static std::string joined(const std::vector<std::string> &lines)
    {
        std::string text;
        for (const auto &line : lines) {
            text += line + "\n";
        }
        return text;
    }

    fs::path m_root;
    std::string m_mapText;
};

TEST_F(LayerOrderFixture, PassesATreeWhoseLibrariesIncludeOnlyLowerOnes)
{
    // The second check() runs only on failure, to show the faults.
    EXPECT_TRUE(check().empty()) << joined(check());
}

TEST_F(LayerOrderFixture, NamesFileLineAndBothLibrariesOfAnUpwardInclude)
{
    write("high/high.h", "#pragma once\n"); // so that the planted include makes no cycle
    // korvane_low has rank 0 and korvane_high rank 1, so the include on the second line points
    // upwards.
    write("low/low.cpp", "#include \"low/low.h\"\n#include \"high/high.h\"\n");

    const auto problems = check();

    ASSERT_EQ(problems.size(), 1u) << joined(problems);
    EXPECT_EQ(problems[0],
        "src/low/low.cpp:2: korvane_low includes high/high.h of korvane_high, which "
        "src/CMakeLists.txt lists after it");
}

TEST_F(LayerOrderFixture, ResolvesAnIncludeBesideItsFileBeforeTheRoot)
{
    // A library in a folder below another's: a name relative to the including file reaches it,
    // and the file belongs to the deeper folder's library.
    write("low/low.h", "#pragma once\n#include \"inner/inner.h\"\n");
    // The include in low/low.h resolves to low/inner/inner.h beside it; no inner/inner.h exists
    // under the root.
    write("low/inner/inner.h", "#pragma once\n");
    // Added after the program's lines, yet ranked 2: programs do not count in the order of the
    // libraries.
    m_mapText += "library korvane_higher in low/inner\n  low/inner/inner.h\n";

    const auto problems = check();

    ASSERT_EQ(problems.size(), 1u) << joined(problems);
    EXPECT_EQ(problems[0],
        "src/low/low.h:2: korvane_low includes inner/inner.h of korvane_higher, which "
        "src/CMakeLists.txt lists after it");
}

TEST_F(LayerOrderFixture, KeepsEachLibrarysFilesInItsOwnFolder)
{
    const struct
    {
        const char *planted; // a file written under src/
        const char *mapText; // lines added to the map
        // A line that must be among the reported ones; others may stand beside it.
        std::string problem;
    } rows[] = {
        { "low/extra.h", "library korvane_top in top\n  low/extra.h\n",
            "src/low/extra.h of korvane_top lies in the folder of korvane_low (src/low): move "
            "it into its library's folder (src/top)" },
        { "low/inner/extra.h",
            "library korvane_top in low/inner\n  low/inner/inner.h\n"
            "library korvane_more in more\n  low/inner/extra.h\n",
            "src/low/inner/extra.h of korvane_more lies in the folder of korvane_top "
            "(src/low/inner): move it into its library's folder (src/more)" },
        { "loose/extra.h", "library korvane_top in top\n  loose/extra.h\n",
            "src/loose/extra.h of korvane_top lies in no library's folder: move it into its "
            "library's folder (src/top)" },
        { "low/extra.h", "library korvane_top in low\n  low/extra.h\n",
            "korvane_low and korvane_top are both defined in src/low: give each library its "
            "own folder" },
    };
    // Each row extends the same starting map. Were the rows to pile up, low/extra.h and
    // korvane_top would appear in it more than once.
    const std::string base = m_mapText;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mapText);
        write(row.planted, "#pragma once\n");
        // Listed only by the second row's map, where it lies in korvane_top's folder. In the other
        // rows it is reported as belonging to no library.
        write("low/inner/inner.h", "#pragma once\n");
        m_mapText = base + row.mapText;
        const auto problems = check();
        // Searched for rather than compared as a whole, because of the unlisted inner.h and
        // because the shared folder in the last row also makes low/extra.h a misplaced file.
        EXPECT_NE(std::find(problems.begin(), problems.end(), row.problem), problems.end())
            << joined(problems);
        // Left in place, the file would be unlisted in a later row and add a fault of its own.
        fs::remove(m_root / "src" / row.planted);
    }
}

TEST_F(LayerOrderFixture, NamesTwoLibrariesThatIncludeEachOther)
{
    // high/high.h already includes low/low.h on its third line, so this include closes the circle.
    write("low/low.cpp", "#include \"low/low.h\"\n\n#include \"high/high_p.h\"\n");

    const auto problems = check();

    // The first fault is the upward include itself and the second the cycle, which is reported
    // after all files are read. The description starts at korvane_high because the group is sorted
    // by name.
    ASSERT_EQ(problems.size(), 2u) << joined(problems);
    EXPECT_EQ(problems[1],
        "korvane_high and korvane_low depend on each other: src/high/high.h:3 (korvane_high "
        "includes low/low.h of korvane_low); src/low/low.cpp:3 (korvane_low includes "
        "high/high_p.h of korvane_high).");
}

TEST_F(LayerOrderFixture, RefusesAFileOfNoLibraryAndAnIncludeOfAProgram)
{
    // Its folder belongs to korvane_high, but no target lists it, and the folder alone is not
    // enough.
    write("high/stray.h", "#pragma once\n");
    write("high/high.cpp", "#include \"app/main.cpp\"\n");

    const auto problems = check();

    // Faults follow the sorted file names, so high/high.cpp comes before high/stray.h.
    ASSERT_EQ(problems.size(), 2u) << joined(problems);
    EXPECT_EQ(problems[0],
        "src/high/high.cpp:1: korvane_high includes app/main.cpp of the program korvane_viewer; "
        "nothing includes a program's files");
    EXPECT_EQ(problems[1],
        "src/high/stray.h belongs to no library or program: list it in its library's sources");
}

TEST_F(LayerOrderFixture, RefusesAFileTwoLibrariesList)
{
    // The folder top need not exist on disk, as the clash shows in the map text alone.
    m_mapText += "library korvane_top in top\n  low/low.h\n";

    const auto problems = check();

    ASSERT_FALSE(problems.empty());
    // korvane_low is named first because it listed the file first and keeps it.
    EXPECT_EQ(problems[0],
        "low/low.h is listed by both korvane_low and korvane_top: a file belongs to one library");
}

TEST_F(LayerOrderFixture, WantsEachLibraryFolderReadmeToNameItsLibrary)
{
    write("low/README.md", "# src/low\n\nThe folder of the library `korvane_low`.\n");
    // Names the folder but not the library. The program's folder has no README.md at all and must
    // still not be reported.
    write("high/README.md", "# src/high\n\nThe high things.\n");
    std::istringstream mapText(m_mapText);
    std::vector<std::string> problems;
    const LayerMap map = readLayerMap(mapText, problems);

    EXPECT_EQ(checkFolderReadmes(map, m_root / "src"),
        std::vector<std::string>{ "src/high/README.md does not name korvane_high in its first "
                                  "lines: say which library the folder is and its layer" });
}

TEST(DocumentedLayerOrder, MustListTheLibrariesInTheirOrderAndFolders)
{
    // `ownerOf` and `programs` stay empty, since checkDocumentedOrder does not read them.
    LayerMap map;
    map.libraries = { "korvane_base", "korvane_model", "korvane_shell" };
    map.ownerOfFolder = { { "base", "korvane_base" }, { "model", "korvane_model" },
        { "shell", "korvane_shell" } };
    // The rows are, in turn: a matching document with other text around its list, two libraries
    // swapped, one missing, one unknown, and one placed in the wrong folder.
    const struct
    {
        const char *document;
        std::vector<std::string> problems;
    } rows[] = {
        { "Intro.\n- `src/base` (`korvane_base`): conventions.\n- `src/model` (`korvane_model`): "
          "records.\n  more words\n- `src/shell` (`korvane_shell`): the shell.\n",
            {} },
        { "- `src/base` (`korvane_base`)\n- `src/shell` (`korvane_shell`)\n"
          "- `src/model` (`korvane_model`)\n",
            { "doc.md lists korvane_shell where src/CMakeLists.txt has korvane_model: keep the "
              "two in one order" } },
        { "- `src/base` (`korvane_base`)\n- `src/model` (`korvane_model`)\n",
            { "doc.md does not describe korvane_shell" } },
        { "- `src/base` (`korvane_base`)\n- `src/model` (`korvane_model`)\n"
          "- `src/shell` (`korvane_shell`)\n- `src/gone` (`korvane_gone`)\n",
            { "doc.md describes korvane_gone, which src/CMakeLists.txt does not list or this "
              "build does not make" } },
        { "- `src/base` (`korvane_base`)\n- `src/model/old` (`korvane_model`)\n"
          "- `src/shell` (`korvane_shell`)\n",
            { "doc.md places korvane_model in src/model/old, which is defined in src/model" } },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.document);
        std::istringstream document(row.document);
        // The whole result is compared, so a row also proves that nothing else is reported: a
        // missing library brings no complaint about the order, and a swap gives one line, not two.
        EXPECT_EQ(checkDocumentedOrder(map, document, "doc.md"), row.problems);
    }
}

} // namespace
} // namespace korvane::layers
