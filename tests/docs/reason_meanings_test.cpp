// The reason codes on the queue manager page: every reason code that the
// queue manager's sources name has its meaning there, each meaning belongs to
// a published reason code, and none is given twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/constant_table.h"
#include "reference.h"

namespace zolka_test {
namespace {

std::set<std::string> reason_codes_named_in(const std::filesystem::path& directory) {
  std::set<std::string> names;
  const std::regex reason("KXRC_[A-Z0-9_]+");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    const std::string extension = entry.path().extension();
    if (extension != ".cpp" && extension != ".h") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::sregex_iterator it(source.begin(), source.end(), reason), end; it != end; ++it) {
      names.insert(it->str());
    }
  }
  return names;
}

TEST(ReasonMeanings, EveryReasonTheQueueManagerNamesIsExplained) {
  const std::set<std::string> named =
      reason_codes_named_in(std::filesystem::path(ZOLKA_SOURCE_DIR) / "qmgr");
  EXPECT_GT(named.size(), 20u);
  for (const std::string& name : named) {
    EXPECT_NE(zolka_docs::reason_meaning(name), nullptr)
        << name << " has no meaning in client/kx_reason_meanings.def";
  }
}

TEST(ReasonMeanings, EachMeaningIsOfOnePublishedReasonCode) {
  std::set<std::string> seen;
  for (const std::string& name : zolka_docs::reason_codes_with_meaning()) {
    EXPECT_TRUE(seen.insert(name).second) << name << " is explained twice";
    bool published = false;
    for (size_t i = 0; i < zolka::kConstantTableSize; ++i) {
      const zolka::ConstantRecord& record = zolka::kConstantTable[i];
      published = published || (record.kind == zolka::kConstantReason && name == record.name);
    }
    EXPECT_TRUE(published) << name;
  }
}

}  // namespace
}  // namespace zolka_test
