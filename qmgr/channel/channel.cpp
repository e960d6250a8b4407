// channel.cpp: running a channel (the protocol is described in channel.h).
#include "channel/channel.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "engine/channel_endpoint.h"
#include "engine/message_formats.h"
#include "engine/names.h"

namespace kxqm::channel {

namespace {

// One message taken from the transmission queue.
struct Taken {
  // The number get_for_channel reports for the message; move_batch collects these so that the
  // receiving side can record which messages the batch held.
  std::int64_t seq = 0;
  KXMD md{};                       // the transmission message's descriptor
  std::vector<std::uint8_t> data;  // header and data
};

// Gives the bare number, used where no more helpful text exists for the failure.
std::string reason_text(KXLONG reason) {
  return "reason " + std::to_string(reason);
}

// Singles out the one failure the operator can cure with a command; any other reason is shown by
// its number.
std::string connect_failure(const std::string& qmgr, KXLONG reason) {
  if (reason == KXRC_Q_MGR_NAME_ERROR)
    return "cannot connect: queue manager '" + qmgr +
           "' does not exist; create it with 'kxqm create " + qmgr + "'";
  return "cannot connect to queue manager '" + qmgr + "' (" + reason_text(reason) + ")";
}

// Failures that say nothing about the message but about the moment: the
// channel stops rather than dead-letter a message because of them.
bool passing_trouble(KXLONG reason) {
  // Any reason not listed here is held against the message itself, which deliver then discards or
  // dead-letters. Adding a reason therefore turns a per-message failure into one that backs out
  // the batch and ends the run.
  return reason == KXRC_RESOURCE_PROBLEM || reason == KXRC_STORAGE_NOT_AVAILABLE ||
         reason == KXRC_Q_SPACE_NOT_AVAILABLE || reason == KXRC_UNEXPECTED_ERROR ||
         reason == KXRC_OBJECT_DAMAGED || reason == KXRC_CONNECTION_BROKEN;
}

class ChannelRun {
 public:
  // The record key joins the sending queue manager and the channel name, so two senders with a
  // channel of the same name keep separate records on one receiver. For example, source QM1 and
  // channel TO.B give "QM1/TO.B". Changing this form would make remove_in_doubt miss a record
  // written under the old one.
  explicit ChannelRun(const ChannelOptions& o)
      : options_(o), record_key_(o.source_qmgr + "/" + o.name) {}

  ChannelReport run();

 private:
  bool start();
  void stop(KXLONG qualifier, KXLONG error);
  // Always returns false, so a caller can record the failure and leave in one statement. The error
  // kept in stop_error_ is later passed to both ends' stop reports.
  bool fail(const std::string& message, KXLONG error = KXRC_UNEXPECTED_ERROR) {
    report_.ok = false;
    report_.error = message;
    stop_error_ = error;
    return false;
  }
  bool remove_in_doubt();
  // Moves one batch; false when the channel must stop, *empty when there
  // was nothing to move.
  bool move_batch(bool* empty);
  // Puts one message on the receiving side, or on its dead-letter queue.
  bool deliver(const Taken& message);
  // Returns an open handle, or 0 with *reason set; *reason is left alone on success.
  KXHOBJ destination(const std::string& queue, const std::string& qmgr, KXLONG* reason);

  ChannelOptions options_;
  std::string record_key_;
  std::unique_ptr<ChannelEndpoint> source_;
  std::unique_ptr<ChannelEndpoint> dest_;
  KXHOBJ xmit_ = 0;
  // Handles stay open for the whole run, keyed by queue and queue manager name, so that each
  // destination is opened once rather than once per message.
  std::map<std::pair<std::string, std::string>, KXHOBJ> destinations_;
  ChannelReport report_;
  KXLONG stop_error_ = KXRC_NONE;
  // Set only once this run holds the claim; it decides whether stop may release the channel, and
  // whether a failed start still calls stop.
  bool claimed_ = false;
};

// Connects both ends, checks the transmission queue, claims the channel, and only then opens the
// queue and clears the in-doubt batch. The claim must come before remove_in_doubt, or two
// processes could work on the same record and queue at once.
bool ChannelRun::start() {
  Outcome o = ChannelEndpoint::connect(options_.source_qmgr, &source_);
  if (o.failed()) return fail(connect_failure(options_.source_qmgr, o.reason));
  o = ChannelEndpoint::connect(options_.dest_qmgr, &dest_);
  if (o.failed()) return fail(connect_failure(options_.dest_qmgr, o.reason));
  // The definition is checked before the claim, so a wrong queue name or usage fails with advice
  // and without having touched the channel.
  QueueDefinition xmit;
  if (source_->connection().find_queue(options_.xmit_queue, &xmit).failed())
    return fail("queue '" + options_.xmit_queue + "' does not exist on '" + options_.source_qmgr +
                "'; define it with 'kxqm define " + options_.source_qmgr + " " +
                options_.xmit_queue + " --usage transmission'");
  if (xmit.get(QueueInt::kQueueType) != KXQT_LOCAL ||
      xmit.get(QueueInt::kUsage) != KXUS_TRANSMISSION)
    return fail("queue '" + options_.xmit_queue +
                "' is not a transmission queue; alter it with 'kxqm alter " + options_.source_qmgr +
                " " + options_.xmit_queue + " --usage transmission'");
  o = source_->claim_channel(options_.name);
  if (o.failed())
    return fail("channel '" + options_.name +
                "' is being run by another process; wait for it to end");
  claimed_ = true;
  KXOD od;
  kx_init_od(&od);
  pad_into_field(od.ObjectName, sizeof od.ObjectName, options_.xmit_queue);
  o = source_->connection().open(&od, KXOO_INPUT_SHARED, &xmit_);
  if (o.failed())
    return fail("cannot open '" + options_.xmit_queue + "' for input (" + reason_text(o.reason) +
                ")");
  // This must finish before the first get, because a batch that was delivered but not committed
  // here is back on the queue and would otherwise be sent again.
  if (!remove_in_doubt()) return false;
  source_->report_started(options_.name, options_.xmit_queue, options_.dest_qmgr);
  dest_->report_started(options_.name, options_.xmit_queue, options_.source_qmgr);
  return true;
}

// The record names the last batch the receiver committed. If that batch held 41, 42 and 43 and the
// sender's commit was lost, all three are found and removed, and in_doubt_removed becomes 3. After
// a normal end none of them is on the queue, so the loop changes nothing.
bool ChannelRun::remove_in_doubt() {
  std::vector<std::int64_t> delivered;
  Outcome o = dest_->last_channel_batch(record_key_, &delivered);
  if (o.failed()) return fail("cannot read the channel's record on '" + options_.dest_qmgr + "'");
  for (std::int64_t seq : delivered) {
    bool removed = false;
    o = source_->remove_message(xmit_, seq, &removed);
    if (o.failed())
      return fail("cannot remove a delivered message from '" + options_.xmit_queue + "' (" +
                  reason_text(o.reason) + ")");
    if (removed) ++report_.in_doubt_removed;
  }
  return true;
}

KXHOBJ ChannelRun::destination(const std::string& queue, const std::string& qmgr, KXLONG* reason) {
  auto key = std::make_pair(queue, qmgr);
  // Only successful opens are cached, so a destination that failed is tried again for the next
  // message addressed to it.
  if (auto it = destinations_.find(key); it != destinations_.end()) return it->second;
  KXOD od;
  kx_init_od(&od);
  pad_into_field(od.ObjectName, sizeof od.ObjectName, queue);
  // The queue manager name is filled in only when it differs from the receiver's own; otherwise
  // the field stays as kx_init_od set it.
  if (qmgr != dest_->connection().qmgr().name)
    pad_into_field(od.ObjectQMgrName, sizeof od.ObjectQMgrName, qmgr);
  KXHOBJ h = 0;
  // Permission to set all context is needed because deliver puts with KXPMO_SET_ALL_CONTEXT, which
  // carries the original descriptor's context along.
  Outcome o = dest_->connection().open(&od, KXOO_OUTPUT | KXOO_SET_ALL_CONTEXT, &h);
  if (o.failed()) {
    *reason = o.reason;
    return 0;
  }
  destinations_[key] = h;
  return h;
}

// True means the message is settled, whether put, discarded or dead-lettered, and the batch may go
// on. False means fail has been called and move_batch must back out both sides.
bool ChannelRun::deliver(const Taken& message) {
  KXXQH header;
  KXLONG reason = KXRC_NONE;
  std::string queue, qmgr;
  // Until the header has been read, the transmission message's own descriptor and whole data stand
  // in, so a message with an unreadable header is dead-lettered just as it was found.
  KXMD md = message.md;
  std::span<const std::uint8_t> body(message.data);
  if (!read_xmit_header(message.data, &header)) {
    reason = KXFB_XMIT_Q_MSG_ERROR;
  } else {
    queue = name_from_field(header.RemoteQName, sizeof header.RemoteQName);
    qmgr = name_from_field(header.RemoteQMgrName, sizeof header.RemoteQMgrName);
    // From here the descriptor embedded in the header is used, and the body is a view into
    // message.data past the header, not a copy.
    md = header.MsgDesc;
    body = body.subspan(sizeof(KXXQH));
    // An empty queue manager name means the receiver itself. Substituting its name here gives both
    // spellings the same key in destinations_.
    KXHOBJ h = destination(queue, qmgr.empty() ? dest_->connection().qmgr().name : qmgr, &reason);
    if (h != 0) {
      KXPMO pmo;
      kx_init_pmo(&pmo);
      pmo.Options = KXPMO_SYNCPOINT | KXPMO_SET_ALL_CONTEXT;
      // The put works on a copy, since it takes a pointer it can write through; md must still be
      // the sender's descriptor if a report or a dead letter follows.
      KXMD put_md = md;
      Outcome o = dest_->connection().put(h, &put_md, &pmo, body);
      if (!o.failed()) {
        ++report_.moved;
        return true;
      }
      reason = o.reason;
    }
  }
  if (passing_trouble(reason))
    return fail("cannot put a message on '" + queue + "' (" + reason_text(reason) + ")", reason);
  // The queue name is empty when the header could not be read; then the descriptor is not the
  // sender's, so neither its report options nor its discard option is followed.
  if (!queue.empty()) {
    // The sender hears of it, if it asked, from the receiving side; the
    // message is then dropped if its sender would rather have it so.
    dest_->report_exception(md, body, reason);
    if (md.Report & KXRO_DISCARD_MSG) {
      ++report_.discarded;
      return true;
    }
  }
  Outcome o = dest_->dead_letter({&md, body, reason, queue, qmgr}, options_.name);
  if (o.failed())
    return fail("a message for '" + queue + "' could not be put there (" + reason_text(reason) +
                    ") nor on the dead-letter queue of '" + options_.dest_qmgr +
                    "'; it stays on '" + options_.xmit_queue + "'",
                reason);
  ++report_.dead_lettered;
  return true;
}

bool ChannelRun::move_batch(bool* empty) {
  // Holds the numbers of this batch in the order taken; it being empty at the end means there is
  // nothing to commit on either side.
  std::vector<std::int64_t> seqs;
  *empty = true;
  // With a batch size of 50 and 120 messages waiting, successive calls move 50, 50 and 20; a
  // fourth finds nothing within the wait, leaves *empty true and ends the run.
  for (int i = 0; i < options_.batch_size; ++i) {
    Taken t;
    if (i == 0 && options_.stop_requested && options_.stop_requested()) {
      report_.stopped_on_request = true;
      return false;
    }
    // Only the first get waits. Later ones take what is already there, so a partly filled batch is
    // committed at once instead of holding its messages during a wait.
    auto wait = i == 0 ? options_.wait : std::chrono::milliseconds(0);
    Outcome o = source_->get_for_channel(xmit_, &t.md, &t.data, &t.seq, wait);
    if (o.reason == KXRC_NO_MSG_AVAILABLE) break;
    if (o.reason == KXRC_CONNECTION_STOPPING) {
      // Only the first get of a batch waits: nothing of this batch is held.
      report_.stopped_on_request = true;
      return false;
    }
    if (o.failed()) {
      source_->connection().backout();
      dest_->connection().backout();
      return fail("cannot get from '" + options_.xmit_queue + "' (" + reason_text(o.reason) + ")",
                  o.reason);
    }
    *empty = false;
    seqs.push_back(t.seq);
    if (!deliver(t)) {
      dest_->connection().backout();
      source_->connection().backout();
      return false;
    }
  }
  if (seqs.empty()) return true;
  // The record goes into the same unit of work as the puts, so it exists exactly when the messages
  // do. Recording after the commit would leave a gap in which a crash causes duplicates.
  Outcome o = dest_->record_channel_batch(record_key_, seqs);
  if (!o.failed()) o = dest_->connection().commit();
  if (o.failed()) {
    dest_->connection().backout();
    source_->connection().backout();
    return fail("cannot commit on '" + options_.dest_qmgr + "' (" + reason_text(o.reason) + ")",
                o.reason);
  }
  // From here the batch has arrived; if this commit is lost, the next run
  // removes the batch from the transmission queue.
  o = source_->connection().commit();
  // Nothing is backed out on the receiving side here, since its commit is already done; the record
  // it holds lets the next run settle the matter.
  if (o.failed())
    return fail("cannot commit on '" + options_.source_qmgr + "' (" + reason_text(o.reason) +
                    "); the next run finishes the batch",
                o.reason);
  ++report_.batches;
  if (options_.progress) {
    std::int64_t left = -1;
    // An unreadable depth does not stop the channel, as it serves only the progress callback.
    if (source_->queue_depth(xmit_, &left).failed()) left = -1;
    options_.progress(report_, left);
  }
  return true;
}

// Reports and the release go through the connection, so they must precede disconnect;
// release_channel does nothing once the connection has ended.
void ChannelRun::stop(KXLONG qualifier, KXLONG error) {
  if (source_) {
    source_->report_stopped(options_.name, options_.xmit_queue, options_.dest_qmgr, qualifier,
                            error);
    if (claimed_) source_->release_channel(options_.name);
    source_->connection().disconnect();
  }
  if (dest_) {
    dest_->report_stopped(options_.name, options_.xmit_queue, options_.source_qmgr, qualifier,
                          error);
    dest_->connection().disconnect();
  }
}

ChannelReport ChannelRun::run() {
  if (start()) {
    bool empty = false;
    // The body is empty because move_batch does the work. The loop ends on false, which covers
    // both errors and requested stops, or on an empty batch.
    while (move_batch(&empty) && !empty) {
    }
    // A requested stop leaves report_.ok true, so it is reported as a normal end.
    stop(report_.ok ? KXRQ_CHANNEL_STOPPED_OK : KXRQ_CHANNEL_STOPPED_ERROR, stop_error_);
  } else if (claimed_) {
    stop(KXRQ_CHANNEL_STOPPED_ERROR, stop_error_);
  } else {
    // Without a claim the channel never ran, so no stop is reported; either end may still be null
    // if its connect failed.
    if (source_) source_->connection().disconnect();
    if (dest_) dest_->connection().disconnect();
  }
  return report_;
}

}  // namespace

ChannelReport run_channel(const ChannelOptions& options) {
  return ChannelRun(options).run();
}

}  // namespace kxqm::channel
