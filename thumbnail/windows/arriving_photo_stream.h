#pragma once

#include "thumbnail/arriving_photo.h"

#include <windows.h>

#include <objidl.h>

#include <memory>

namespace korvane {

// A photo still being inflated, as the read-only stream the imaging component decodes from.
// A read waits for its bytes and fails with STG_E_READFAULT when they never arrive. The
// stream keeps the photo's bytes alive for as long as the component holds it.
HRESULT createArrivingPhotoStream(std::shared_ptr<ArrivingPhoto> photo, IStream **stream);

} // namespace korvane
