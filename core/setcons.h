// setcons.h: publishing the constant table into the calling script.
#pragma once

namespace zolka {

// Sets every constant, the reason-code map ZOLKA.RCMAP.n and the five status
// variables ("0") in the caller's variable pool.  Refused settings go
// unnoticed.
void setcons();

}  // namespace zolka
