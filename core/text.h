// text.h: the package's names for the text of a value, up to a first NUL;
// the helpers are shared with the queue manager (kx_text.h).
#pragma once

#include "kx_text.h"

namespace zolka {

using kx::text_length;
using kx::text_of;

}  // namespace zolka
