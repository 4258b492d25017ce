// The check of the library order: reads the layer map the configure step wrote, every include
// under src/ and the architecture document's list of the libraries, prints each fault (a file
// outside its library's folder, an include against the order, a library the document misses)
// and fails when there is one.
//   layer_order_check <korvane-layers.txt> <src folder> <docs/architecture.md>
#include "layer_order.h"

#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char **argv)
{
    using namespace korvane::layers;
    if (argc != 4) {
        std::cerr
            << "usage: layer_order_check <layer map> <source folder> <architecture document>\n";
        return 2;
    }
    std::ifstream mapFile(argv[1]);
    std::ifstream document(argv[3]);
    if (!mapFile || !document) {
        std::cerr << "cannot read " << (mapFile ? argv[3] : argv[1]) << "\n";
        return 2;
    }
    const std::filesystem::path documentPath(argv[3]);
    const std::string documentName =
        (documentPath.parent_path().filename() / documentPath.filename()).generic_string();
    std::vector<std::string> problems;
    const LayerMap map = readLayerMap(mapFile, problems);
    for (auto found : { checkFolders(map), checkFolderReadmes(map, argv[2]),
             checkIncludes(map, argv[2]), checkDocumentedOrder(map, document, documentName) }) {
        problems.insert(problems.end(), found.begin(), found.end());
    }
    for (const auto &problem : problems) {
        std::cout << problem << "\n";
    }
    if (!problems.empty()) {
        std::cout << problems.size()
                  << " faults in the order of the libraries (src/CMakeLists.txt)\n";
        return 1;
    }
    std::cout << map.libraries.size() << " libraries and " << map.programs.size()
              << " programs in order\n";
    return 0;
}
