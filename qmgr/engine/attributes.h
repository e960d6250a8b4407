// attributes.h: the attribute selectors that inquire and set understand.
//
// One table says, for every selector: integer or character (and the
// character length), which object types have it, whether applications may
// set it, and where its value lives.  Inquire, set and the admin command
// all read attributes through it.
#pragma once

#include <optional>
#include <string>

#include "kxic.h"
#include "store/definitions.h"

namespace kxqm {

enum class ObjectKind { kQueue, kQmgr };

struct AttributeInfo {
  KXLONG selector;
  bool is_int;
  int length;  // character attributes: bytes the value takes
  bool for_queue;
  bool for_qmgr;
  bool app_settable;
};

// The table entry of a selector, or null for an unknown selector.
const AttributeInfo* find_attribute(KXLONG selector);

// Values of an attribute for an object; nullopt when it does not apply.
std::optional<KXLONG> queue_int(const QueueDefinition& q, KXLONG selector);
std::optional<std::string> queue_text(const QueueDefinition& q, KXLONG selector);
std::optional<KXLONG> qmgr_int(const QmgrDefinition& m, KXLONG selector);
std::optional<std::string> qmgr_text(const QmgrDefinition& m, KXLONG selector);
std::optional<KXLONG> process_int(const ProcessDefinition& p, KXLONG selector);
std::optional<std::string> process_text(const ProcessDefinition& p, KXLONG selector);

// Where a settable queue attribute is stored.
std::optional<QueueInt> settable_queue_int(KXLONG selector);
std::optional<QueueText> settable_queue_text(KXLONG selector);
// The reason code for an invalid value of a settable integer attribute,
// or KXRC_NONE when the value is acceptable.
KXLONG check_set_value(KXLONG selector, KXLONG value);

}  // namespace kxqm
