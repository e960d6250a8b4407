// zolka_docgen: writes the reference pages into a directory.
//
//   zolka_docgen DIR      writes DIR/index.md, DIR/functions/ZOLKACONN.md ...
//
// Pages that already hold the same text are left untouched.  Exit status 0
// on success, 1 when a page cannot be written, 2 on a wrong command line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "reference.h"

namespace {

bool holds(const std::filesystem::path& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream current;
  current << in.rdbuf();
  return current.str() == text;
}

bool write_page(const std::filesystem::path& directory, const zolka_docs::Page& page) {
  const std::filesystem::path path = directory / page.path;
  if (holds(path, page.text)) return true;
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << page.text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "zolka_docgen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zolka_docgen DIRECTORY\n");
    return 2;
  }
  const std::filesystem::path directory = argv[1];
  bool ok = true;
  for (const zolka_docs::Page& page : zolka_docs::reference_pages()) {
    ok = write_page(directory, page) && ok;
  }
  return ok ? 0 : 1;
}
