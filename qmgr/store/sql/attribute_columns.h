// sql/attribute_columns.h: the column names of the attributes of queues and of
// the queue manager, in the order of the attribute enums.
//
// Both stores name their attribute columns from these tables, so that a
// new attribute is one enum entry and one name here.  The names are
// constants of the program, never input: SQL built from them carries no
// outside text.
#pragma once

#include <array>

#include "store/definitions.h"

namespace kxqm {

extern const std::array<const char*, kQueueIntCount> kQueueIntColumns;
extern const std::array<const char*, kQueueTextCount> kQueueTextColumns;
extern const std::array<const char*, kQmgrIntCount> kQmgrIntColumns;
extern const std::array<const char*, kQmgrTextCount> kQmgrTextColumns;

}  // namespace kxqm
