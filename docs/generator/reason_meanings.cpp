// reason_meanings.cpp: the meanings of the queue manager's reason codes,
// from client/kx_reason_meanings.def (see reference.h).
#include "kxic.h"
#include "reference.h"

namespace zolka_docs {

namespace {
struct Meaning {
  const char* name;
  const char* text;
};

// Naming the constant makes the compiler check that it exists.
#define KX_MEANING(name, text) {(static_cast<void>(name), #name), text},
constexpr Meaning kMeanings[] = {
#include "kx_reason_meanings.def"
};
#undef KX_MEANING
}  // namespace

const char* reason_meaning(std::string_view name) {
  for (const Meaning& meaning : kMeanings) {
    if (name == meaning.name) return meaning.text;
  }
  return nullptr;
}

std::vector<std::string> reason_codes_with_meaning() {
  std::vector<std::string> names;
  for (const Meaning& meaning : kMeanings) names.push_back(meaning.name);
  return names;
}

}  // namespace zolka_docs
