// without_postgresql_test.cpp: a build without PostgreSQL support
// (ZOLKA_WITH_POSTGRESQL=OFF) refuses every queue manager on a server,
// saying why, and changes nothing: kxqm will neither create nor attach
// one, and an entry for one that another build wrote is not available to
// programs here, yet can still be forgotten.
#include <filesystem>
#include <fstream>

#include "engine/names.h"
#include "kxqm/kxqm_runner.h"
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

constexpr const char* kNoSupport = "this build has no PostgreSQL support";

class EmbeddedOnlyKxqmTest : public SqliteQmTest, public KxqmRunner {
 protected:
  const std::string& home() const override { return home_; }
  // The entry of queue manager name on a server, as a build with
  // PostgreSQL support writes it.
  void write_server_entry(const std::string& name, const std::string& url) {
    const std::string dir = qmgr_path(home_, name);
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    std::ofstream(dir + "/postgresql") << "url " << url << "\nschema kxqm_far\n";
    std::filesystem::permissions(dir + "/postgresql", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_write);
  }
};

// Creating or attaching on a server fails with status 1 and one line, the
// URL as the user wrote it or not, and leaves nothing behind.
TEST_F(EmbeddedOnlyKxqmTest, CreateAndAttachOnAServerAreRefused) {
  const std::vector<std::vector<std::string>> refused = {
      {"create", "QM2", "--url", "postgresql://db.example/queues"},
      {"create", "QM2", "--url", "postgresql://db.example/queues", "--schema", "kxqm_qm2"},
      {"create", "QM2", "--url", "mysql://db.example/queues"},
      {"attach", "QM2", "--url", "postgresql://db.example/queues"},
  };
  for (const auto& args : refused) {
    CommandRun r = kxqm(args);
    EXPECT_EQ(r.status, 1) << args[0] << " " << args[3] << ": " << r.err;
    EXPECT_NE(r.err.find(kNoSupport), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(kxqm({"show", "--names"}).out, "QM1\n");
  EXPECT_FALSE(std::filesystem::exists(qmgr_path(home_, "QM2")));
}

// A queue manager on a server that another build made known here: its
// programs get KXRC_Q_MGR_NOT_AVAILABLE, kxqm says why, and detach still
// forgets it.
TEST_F(EmbeddedOnlyKxqmTest, AQueueManagerOnAServerIsNotAvailableAndCanBeForgotten) {
  write_server_entry("FAR", "postgresql://db.example/queues");
  KXHCONN h = 0;
  EXPECT_EQ(connect(&h, "FAR"), failed(KXRC_Q_MGR_NOT_AVAILABLE));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"show", "FAR"}, {"define", "FAR", "Q"}, {"delete", "FAR"}}) {
    CommandRun r = kxqm(args);
    EXPECT_EQ(r.status, 1) << args[0] << ": " << r.err;
    EXPECT_NE(r.err.find(kNoSupport), std::string::npos) << args[0] << ": " << r.err;
  }
  EXPECT_TRUE(std::filesystem::exists(qmgr_path(home_, "FAR") + "/postgresql"));
  EXPECT_EQ(kxqm({"detach", "FAR"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(qmgr_path(home_, "FAR")));
  // The embedded queue manager beside it was never disturbed.
  EXPECT_EQ(connect(&h, "QM1"), kOk);
}

}  // namespace
}  // namespace kxqm::test
