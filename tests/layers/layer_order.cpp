/*
 * Checks a source tree against the layering a LayerMap describes and hands back the faults as
 * lines of text, so that one run can report many. readLayerMap comes first, since the checks work
 * from the map it fills. checkFolders needs the map alone, checkDocumentedOrder also a stream, and
 * the other two read files under the source root. In checkIncludes a SourceTree turns an include
 * into a file, an owner and a rank; includes between libraries also become edges, from which
 * mutualGroups and describeCycle make the cycle reports once the whole tree is read.
 */
#include "layer_order.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <istream>
#include <optional>
#include <regex>
#include <set>

namespace korvane::layers {
namespace {

namespace fs = std::filesystem;

// Compared exactly, case included. A file with another ending is not scanned for includes, though
// an include may still resolve to it.
const std::set<std::string> sourceExtensions = { ".h", ".hpp", ".c", ".cc", ".cpp", ".cxx" };

// One include that crosses from one library to another.
struct CrossingInclude
{
    std::string location; // "src/<file>:<line>"
    std::string included; // as written
};

// The source tree as read: each file's owner, rank and where it is shown.
class SourceTree
{
public:
    SourceTree(const LayerMap &map, const fs::path &root)
        : m_map(map)
        , m_root(root.lexically_normal())
    {
        // A library's rank is its index in the map: with korvane_low listed before korvane_high,
        // they get 0 and 1. Programs are left out, which is how rankOf tells them from libraries.
        for (std::size_t i = 0; i < map.libraries.size(); ++i) {
            m_rank[map.libraries[i]] = static_cast<int>(i);
        }
        // A root given as "work/src/" keeps its last separator when normalised and so has an empty
        // filename. Its parent path is "work/src", which yields the "src" that reports begin with.
        fs::path shown = m_root;
        if (!shown.has_filename()) {
            shown = shown.parent_path();
        }
        m_shownRoot = shown.filename().string();
    }

    std::string shown(const std::string &file) const { return m_shownRoot + "/" + file; }

    // The file's path relative to the root, or nothing when it lies outside or is missing.
    std::optional<std::string> fileInTree(const fs::path &path) const
    {
        // With an error code a missing path is an ordinary "no" instead of an exception; resolve
        // relies on this to go on to its second place.
        std::error_code error;
        if (!fs::is_regular_file(path, error)) {
            return std::nullopt;
        }
        // Normalising first folds "low/../high/high.h" into "high/high.h", the form used as a key
        // in the map. A path that climbs out of the root then begins with "..", and one that
        // cannot be expressed relative to it is empty.
        const fs::path relative = path.lexically_normal().lexically_relative(m_root);
        if (relative.empty() || *relative.begin() == "..") {
            return std::nullopt;
        }
        return relative.generic_string();
    }

    // Where the compiler finds a quoted include: beside the including file, then from the root.
    std::optional<std::string> resolve(const std::string &includer, const std::string &included)
    {
        // From low/low.cpp, "low/low.h" is first tried as low/low/low.h, which misses, and then as
        // low/low.h under the root. From high/high.cpp, "high_p.h" is found at the first try.
        const fs::path beside = (m_root / includer).parent_path() / included;
        if (auto found = fileInTree(beside)) {
            return found;
        }
        return fileInTree(m_root / included);
    }

    // Whether a library or program lists the file among its sources.
    bool listed(const std::string &file) const { return m_map.ownerOf.contains(file); }

    // Who the file belongs to: the target of its folder.
    const std::string *ownerOf(const std::string &file) const { return folderOwner(m_map, file); }

    // A library's place in the order; programs stand above every library.
    std::optional<int> rankOf(const std::string &owner) const
    {
        const auto found = m_rank.find(owner);
        return found == m_rank.end() ? std::nullopt : std::optional<int>(found->second);
    }

    const fs::path &root() const { return m_root; }

private:
    // Held by reference, and ownerOf returns pointers into it, so the map must outlive the tree
    // and stay unchanged while those pointers are in use.
    const LayerMap &m_map;
    fs::path m_root;
    std::string m_shownRoot;
    std::map<std::string, int> m_rank;
};

std::vector<std::string> sourceFiles(const SourceTree &tree)
{
    std::vector<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(tree.root())) {
        if (entry.is_regular_file()
            && sourceExtensions.contains(entry.path().extension().string())) {
            files.push_back(entry.path().lexically_relative(tree.root()).generic_string());
        }
    }
    // Directory iteration has no specified order. Sorting keeps the reports in the same order from
    // run to run and settles which include comes to stand for an edge in checkIncludes.
    std::sort(files.begin(), files.end());
    return files;
}

using LibraryEdges = std::map<std::string, std::map<std::string, CrossingInclude>>;

// The groups of two or more libraries that reach each other (Tarjan's components).
std::vector<std::vector<std::string>> mutualGroups(const LibraryEdges &edges)
{
    // `index` numbers the libraries in the order they are first visited; `low` holds the smallest
    // index found to be reachable through libraries still on the stack. `onStack` mirrors `stack`
    // for quick lookup, so the two must change together.
    std::map<std::string, int> index;
    std::map<std::string, int> low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::vector<std::string>> groups;
    int next = 0;
    // A std::function because the lambda calls itself by name. For high -> low and low -> high:
    // high gets index 0 and low gets 1; low sees high on the stack and drops its `low` to 0; back
    // in high, `low` equals the index, so both are popped as one group.
    std::function<void(const std::string &)> visit = [&](const std::string &library) {
        index[library] = low[library] = next++;
        stack.push_back(library);
        onStack.insert(library);
        if (const auto out = edges.find(library); out != edges.end()) {
            for (const auto &[target, include] : out->second) {
                if (!index.contains(target)) {
                    visit(target);
                    low[library] = std::min(low[library], low[target]);
                } else if (onStack.contains(target)) {
                    // Only a target still on the stack can lead back to this library. One already
                    // popped belongs to a finished group, and counting it would wrongly join two
                    // groups.
                    low[library] = std::min(low[library], index[target]);
                }
            }
        }
        // A smaller `low` means this library belongs to the group of one visited earlier, so it
        // stays on the stack for that one to collect.
        if (low[library] != index[library]) {
            return;
        }
        std::vector<std::string> group;
        std::string member;
        // The group is everything on the stack from `library` upwards, so popping stops once
        // `library` itself has come off.
        do {
            member = stack.back();
            stack.pop_back();
            onStack.erase(member);
            group.push_back(member);
        } while (member != library);
        // A component of one library is no cycle between libraries. Sorting makes the group's
        // order, and so the report's starting point, independent of the visit order.
        if (group.size() > 1) {
            std::sort(group.begin(), group.end());
            groups.push_back(group);
        }
    };
    // One start may not reach every library, so each one not yet numbered begins a search of its
    // own.
    for (const auto &[library, targets] : edges) {
        if (!index.contains(library)) {
            visit(library);
        }
    }
    return groups;
}

// One way round the group, from its first library back to it, as the includes that make it.
std::string describeCycle(const std::vector<std::string> &group, const LibraryEdges &edges)
{
    const std::set<std::string> members(group.begin(), group.end());
    std::map<std::string, std::string> cameFrom;
    std::vector<std::string> queue = { group.front() };
    // Breadth-first search from the first library. It is not marked as reached at the start, so
    // the search can arrive at it again; that arrival closes a shortest way round and ends the
    // loop. `edges.at` holds because each member of a group has an include leading to another
    // member.
    for (std::size_t i = 0; i < queue.size() && !cameFrom.contains(group.front()); ++i) {
        for (const auto &[target, include] : edges.at(queue[i])) {
            // Edges that leave the group are skipped, as they cannot be part of a way back.
            if (members.contains(target) && !cameFrom.contains(target)) {
                cameFrom[target] = queue[i];
                queue.push_back(target);
            }
        }
    }
    std::vector<std::string> steps;
    std::string library = group.front();
    // Walks the predecessors backwards from the first library until it comes round again, which is
    // why the test stands at the end and the steps are reversed afterwards. The way may pass
    // through only some of the group, while the names below list all of it.
    do {
        const std::string &from = cameFrom.at(library);
        const CrossingInclude &include = edges.at(from).at(library);
        steps.push_back(include.location + " (" + from + " includes " + include.included + " of "
            + library + ")");
        library = from;
    } while (library != group.front());
    std::reverse(steps.begin(), steps.end());
    std::string names;
    for (std::size_t i = 0; i < group.size(); ++i) {
        // Three names come out as "a, b and c", two as "a and b".
        names += (i == 0 ? "" : i + 1 == group.size() ? " and " : ", ") + group[i];
    }
    std::string text = names + " depend on each other:";
    for (const auto &step : steps) {
        text += " " + step + ";";
    }
    // Replaces the semicolon after the last step.
    text.back() = '.';
    return text;
}

// Angle-bracket includes do not match. The raw string needs its own delimiter because the pattern
// contains )" itself.
const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");

} // namespace

LayerMap readLayerMap(std::istream &in, std::vector<std::string> &problems)
{
    LayerMap map;
    // The target named last, to which the indented lines that follow belong. While it is empty, an
    // indented line counts as one of no known form.
    std::string owner;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        static const std::regex targetLine(R"(^(library|program) (\S+) in (\S+)$)");
        std::smatch target;
        if (std::regex_match(line, target, targetLine)) {
            owner = target[2];
            (target[1] == "library" ? map.libraries : map.programs).push_back(owner);
            const std::string folder = target[3];
            // The first target to claim a folder keeps it. A later one is still in the list of
            // libraries or programs, but gains no folder by this line.
            const auto [held, added] = map.ownerOfFolder.emplace(folder, owner);
            if (!added) {
                problems.push_back(held->second + " and " + owner + " are both defined in src/"
                    + folder + ": give each library its own folder");
            }
        } else if (line.starts_with("  ") && !owner.empty()) {
            const std::string file = line.substr(2);
            const auto [held, added] = map.ownerOf.emplace(file, owner);
            // The first target to list a file keeps it; the same target listing it again is
            // accepted silently.
            if (!added && held->second != owner) {
                problems.push_back(file + " is listed by both " + held->second + " and " + owner
                    + ": a file belongs to one library");
            }
        } else if (!line.empty()) {
            problems.push_back("line " + std::to_string(number)
                + " of the layer map is of no known form: " + line);
        }
    }
    return map;
}

const std::string *folderOwner(const LayerMap &map, const std::string &file)
{
    // Climbs from the file's own folder, so the deepest defined one wins: low/inner/inner.h tries
    // "low/inner", then "low", then ".". The path must be relative, since the climb ends at the
    // empty path.
    for (fs::path folder = fs::path(file).parent_path();; folder = folder.parent_path()) {
        const std::string name = folder.empty() ? "." : folder.generic_string();
        if (const auto found = map.ownerOfFolder.find(name); found != map.ownerOfFolder.end()) {
            return &found->second;
        }
        if (folder.empty()) {
            return nullptr;
        }
    }
}

std::vector<std::string> checkFolders(const LayerMap &map)
{
    // The map from folder to owner turned round, to name the folders in the reports. An owner
    // whose folder went to another target has no entry, and its report then ends without a place.
    std::map<std::string, std::string> folderOf;
    for (const auto &[folder, owner] : map.ownerOfFolder) {
        folderOf[owner] = folder;
    }
    std::vector<std::string> problems;
    for (const auto &[file, owner] : map.ownerOf) {
        const std::string *holder = folderOwner(map, file);
        if (holder != nullptr && *holder == owner) {
            continue;
        }
        const auto own = folderOf.find(owner);
        const std::string place = own == folderOf.end() ? "" : " (src/" + own->second + ")";
        problems.push_back("src/" + file + " of " + owner + " lies "
            + (holder == nullptr
                    ? "in no library's folder"
                    : "in the folder of " + *holder + " (src/" + folderOf[*holder] + ")")
            + ": move it into its library's folder" + place);
    }
    return problems;
}

std::vector<std::string> checkIncludes(const LayerMap &map, const std::filesystem::path &sourceRoot)
{
    SourceTree tree(map, sourceRoot);
    std::vector<std::string> problems;
    LibraryEdges edges;
    for (const std::string &file : sourceFiles(tree)) {
        const std::string *owner = tree.ownerOf(file);
        // Both are needed: a new file in a library's folder has an owner by its place, yet may be
        // in no target's sources. Its includes are then left unread.
        if (owner == nullptr || !tree.listed(file)) {
            problems.push_back(tree.shown(file)
                + " belongs to no library or program: list it in its library's sources");
            continue;
        }
        std::ifstream in(tree.root() / file);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            std::smatch match;
            if (!std::regex_search(line, match, includeLine)) {
                continue;
            }
            const std::string included = match[1];
            const auto target = tree.resolve(file, included);
            const std::string *targetOwner = target ? tree.ownerOf(*target) : nullptr;
            if (targetOwner == nullptr || *targetOwner == *owner) {
                continue; // outside src/, of no owner (reported once above), or its own library
            }
            const std::string location = tree.shown(file) + ":" + std::to_string(number);
            const auto ownerRank = tree.rankOf(*owner);
            const auto targetRank = tree.rankOf(*targetOwner);
            // Tested before the includer's rank, so that a program including another program's
            // file is reported too.
            if (!targetRank) {
                problems.push_back(location + ": " + *owner + " includes " + included
                    + " of the program " + *targetOwner + "; nothing includes a program's files");
                continue;
            }
            if (!ownerRank) {
                continue; // a program may include any library
            }
            // Recorded before the order is judged, because a cycle needs its upward include as
            // well as its downward ones. try_emplace keeps the first include found for a pair of
            // libraries as the one describeCycle shows.
            edges[*owner].try_emplace(*targetOwner, CrossingInclude{ location, included });
            if (*targetRank > *ownerRank) {
                problems.push_back(location + ": " + *owner + " includes " + included + " of "
                    + *targetOwner + ", which src/CMakeLists.txt lists after it");
            }
        }
    }
    // Cycles can only be found once all edges are known, so their reports come last.
    for (const auto &group : mutualGroups(edges)) {
        problems.push_back(describeCycle(group, edges));
    }
    return problems;
}

std::vector<std::string> checkFolderReadmes(
    const LayerMap &map, const std::filesystem::path &sourceRoot)
{
    const std::set<std::string> libraries(map.libraries.begin(), map.libraries.end());
    std::vector<std::string> problems;
    for (const auto &[folder, owner] : map.ownerOfFolder) {
        if (!libraries.contains(owner)) {
            continue;
        }
        std::ifstream readme(sourceRoot / folder / "README.md");
        std::string opening;
        std::string line;
        // At most six lines count. A README.md that cannot be opened gives none, and is reported
        // like one that lacks the name.
        for (int read = 0; read < 6 && std::getline(readme, line); ++read) {
            opening += line + "\n";
        }
        // The backticks make the match exact: `korvane_lower` does not pass for korvane_low.
        if (opening.find("`" + owner + "`") == std::string::npos) {
            problems.push_back("src/" + folder + "/README.md does not name " + owner
                + " in its first lines: say which library the folder is and its layer");
        }
    }
    return problems;
}

std::vector<std::string> checkDocumentedOrder(
    const LayerMap &map, std::istream &document, const std::string &documentName)
{
    // Anchored at the start only, so free text may follow the closing bracket; indented
    // continuation lines do not match.
    static const std::regex listLine(R"(^- `src/([^`]+)` \(`korvane_([a-z0-9_]+)`\))");
    std::vector<std::string> documented;
    std::map<std::string, std::string> documentedFolder;
    std::string line;
    while (std::getline(document, line)) {
        std::smatch match;
        if (std::regex_search(line, match, listLine)) {
            documented.push_back("korvane_" + match[2].str());
            documentedFolder[documented.back()] = match[1];
        }
    }
    std::vector<std::string> problems;
    const std::set<std::string> listed(map.libraries.begin(), map.libraries.end());
    const std::set<std::string> described(documented.begin(), documented.end());
    for (const auto &library : map.libraries) {
        if (!described.contains(library)) {
            problems.push_back(documentName + " does not describe " + library);
        }
    }
    for (const auto &library : documented) {
        if (!listed.contains(library)) {
            problems.push_back(documentName + " describes " + library
                + ", which src/CMakeLists.txt does not list or this build does not make");
        }
    }
    // Programs and libraries the document leaves out have no documented folder and are passed over
    // here.
    for (const auto &[folder, owner] : map.ownerOfFolder) {
        const auto placed = documentedFolder.find(owner);
        if (placed != documentedFolder.end() && placed->second != folder) {
            problems.push_back(documentName + " places " + owner + " in src/" + placed->second
                + ", which is defined in src/" + folder);
        }
    }
    // The order is compared only when names and folders agree, since one missing library would
    // shift all those after it and hide the real difference.
    if (!problems.empty() || documented == map.libraries) {
        return problems;
    }
    // Only the first difference is reported: base, shell, model against base, model, shell gives
    // shell where model is expected. When the map's list runs out first, as with base, model, base
    // against base, model, the document repeats a library.
    const auto [doc, cmake] = std::mismatch(
        documented.begin(), documented.end(), map.libraries.begin(), map.libraries.end());
    if (doc == documented.end() || cmake == map.libraries.end()) {
        problems.push_back(documentName + " describes a library twice");
    } else {
        problems.push_back(documentName + " lists " + *doc + " where src/CMakeLists.txt has "
            + *cmake + ": keep the two in one order");
    }
    return problems;
}

} // namespace korvane::layers
