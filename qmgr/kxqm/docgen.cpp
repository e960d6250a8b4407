// docgen.cpp: writes kxqm's manual page or its bash completion script
// from the table of commands, for the build to install:
//   kxqm_docgen man OUT VERSION    kxqm_docgen completion OUT
#include <fstream>
#include <iostream>
#include <string>

#include "manual.h"

int main(int argc, char** argv) {
  const std::string what = argc > 2 ? argv[1] : "";
  if (!(what == "man" && argc == 4) && !(what == "completion" && argc == 3)) {
    std::cerr << "usage: kxqm_docgen man OUT VERSION | completion OUT\n";
    return 2;
  }
  std::ofstream out(argv[2]);
  if (what == "man")
    kxqm::tool::write_manual(out, argv[3]);
  else
    kxqm::tool::write_completion(out);
  out.close();
  if (!out) {
    std::cerr << "kxqm_docgen: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
