#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace korvane::layers {

// Who holds each file of src/, as the configure step writes it (korvane-layers.txt): the
// libraries lowest first, then the programs, each with the folder that defines it and followed
// by its files, all relative to src/:
//
//   library korvane_base in base
//     base/failure.h
//   program korvane_viewer in app
//     app/main.cpp
struct LayerMap
{
    std::vector<std::string> libraries; // lowest first
    std::vector<std::string> programs;
    std::map<std::string, std::string> ownerOf; // file -> the library or program listing it
    std::map<std::string, std::string> ownerOfFolder; // folder -> the library or program in it
};

// Reads the map; a file two targets list, a folder two targets share and lines of no known
// form go to `problems`.
LayerMap readLayerMap(std::istream &in, std::vector<std::string> &problems);

// The library or program a file of src/ belongs to by its folder alone: the one defined in the
// deepest folder that holds the file; nullptr when none does.
const std::string *folderOwner(const LayerMap &map, const std::string &file);

// One line per file a target lists that does not lie in that target's folder (or lies in a
// deeper folder of another target): each library's files lie in its folder and nowhere else.
std::vector<std::string> checkFolders(const LayerMap &map);

// Reads every quoted include of every C and C++ file under `sourceRoot` and returns one line
// per fault, naming the file and line and both libraries: an include of a library listed
// later, libraries that depend on each other, an include of a program's file, and a file
// that belongs to no library or program. An include is looked for beside its file first, then
// under `sourceRoot`; one found in neither (a system or generated header) is not checked.
std::vector<std::string> checkIncludes(
    const LayerMap &map, const std::filesystem::path &sourceRoot);

// One line per library folder under `sourceRoot` whose README.md does not name the library in
// its first lines (after its title), where a newcomer looks for which library a folder is.
std::vector<std::string> checkFolderReadmes(
    const LayerMap &map, const std::filesystem::path &sourceRoot);

// The libraries the document lists (its lines "- `src/<folder>` (`korvane_<name>`)…", in
// order) against the map's order and folders; one line per difference.
std::vector<std::string> checkDocumentedOrder(
    const LayerMap &map, std::istream &document, const std::string &documentName);

} // namespace korvane::layers
