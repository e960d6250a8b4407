// store_layout_test.cpp: a store whose tables were laid out by another
// version of the queue manager is refused, with a message that says so,
// and left as it is: nothing is changed under the programs of the version
// that made it.
#include <sqlite3.h>

#include <string>

#include "engine/names.h"
#include "qm_fixture.h"
#include "server_sql.h"
#include "store/sql/schema.h"

namespace kxqm::test {
namespace {

class StoreLayoutTest : public QmTest {
 protected:
  // Writes version as QM1's layout version, straight into its tables.
  void mark_layout(int version) {
    const std::string sql =
        "UPDATE meta SET value = " + std::to_string(version) + " WHERE key = 'schema_version'";
    if (!on_server("QM1")) {
      sqlite3* db = nullptr;
      const std::string path = qmgr_path(home_, "QM1") + "/store.db";
      ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
      return;
    }
    ServerSql server(test_pg_url(), schemas_.front());
    EXPECT_EQ(server.run(sql), "");
  }
};

TEST_P(StoreLayoutTest, AStoreOfAnotherLayoutIsRefusedAndLeftAsItIs) {
  KXHCONN h = connect_ok();
  ASSERT_EQ(put(h, open_ok(h, "Q1", KXOO_OUTPUT), "kept"), kOk);
  mark_layout(sql::kSchemaVersion - 1);
  KXHCONN refused = 0;
  EXPECT_EQ(connect(&refused), failed(KXRC_Q_MGR_NOT_AVAILABLE));
  std::unique_ptr<admin::QmgrAdmin> admin;
  admin::Result opened = admin::QmgrAdmin::open("QM1", &admin);
  EXPECT_FALSE(opened.ok);
  EXPECT_NE(opened.error.find("another version"), std::string::npos) << opened.error;
  EXPECT_NE(opened.error.find("layout " + std::to_string(sql::kSchemaVersion - 1)),
            std::string::npos)
      << opened.error;
  // Given its version back, the store is whole.
  mark_layout(sql::kSchemaVersion);
  KXHCONN again = connect_ok();
  EXPECT_EQ(get(again, open_ok(again, "Q1", KXOO_INPUT_SHARED)).data, "kept");
}

KXQM_ON_EVERY_STORE(StoreLayoutTest);

}  // namespace
}  // namespace kxqm::test
