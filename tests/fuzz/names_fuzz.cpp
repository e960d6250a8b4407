// names_fuzz.cpp: arbitrary queue-manager names and object-name fields
// through the queue manager's name handling.  Whatever the bytes, a queue
// manager's directory is one path component inside the home directory, and
// the name comes back from it unchanged; a name field is never read or
// written past its width.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/names.h"

namespace {
[[noreturn]] void broken(const char* promise) {
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);

  const std::string dir = kxqm::encode_qmgr_dir(name);
  if (dir.empty() && !name.empty()) broken("a name has a directory");
  if (dir.find('/') != std::string::npos) broken("the directory is one path component");
  if (dir.find('\0') != std::string::npos) broken("the directory holds no NUL");
  if (dir == "." || dir == "..") broken("the directory is not . or ..");
  std::string back;
  if (!name.empty() && (!kxqm::decode_qmgr_dir(dir, &back) || back != name)) {
    broken("the name comes back from its directory");
  }
  const std::string home = "/home/of/queue/managers";
  const std::string path = kxqm::qmgr_path(home, name);
  if (path.compare(0, home.size() + 1, home + "/") != 0) broken("the path stays inside home");
  if (path.find("/../") != std::string::npos || path.find("/./") != std::string::npos) {
    broken("the path climbs nowhere");
  }

  // Decoding arbitrary directory names never crashes and never accepts a
  // directory that would encode differently.
  std::string decoded;
  if (kxqm::decode_qmgr_dir(name, &decoded) && kxqm::encode_qmgr_dir(decoded) != name) {
    broken("only canonical directories decode");
  }

  // Fixed fields: read and padded within their width.
  const size_t width = size == 0 ? 0 : data[0] % 64;
  std::vector<char> field(width + 16, '#');
  const size_t copied = size < width ? size : width;
  std::memcpy(field.data(), data, copied);
  const std::string held = kxqm::name_from_field(field.data(), width);
  if (held.size() > width) broken("a field's name fits the field");
  kxqm::pad_into_field(field.data(), width, name);
  for (size_t i = width; i < field.size(); ++i) {
    if (field[i] != '#') broken("padding stays inside the field");
  }
  (void)kxqm::valid_object_name(name);
  return 0;
}
