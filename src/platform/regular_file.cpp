#include "platform/regular_file.h"

namespace korvane {

// The name's own entry is looked at first, so that a pipe, device or folder is refused without
// being opened; each form checks the open file again, as the name may change in between.
RegularFile::Outcome RegularFile::open(const std::filesystem::path &path)
{
    close();
    m_error.clear();
    FileEntryType type = FileEntryType::missing;
    if (const std::error_code error = fileEntryTypeOf(path, type)) {
        m_error = error;
        return Outcome::failed;
    }
    if (type != FileEntryType::regularFile) {
        return Outcome::notRegular;
    }
    return openEntry(path);
}

} // namespace korvane
