#pragma once

#include <QString>

namespace korvane {

// The one rule for file names made from outside text (project, client, room and photo
// names), for exports and for cloud projects saved into a folder alike: names Windows accepts
// and that read as what they are.
// - The characters Windows refuses (< > : " / \ | ? *), the controls U+0000–U+001F and
//   U+007F–U+009F, and the bidirectional embeddings, overrides and isolates U+202A–U+202E and
//   U+2066–U+2069 (which could make a name read differently from what it is) become
//   `replacement`.
// - Runs of white space become one blank; dots and blanks leave both ends.
// - A name that starts with a Windows device name (CON, PRN, AUX, NUL, COM1–COM9, COM¹–COM³,
//   LPT1–LPT9, LPT¹–LPT³, CONIN$, CONOUT$, in any case) followed by blanks and a dot or by
//   nothing gets a leading underscore: Windows opens the device for it.
// - The text is cut to `maximumLength` UTF-16 units without splitting a surrogate pair (lone
//   surrogates vanish), and dots and blanks the cut left at the end go too.
// The stem may be empty. Throws ArgumentFailure for a budget below 1.
QString safeFileNameStem(const QString &text, int maximumLength, QChar replacement = u' ');

} // namespace korvane
