#pragma once

#include <QString>

namespace korvane {

// The count, a blank and the Slovenian word for photos in the form the count needs: by the
// absolute count modulo 100, 1 "fotografija", 2 "fotografiji", 3 and 4 "fotografije", else
// "fotografij".
QString slovenianPhotoCountLabel(int count);

} // namespace korvane
