// connection_attributes.cpp: inquiring and setting object attributes.
//
// Integer values go into the integer array in selector order, character
// values one after the other into the character buffer, each blank-padded
// to its attribute's length.  Inquire reports short arrays as warnings and
// fills what fits; set checks everything before it changes anything.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/attributes.h"
#include "engine/connection.h"
#include "engine/names.h"

namespace kxqm {

namespace {

// The first warning of a call is the one reported.
void note_warning(Outcome* result, KXLONG reason) {
  if (result->cc == KXCC_OK) *result = Outcome::warn(reason);
}

}  // namespace

// The object's definition is read from the store on each call, so the values are current rather
// than those at open time. Once the selectors are accepted and the object is read, nothing fails
// the call: a short array or an attribute foreign to the object's type gives a warning beside the
// values that could be delivered.
Outcome Connection::inquire(KXHOBJ hobj, std::span<const KXLONG> selectors,
                            std::span<KXLONG> int_attrs, std::span<KXCHAR> char_attrs) {
  if (ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  ObjectHandle* handle = find_object(hobj);
  if (handle == nullptr) return Outcome::fail(KXRC_HOBJ_ERROR);
  if ((handle->options & KXOO_INQUIRE) == 0) return Outcome::fail(KXRC_NOT_OPEN_FOR_INQUIRE);
  // Checking every selector first means an unknown one fails the call with the caller's arrays
  // untouched, and lets the loop further down use find_attribute's result without a null test.
  for (KXLONG sel : selectors)
    if (find_attribute(sel) == nullptr) return Outcome::fail(KXRC_SELECTOR_ERROR);

  const bool is_queue = handle->object_type == KXOT_Q;
  const bool is_process = handle->object_type == KXOT_PROCESS;
  QueueDefinition queue;
  QmgrDefinition qmgr;
  ProcessDefinition process;
  StoreStatus s;
  if (is_queue) {
    s = session_->read_queue(handle->definition_id, &queue);
  } else if (is_process) {
    s = session_->find_process(handle->name, &process);
    // The lookup is by name, so a process now defined under that name with another id is not the
    // one that was opened and counts as gone.
    if (s == StoreStatus::kOk && process.id != handle->process_id) s = StoreStatus::kNotFound;
  } else {
    s = session_->read_qmgr(&qmgr);
  }
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_Q_DELETED));
  auto int_value = [&](KXLONG sel) {
    return is_queue     ? queue_int(queue, sel)
           : is_process ? process_int(process, sel)
                        : qmgr_int(qmgr, sel);
  };
  auto text_value = [&](KXLONG sel) {
    return is_queue     ? queue_text(queue, sel)
           : is_process ? process_text(process, sel)
                        : qmgr_text(qmgr, sel);
  };

  Outcome result = Outcome::ok();
  // Both positions advance even when a value does not fit or does not apply, so each later value
  // keeps the place its selector gives it.
  std::size_t next_int = 0;
  std::size_t next_char = 0;
  for (KXLONG sel : selectors) {
    const AttributeInfo* a = find_attribute(sel);
    if (a->is_int) {
      std::optional<KXLONG> v = int_value(sel);
      if (!v) note_warning(&result, KXRC_SELECTOR_NOT_FOR_TYPE);
      if (next_int < int_attrs.size()) {
        int_attrs[next_int] = v.value_or(KXIAV_NOT_APPLICABLE);
      } else {
        note_warning(&result, KXRC_INT_ATTR_COUNT_TOO_SMALL);
      }
      ++next_int;
    } else {
      std::optional<std::string> v = text_value(sel);
      if (!v) note_warning(&result, KXRC_SELECTOR_NOT_FOR_TYPE);
      auto length = static_cast<std::size_t>(a->length);
      // An attribute foreign to the type fills its field with asterisks. Text is cut or
      // blank-padded to the field: "ABC" in a field of 8 becomes ABC and five blanks.
      std::string value(length, v ? ' ' : '*');
      if (v) std::copy_n(v->begin(), std::min(v->size(), length), value.begin());
      // next_char can pass the end of the buffer, where a plain unsigned subtraction would wrap.
      // With 60 characters and two fields of 48, the first is copied whole, the second gets 12 and
      // a warning, and a third would find no room.
      std::size_t room = next_char < char_attrs.size() ? char_attrs.size() - next_char : 0;
      if (room < length) note_warning(&result, KXRC_CHAR_ATTRS_TOO_SHORT);
      std::size_t n = std::min(room, length);
      if (n > 0) std::memcpy(char_attrs.data() + next_char, value.data(), n);
      next_char += length;
    }
  }
  return result;
}

// The loop only collects changes; the store is called once, after the last check. Short arrays are
// errors here, not warnings as in inquire, while surplus values are ignored.
Outcome Connection::set(KXHOBJ hobj, std::span<const KXLONG> selectors,
                        std::span<const KXLONG> int_attrs, std::span<const KXCHAR> char_attrs) {
  if (ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  ObjectHandle* handle = find_object(hobj);
  if (handle == nullptr) return Outcome::fail(KXRC_HOBJ_ERROR);
  if ((handle->options & KXOO_SET) == 0) return Outcome::fail(KXRC_NOT_OPEN_FOR_SET);

  std::vector<QueueIntChange> ints;
  std::vector<QueueTextChange> texts;
  std::size_t next_int = 0;
  std::size_t next_char = 0;
  for (KXLONG sel : selectors) {
    const AttributeInfo* a = find_attribute(sel);
    // app_settable also guards the unchecked dereferences below: an attribute marked with it must
    // be known to settable_queue_int or settable_queue_text, whichever suits its type.
    if (a == nullptr || !a->app_settable) return Outcome::fail(KXRC_SELECTOR_ERROR);
    if (a->is_int) {
      if (next_int >= int_attrs.size()) return Outcome::fail(KXRC_INT_ATTR_COUNT_ERROR);
      KXLONG value = int_attrs[next_int++];
      KXLONG bad = check_set_value(sel, value);
      if (bad != KXRC_NONE) return Outcome::fail(bad);
      ints.push_back({*settable_queue_int(sel), value});
    } else {
      auto length = static_cast<std::size_t>(a->length);
      if (char_attrs.size() < next_char + length) return Outcome::fail(KXRC_CHAR_ATTR_LENGTH_ERROR);
      texts.push_back(
          {*settable_queue_text(sel), name_from_field(char_attrs.data() + next_char, length)});
      next_char += length;
    }
  }
  // The object type is tested last, so a bad selector, value or array length is reported ahead of
  // it.
  if (handle->object_type != KXOT_Q) return Outcome::fail(KXRC_SELECTOR_NOT_FOR_TYPE);
  StoreStatus s = session_->change_queue(handle->definition_id, ints, texts);
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_Q_DELETED));
  return Outcome::ok();
}

}  // namespace kxqm
