#pragma once

// The cloud code's name for the shared promise and shared future helpers, which live in base
// so that lower folders use them too.
#include "base/shared_future.h"
