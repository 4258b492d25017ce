/*
 * Gives the two abstract import interfaces their out-of-line virtual destructors.
 */
#include "workspace/imports/cloud_import_dialogs.h"
#include "workspace/imports/cloud_import_page.h"

namespace korvane {

CloudImportPage::~CloudImportPage() = default;
CloudImportDialogs::~CloudImportDialogs() = default;

} // namespace korvane
