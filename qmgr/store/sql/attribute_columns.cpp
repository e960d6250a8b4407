// sql/attribute_columns.cpp: the attribute column name tables (see the header).
#include "store/sql/attribute_columns.h"

namespace kxqm {

// Names the columns that hold the integer and text attributes of queues and of the queue manager.
// A name's position is its attribute's enum value: change_queue picks its UPDATE by that index, so
// an entry out of order would send a value to another attribute's column.
const std::array<const char*, kQueueIntCount> kQueueIntColumns = {
    "queue_type",
    "definition_type",
    "max_depth",
    "max_msg_length",
    "def_priority",
    "def_persistence",
    "delivery_sequence",
    "inhibit_get",
    "inhibit_put",
    "shareability",
    "def_input_open",
    "trigger_control",
    "trigger_type",
    "trigger_depth",
    "trigger_msg_priority",
    "backout_threshold",
    "harden_get_backout",
    "retention_interval",
    "usage",
    "depth_high_event",
    "depth_high_limit",
    "depth_low_event",
    "depth_low_limit",
    "depth_max_event",
    "service_interval_event",
    "service_interval",
};

// With the 26 integer columns before them, these eleven are bound as ?29 to ?39 in
// queue_insert_sql.
const std::array<const char*, kQueueTextCount> kQueueTextColumns = {
    "description",           "trigger_data",  "initiation_queue", "process_name",
    "backout_requeue_queue", "creation_date", "creation_time",    "base_queue",
    "remote_queue",          "remote_qmgr",   "xmit_queue",
};

const std::array<const char*, kQmgrIntCount> kQmgrIntColumns = {
    "coded_char_set_id", "max_msg_length",   "max_handles",       "max_uncommitted",
    "trigger_interval",  "authority_event",  "inhibit_event",     "local_event",
    "remote_event",      "start_stop_event", "performance_event", "channel_event",
};

// Bound after the twelve integers: ?13 to ?18 in qmgr_update_sql, ?14 to ?19 in qmgr_insert_sql.
const std::array<const char*, kQmgrTextCount> kQmgrTextColumns = {
    "description",    "dead_letter_queue", "command_input_queue",
    "def_xmit_queue", "creation_date",     "creation_time",
};

}  // namespace kxqm
