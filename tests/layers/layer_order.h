#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace korvane::layers {

// Who holds each file of src/, as the configure step writes it (korvane-layers.txt): the
// libraries lowest first, then the programs, each followed by its files relative to src/:
//
//   library korvane_base
//     base/failure.h
//   program korvane_viewer
//     app/main.cpp
struct LayerMap
{
    std::vector<std::string> libraries; // lowest first
    std::vector<std::string> programs;
    std::map<std::string, std::string> ownerOf; // file -> its library or program
};

// Reads the map; a file two targets list and lines of no known form go to `problems`.
LayerMap readLayerMap(std::istream &in, std::vector<std::string> &problems);

// Reads every quoted include of every C and C++ file under `sourceRoot` and returns one line
// per fault, naming the file and line and both libraries: an include of a library listed
// later, libraries that depend on each other, an include of a program's file, and a file
// that belongs to no library or program. An include is looked for beside its file first, then
// under `sourceRoot`; one found in neither (a system or generated header) is not checked.
std::vector<std::string> checkIncludes(
    const LayerMap &map, const std::filesystem::path &sourceRoot);

// The libraries the document lists (its lines "- `korvane_<name>`…", in order) against the
// map's order; one line per difference.
std::vector<std::string> checkDocumentedOrder(
    const LayerMap &map, std::istream &document, const std::string &documentName);

} // namespace korvane::layers
