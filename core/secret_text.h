// secret_text.h: what trace lines show in place of a secret (a password).
#pragma once

namespace zolka {

inline constexpr char kSecretShown[] = "(not shown)";

}  // namespace zolka
