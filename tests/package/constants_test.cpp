// The published constants: the table's make-up, and what a script sees
// after ZOLKAINIT.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/constant_table.h"
#include "tests/harness/rexx_host.h"

namespace zolka_test {
namespace {

using zolka::ConstantKind;
using zolka::kConstantTable;
using zolka::kConstantTableSize;

// Checks the constant table twice: directly, for its counts, order and values, and through the
// variables a script holds once the package is loaded. The family used for the order check is the
// name up to and including its first underscore, so KXGMO_BROWSE_NEXT gives KXGMO_, while names
// starting with ZOLKA. count as "status". A name with no underscore gives an empty family, because
// npos + 1 wraps to 0. The direct tests need no script; the published ones share a single run.
std::string family_of(const std::string& name) {
  if (name.rfind("ZOLKA.", 0) == 0) return "status";
  size_t underscore = name.find('_');
  return name.substr(0, underscore + 1);
}

TEST(ConstantTable, CountsByKindAndEndMarker) {
  std::map<int, int> by_kind;
  // The bound i + 1 leaves out the last record, the end marker, and does not wrap for a size of 0
  // as size - 1 would. The other loops over the table use it too.
  for (size_t i = 0; i + 1 < kConstantTableSize; ++i) {
    EXPECT_FALSE(zolka::is_end_marker(kConstantTable[i])) << i;
    by_kind[kConstantTable[i].kind]++;
  }
  // The three counts add up to 831 records before the marker. Adding a constant means changing the
  // count of its kind here.
  EXPECT_EQ(by_kind[zolka::kConstantNumber], 529);
  EXPECT_EQ(by_kind[zolka::kConstantReason], 299);
  EXPECT_EQ(by_kind[zolka::kConstantBytes], 3);
  const auto& marker = kConstantTable[kConstantTableSize - 1];
  EXPECT_STREQ(marker.name, "?");
  EXPECT_EQ(marker.value, 0);
  EXPECT_EQ(marker.kind, zolka::kConstantNumber);
}

TEST(ConstantTable, FamiliesComeInPublishedOrder) {
  // Families in table order; KXAT_NONE, KXCI_NONE and KXMI_NONE are the byte
  // strings near the end, after the reason codes.
  const std::vector<std::string> expected = {
      "KX_",     "KXAT_",    "KXCA_",   "KXCACF_", "KXCACH_", "KXCC_",  "KXCCSI_",  "KXCFC_",
      "KXCFH_",  "KXCFIL_",  "KXCFIN_", "KXCFSL_", "KXCFST_", "KXCFT_", "KXCHIDS_", "KXCHS_",
      "KXCHSR_", "KXCHTAB_", "KXCMD_",  "KXCMDL_", "KXCO_",   "KXEI_",  "KXENC_",   "KXET_",
      "KXEVR_",  "KXFB_",    "KXFC_",   "KXGMO_",  "KXHC_",   "KXHO_",  "KXIA_",    "KXIACF_",
      "KXIACH_", "KXIAV_",   "KXIDO_",  "KXMCAS_", "KXMDS_",  "KXMT_",  "KXOO_",    "KXOT_",
      "KXPER_",  "KXPL_",    "KXPMO_",  "KXPO_",   "KXPRI_",  "KXQA_",  "KXQDT_",   "KXQO_",
      "KXQSIE_", "KXQT_",    "KXRO_",   "KXRP_",   "KXRQ_",   "KXSCO_", "KXSP_",    "KXTC_",
      "KXTT_",   "KXUS_",    "KXWI_",   "KXRC_",   "KXRCCF_", "KXAT_",  "KXCI_",    "KXMI_",
      "status"};
  std::vector<std::string> seen;
  for (size_t i = 0; i + 1 < kConstantTableSize; ++i) {
    std::string family = family_of(kConstantTable[i].name);
    // Only neighbours are merged, so a family that comes back later is listed again, as KXAT_ is
    // in the expected list. A record placed among another family therefore adds entries and fails
    // the test.
    if (seen.empty() || seen.back() != family) seen.push_back(family);
  }
  EXPECT_EQ(seen, expected);
}

TEST(ConstantTable, ReasonCodesAreTheOnlyKindOneRecordsAndShareOnlyZero) {
  std::map<int32_t, int> uses;
  for (size_t i = 0; i + 1 < kConstantTableSize; ++i) {
    const auto& record = kConstantTable[i];
    // The prefix has no underscore, so it covers both KXRC_ and KXRCCF_.
    const bool reason_family = std::string(record.name).rfind("KXRC", 0) == 0;
    EXPECT_EQ(record.kind == zolka::kConstantReason, reason_family) << record.name;
    if (record.kind == zolka::kConstantReason) uses[record.value]++;
  }
  // The value has to identify the reason, because the published ZOLKA.RCMAP variables are named by
  // value and hold one name each.
  for (const auto& [value, count] : uses) {
    EXPECT_TRUE(count == 1 || value == 0) << value << " used " << count << " times";
  }
  EXPECT_EQ(uses[0], 2);  // KXRC_OK and KXRC_NONE
  EXPECT_EQ(uses[2140], 1);
}

TEST(ConstantTable, NegativeValuesAreExactlyTheTwelveKnownOnes) {
  std::set<std::string> negative;
  for (size_t i = 0; i + 1 < kConstantTableSize; ++i) {
    // Values are signed in the table but published unsigned: KXENC_RESERVED_MASK is -4096 here and
    // 4294963200 in a script.
    if (kConstantTable[i].value < 0) negative.insert(kConstantTable[i].name);
  }
  const std::set<std::string> expected = {"KXCC_UNKNOWN",
                                          "KXCCSI_EMBEDDED",
                                          "KXEI_UNLIMITED",
                                          "KXHC_UNUSABLE_HCONN",
                                          "KXHO_UNUSABLE_HOBJ",
                                          "KXIAV_NOT_APPLICABLE",
                                          "KXPRI_PRIORITY_AS_Q_DEF",
                                          "KXWI_UNLIMITED",
                                          "KXAT_UNKNOWN",
                                          "KXRC_UNKNOWN",
                                          "KXENC_RESERVED_MASK",
                                          "KXRO_ACCEPT_UNSUP_MASK"};
  EXPECT_EQ(negative, expected);
}

// The empty script runs once for the whole suite, and the tests only read what it left. What they
// see is therefore the state right after the package is loaded.
class PublishedConstants : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run_ = new ScriptRun(run_with_package("")); }
  static void TearDownTestSuite() { delete run_; }
  static ScriptRun* run_;
};
ScriptRun* PublishedConstants::run_ = nullptr;

TEST_F(PublishedConstants, ExamplesHoldTheirValues) {
  struct Case {
    const char* name;
    std::string value;
  } cases[] = {
      {"KXWI_UNLIMITED", "4294967295"},
      {"KXGMO_BROWSE_NEXT", "32"},
      {"KX_Q_NAME_LENGTH", "48"},
      {"KXOO_INPUT_SHARED", "2"},
      {"KXIA_CURRENT_Q_DEPTH", "3"},
      {"KXCA_Q_NAME", "2016"},
      {"KXRC_NO_MSG_AVAILABLE", "2033"},
      {"KXENC_RESERVED_MASK", "4294963200"},
      {"KXRO_ACCEPT_UNSUP_MASK", "4024434943"},
      {"KXRC_MONITOR_WAIT_FAILED", "2140"},
      {"KXMI_NONE", std::string(24, '\0')},
      {"KXCI_NONE", std::string(24, '\0')},
      {"KXAT_NONE", std::string(16, '\0')},
      {"ZOLKA.RCMAP.0", "KXRC_NONE"},
      {"ZOLKA.RCMAP.1", "KXRC_WARNING"},
      {"ZOLKA.RCMAP.2", "KXRC_FAILED"},
      {"ZOLKA.RCMAP.2033", "KXRC_NO_MSG_AVAILABLE"},
      {"ZOLKA.RCMAP.4294967295", "KXRC_UNKNOWN"},
      {"ZOLKA.RCMAP.2140", "KXRC_MONITOR_WAIT_FAILED"},
      {"ZOLKA.LASTRC", "0"},
      {"ZOLKA.LASTMSG", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(run_->var(c.name), c.value) << c.name;
}

TEST_F(PublishedConstants, EveryRecordIsPublishedWithItsUnsignedValue) {
  std::map<std::string, std::string> map_entries;
  for (size_t i = 0; i + 1 < kConstantTableSize; ++i) {
    const auto& record = kConstantTable[i];
    // The cast turns a negative value into what a script sees, for example -1 into 4294967295.
    const std::string unsigned_text = std::to_string(static_cast<uint32_t>(record.value));
    // For this kind the value is a length and not a number: the variable holds that many NUL
    // bytes, 24 for KXMI_NONE.
    if (record.kind == zolka::kConstantBytes) {
      EXPECT_EQ(run_->var(record.name), std::string(record.value, '\0')) << record.name;
    } else {
      EXPECT_EQ(run_->var(record.name), unsigned_text) << record.name;
    }
    // Where two reasons share a value, the later record replaces the earlier one, so table order
    // decides which name is expected. For 0 that has to be KXRC_NONE, the name the examples above
    // give for ZOLKA.RCMAP.0.
    if (record.kind == zolka::kConstantReason)
      map_entries["ZOLKA.RCMAP." + unsigned_text] = record.name;
  }
  EXPECT_EQ(map_entries.size(), 298u);  // 299 reason codes, two of them 0
  for (const auto& [variable, name] : map_entries) EXPECT_EQ(run_->var(variable), name);
}

}  // namespace
}  // namespace zolka_test
