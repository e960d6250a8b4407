// kxic_calls.cpp: the ten calls of the client library.
//
// Each call checks the pointers and counts it is given, finds its
// connection and hands the work to the engine.  Nothing thrown inside may
// cross into the caller: every call catches everything and reports it as a
// reason code.  A call without places for its completion and reason codes
// has nowhere to report and does nothing.
#include <new>

#include "api/connection_registry.h"
#include "engine/connection.h"
#include "kx_text.h"
#include "kxic.h"

using kxqm::Connection;
using kxqm::Outcome;

namespace {

// Callers pass it the result of guarded, which has finished before this runs, so both codes are
// written together, once, after the work has ended or thrown. Both pointers are dereferenced
// unchecked; each entry point returns early when either is null.
void report(const Outcome& o, KXLONG* cc, KXLONG* reason) {
  *cc = o.cc;
  *reason = o.reason;
}

// Runs work on the connection of hconn, one call at a time.
template <class Work>
Outcome on_connection(KXHCONN hconn, Work&& work) {
  // The shared pointer keeps the entry alive until this function returns, even if another thread
  // takes the handle out of the registry meanwhile. It is declared before the lock, so the mutex
  // is released before the entry can be destroyed.
  auto entry = kxqm::find_connection(hconn);
  if (!entry) return Outcome::fail(KXRC_HCONN_ERROR);
  // The lock is held until work has returned its outcome, and an exception releases it too, so a
  // throwing call does not leave the connection busy.
  std::unique_lock<std::mutex> lock(entry->busy, std::try_to_lock);
  if (!lock.owns_lock()) return Outcome::fail(KXRC_CALL_IN_PROGRESS);
  return work(*entry->connection);
}

// Runs body, turning anything thrown into a reason code.
template <class Body>
Outcome guarded(Body&& body) {
  // The body runs entirely inside the try, so this also covers the registry lookup and the
  // allocations made while registering a connection. The bad_alloc handler must stay ahead of the
  // catch-all to keep its own reason code.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return Outcome::fail(KXRC_STORAGE_NOT_AVAILABLE);
  } catch (...) {
    return Outcome::fail(KXRC_UNEXPECTED_ERROR);
  }
}

// The queue manager name of KXCONN: at most 48 bytes, ending at a NUL.
std::string_view qmgr_name_argument(const KXCHAR* name) {
  return kx::text_of(name, 48);
}

// What KXINQ and KXSET refuse in their arrays once the selector count is
// in range: an array missing for a count above zero, a negative count.
// KXRC_NONE when the arrays are usable.
KXLONG arrays_refusal(KXLONG selector_count, const KXLONG* selectors, KXLONG int_attr_count,
                      const KXLONG* int_attrs, KXLONG char_attr_length, const KXCHAR* char_attrs) {
  // The first refusal wins: with a count of 2, null selectors and int_attr_count -1, the answer is
  // KXRC_SELECTOR_ERROR. A null array passes when its count is zero. The negative checks matter
  // because callers then cast the counts to size_t, where -1 would become an enormous length.
  if (selector_count > 0 && selectors == nullptr) return KXRC_SELECTOR_ERROR;
  if (int_attr_count < 0) return KXRC_INT_ATTR_COUNT_ERROR;
  if (int_attr_count > 0 && int_attrs == nullptr) return KXRC_INT_ATTRS_ARRAY_ERROR;
  if (char_attr_length < 0) return KXRC_CHAR_ATTR_LENGTH_ERROR;
  if (char_attr_length > 0 && char_attrs == nullptr) return KXRC_CHAR_ATTRS_ERROR;
  return KXRC_NONE;
}

}  // namespace

extern "C" {

KXIC_API void KXCONN(const KXCHAR* qmgr_name, KXHCONN* hconn, KXLONG* cc, KXLONG* reason) {
  if (cc == nullptr || reason == nullptr) return;
  report(guarded([&] {
           // The caller's handle is zeroed before connecting, so a failed attempt leaves 0, a
           // value register_connection does not hand out.
           if (hconn == nullptr) return Outcome::fail(KXRC_HCONN_ERROR);
           *hconn = 0;
           std::unique_ptr<Connection> c;
           Outcome o = Connection::connect(qmgr_name_argument(qmgr_name), &c);
           // Ownership moves to the registry only when the outcome does not count as failed;
           // otherwise c destroys whatever it holds on return.
           if (!o.failed()) *hconn = kxqm::register_connection(std::move(c));
           return o;
         }),
         cc, reason);
}

KXIC_API void KXDISC(KXHCONN* hconn, KXLONG* cc, KXLONG* reason) {
  if (cc == nullptr || reason == nullptr) return;
  report(guarded([&] {
           if (hconn == nullptr) return Outcome::fail(KXRC_HCONN_ERROR);
           KXHCONN h = *hconn;
           Outcome o = on_connection(h, [](Connection& c) { return c.disconnect(); });
           // An unknown handle has nothing to forget, and a busy one is still in use by another
           // call, so in both cases the caller's handle stays as it was. After any other outcome
           // returned by disconnect, even a failing one, the handle is dropped and zeroed.
           if (o.reason != KXRC_HCONN_ERROR && o.reason != KXRC_CALL_IN_PROGRESS) {
             // By now on_connection has released the lock and its own reference. Erasing the
             // handle drops the registry's reference; a thread that already found the entry still
             // holds one of its own.
             kxqm::forget_connection(h);
             *hconn = 0;
           }
           return o;
         }),
         cc, reason);
}

KXIC_API void KXCMIT(KXHCONN hconn, KXLONG* cc, KXLONG* reason) {
  if (cc == nullptr || reason == nullptr) return;
  report(guarded([&] { return on_connection(hconn, [](Connection& c) { return c.commit(); }); }),
         cc, reason);
}

KXIC_API void KXBACK(KXHCONN hconn, KXLONG* cc, KXLONG* reason) {
  if (cc == nullptr || reason == nullptr) return;
  report(guarded([&] { return on_connection(hconn, [](Connection& c) { return c.backout(); }); }),
         cc, reason);
}

KXIC_API void KXOPEN(KXHCONN hconn, KXOD* od, KXLONG options, KXHOBJ* hobj, KXLONG* cc,
                     KXLONG* reason) {
  if (cc == nullptr || reason == nullptr) return;
  report(guarded([&] {
           return on_connection(hconn, [&](Connection& c) {
             // Argument checks run inside on_connection, so a bad or busy connection handle is
             // reported ahead of them and leaves *hobj untouched. Once past that, *hobj is zeroed
             // before od is checked, so a refused open does not leave an old object handle behind.
             if (hobj == nullptr) return Outcome::fail(KXRC_HOBJ_ERROR);
             *hobj = 0;
             if (od == nullptr) return Outcome::fail(KXRC_OD_ERROR);
             return c.open(od, options, hobj);
           });
         }),
         cc, reason);
}

KXIC_API void KXCLOSE(KXHCONN hconn, KXHOBJ* hobj, KXLONG options, KXLONG* cc, KXLONG* reason) {
  if (cc == nullptr || reason == nullptr) return;
  report(guarded([&] {
           return on_connection(hconn, [&](Connection& c) {
             if (hobj == nullptr) return Outcome::fail(KXRC_HOBJ_ERROR);
             // The pointer is handed on rather than the value, which lets the engine change the
             // caller's handle.
             return c.close(hobj, options);
           });
         }),
         cc, reason);
}

KXIC_API void KXINQ(KXHCONN hconn, KXHOBJ hobj, KXLONG selector_count, const KXLONG* selectors,
                    KXLONG int_attr_count, KXLONG* int_attrs, KXLONG char_attr_length,
                    KXCHAR* char_attrs, KXLONG* cc, KXLONG* reason) {
  if (cc == nullptr || reason == nullptr) return;
  report(guarded([&] {
           return on_connection(hconn, [&](Connection& c) {
             // The range check comes first because arrays_refusal does not look for a negative
             // selector count. Both ends share one reason code here, unlike in KXSET.
             if (selector_count < 0 || selector_count > 256)
               return Outcome::fail(KXRC_SELECTOR_COUNT_ERROR);
             // The test relies on KXRC_NONE being zero: any other value is returned as the reason.
             if (KXLONG refusal = arrays_refusal(selector_count, selectors, int_attr_count,
                                                 int_attrs, char_attr_length, char_attrs))
               return Outcome::fail(refusal);
             // The spans point straight at the caller's arrays, so the engine writes attribute
             // values directly into them, bounded by the counts given.
             return c.inquire(hobj, {selectors, static_cast<std::size_t>(selector_count)},
                              {int_attrs, static_cast<std::size_t>(int_attr_count)},
                              {char_attrs, static_cast<std::size_t>(char_attr_length)});
           });
         }),
         cc, reason);
}

KXIC_API void KXSET(KXHCONN hconn, KXHOBJ hobj, KXLONG selector_count, const KXLONG* selectors,
                    KXLONG int_attr_count, const KXLONG* int_attrs, KXLONG char_attr_length,
                    const KXCHAR* char_attrs, KXLONG* cc, KXLONG* reason) {
  if (cc == nullptr || reason == nullptr) return;
  report(guarded([&] {
           return on_connection(hconn, [&](Connection& c) {
             if (selector_count < 0) return Outcome::fail(KXRC_SELECTOR_COUNT_ERROR);
             // A count of -1 gives KXRC_SELECTOR_COUNT_ERROR, 257 gives
             // KXRC_SELECTOR_LIMIT_EXCEEDED, and 256 is still accepted.
             if (selector_count > 256) return Outcome::fail(KXRC_SELECTOR_LIMIT_EXCEEDED);
             if (KXLONG refusal = arrays_refusal(selector_count, selectors, int_attr_count,
                                                 int_attrs, char_attr_length, char_attrs))
               return Outcome::fail(refusal);
             return c.set(hobj, {selectors, static_cast<std::size_t>(selector_count)},
                          {int_attrs, static_cast<std::size_t>(int_attr_count)},
                          {char_attrs, static_cast<std::size_t>(char_attr_length)});
           });
         }),
         cc, reason);
}

KXIC_API void KXPUT(KXHCONN hconn, KXHOBJ hobj, KXMD* md, KXPMO* pmo, KXLONG data_length,
                    const void* data, KXLONG* cc, KXLONG* reason) {
  if (cc == nullptr || reason == nullptr) return;
  report(guarded([&] {
           return on_connection(hconn, [&](Connection& c) {
             if (md == nullptr) return Outcome::fail(KXRC_MD_ERROR);
             if (pmo == nullptr) return Outcome::fail(KXRC_PMO_ERROR);
             // The length must be known not to be negative before the cast to size_t below. An
             // empty message may come with null data, since the pointer is only required for a
             // length above zero.
             if (data_length < 0) return Outcome::fail(KXRC_DATA_LENGTH_ERROR);
             if (data_length > 0 && data == nullptr) return Outcome::fail(KXRC_BUFFER_ERROR);
             return c.put(
                 hobj, md, pmo,
                 {static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(data_length)});
           });
         }),
         cc, reason);
}

KXIC_API void KXGET(KXHCONN hconn, KXHOBJ hobj, KXMD* md, KXGMO* gmo, KXLONG buffer_length,
                    void* buffer, KXLONG* data_length, KXLONG* cc, KXLONG* reason) {
  if (cc == nullptr || reason == nullptr) return;
  report(guarded([&] {
           return on_connection(hconn, [&](Connection& c) {
             // The checks run in a fixed order and the first failure is reported: a null md
             // together with buffer_length -1 gives KXRC_MD_ERROR.
             if (data_length == nullptr) return Outcome::fail(KXRC_DATA_LENGTH_ERROR);
             if (md == nullptr) return Outcome::fail(KXRC_MD_ERROR);
             if (gmo == nullptr) return Outcome::fail(KXRC_GMO_ERROR);
             if (buffer_length < 0) return Outcome::fail(KXRC_BUFFER_LENGTH_ERROR);
             // A zero-length buffer may be null; the engine then receives an empty span and still
             // has data_length to report through.
             if (buffer_length > 0 && buffer == nullptr) return Outcome::fail(KXRC_BUFFER_ERROR);
             return c.get(
                 hobj, md, gmo,
                 {static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(buffer_length)},
                 data_length);
           });
         }),
         cc, reason);
}

}  // extern "C"
