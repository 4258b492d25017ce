#pragma once

#include <QString>

#include <exception>

namespace korvane {

// The one mapping from a caught failure to the Slovenian sentence the user reads. Screens,
// dialogs and status lines that report a caught failure show its result unchanged instead of
// wording their own. Texts that our checks already word for the user pass through, known
// English check messages are translated, and everything else gets a general sentence chosen
// by the kind of failure. Never fails and never returns an empty text.
QString viewerErrorMessage(const std::exception &failure);

// For catch (...) boundaries: anything thrown, also what is not a std::exception (which gets
// the general text). An empty pointer gets the general text as well.
QString viewerErrorMessage(const std::exception_ptr &failure);

// Whether a failed file operation failed because the disk is full.
bool isDiskFullFailure(const std::exception &failure);
// Whether the system refused a file operation: no permission, or a read-only file system.
bool isWriteRefusedFailure(const std::exception &failure);

} // namespace korvane
