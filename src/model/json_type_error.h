#pragma once

#include "base/failure.h"

namespace korvane {

// A JSON value of the wrong type where a record needs an object or a boolean. It is a
// format failure like any other, kept apart so that readers can tell the two apart.
class JsonTypeError : public FormatException
{
public:
    using FormatException::FormatException;
};

} // namespace korvane
