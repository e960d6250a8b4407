// sqlite/board_faults.h: surviving a board file cut short under a running process.
//
// The boards are files that every process of a store maps shared, and any
// user who may write them (each member of a group's share) may cut one
// short at any moment.  A page of a mapping that lies past the end of its
// file can no longer be had: the next access to it raises SIGBUS, which by
// default ends the process.  No check of the file's size before an access
// can close that window, so the fault itself is caught:
//
//   - one handler for SIGBUS is installed for the whole process, once, the
//     first time a board is mapped; it stands in front of whatever handler
//     the program had, and hands every fault outside a registered mapping
//     on to it (or, when there was none, puts the default action back, so
//     that such a fault ends the process as before);
//   - a fault inside a registered mapping replaces the page that faulted,
//     in place, by private zero memory and marks the mapping lost; the
//     access that faulted is then made again and completes on the zeros
//     (pages the file still has stay the file's);
//   - the board's users look at the mark after their accesses, and fail
//     the call that met it; the store maps the file afresh for later calls.
//
// The zero memory of a lost mapping stays in place while the board is in
// use (a thread may be in the middle of an access to it), and for the life
// of the process when a thread held the board's lock when it was lost: the
// list of robust mutexes that thread keeps may still lead through it.
// Only a board cut short costs that, its size in address space.
#pragma once

#include <cstddef>

namespace kxqm {

// A mapping watched by the handler, from register_board_mapping until
// unregister_board_mapping.  Lives in a table of the process that the
// handler reads without locks.
class BoardMappingEntry;

// Watches size bytes at base (installing the handler on first use).  Null
// when the process watches too many mappings already: the mapping is then
// not protected, as before.
BoardMappingEntry* register_board_mapping(void* base, std::size_t size);
// Stops watching; whether the mapping had been lost (its memory must then
// stay mapped).
bool unregister_board_mapping(BoardMappingEntry* entry);
// Whether a fault met the mapping: pages of it hold zeros, not the file.
bool board_mapping_lost(const BoardMappingEntry* entry);

}  // namespace kxqm
