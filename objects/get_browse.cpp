// get_browse.cpp: ZOLKAGET and ZOLKABROWSE: one message from an open object
// into a data stem, the 0 variable giving the buffer size on entry and
// receiving the message's full length on return.
#include <cerrno>
#include <cstdlib>

#include "core/data_stem.h"
#include "core/frame.h"
#include "core/trace.h"
#include "objects/handle_checks.h"
#include "objects/object_functions.h"
#include "objects/thread_ownership.h"
#include "records/record_layout.h"
#include "records/stem_converters.h"

namespace zolka {
namespace {

// Takes one message from an open object and hands it to the script through a data stem. Each
// function reads its inputs, has the handle checked, and passes the record with a small callable
// for its own client call to a shared template. The template allocates the buffer, makes the call,
// sets the result, lets the function write back its records, then writes the stem and frees the
// buffer. The order matters, since the stem is written from the buffer. Inputs are read by
// position, so the argument tables and the indexes in the code must agree.
constexpr ArgSpec kGetArgs[] = {
    {"Null handle", "Zero data handle", "dhandle", "the handle of the open object to get from",
     ArgRole::kHandle},
    {"Null data stem var", "Zero data stem var", "vdata",
     "the name of the data stem: its 0 variable gives the buffer size and receives the "
     "message length, its 1 variable receives the bytes",
     ArgRole::kDataInOut},
    {"Null Input MsgDesc", "Zero length Input MsgDesc", "vides",
     "the name of the message descriptor stem whose identifiers select the message",
     ArgRole::kRecordIn, &kMessageDescriptorLayout},
    {"Null Output MsgDesc", "Zero length Output MsgDesc", "vodes",
     "the name of the stem that receives the descriptor of the message got", ArgRole::kRecordOut,
     &kMessageDescriptorLayout},
    {"Null input GMO", "Zero length input GMO", "vigmo", "the name of the get options stem",
     ArgRole::kRecordIn, &kGetOptionsLayout},
    {"Null output GMO", "Zero length output GMO", "vogmo",
     "the name of the stem that receives the get options as the queue manager left them",
     ArgRole::kRecordOut, &kGetOptionsLayout},
};
// Codes are per function: the same bad handle gives -14 from a get and -6 from a browse.
constexpr FailureSpec kGetOutOfRange = handle_out_of_range(-14);
constexpr FailureSpec kGetInvalid = invalid_handle(-15);
// The %lu is filled with the error number that receive_message passes to call.fail, so the
// placeholder and that argument's type must stay matched.
constexpr char kNoBufferText[] = "DosAllocMem failure, RC(%lu) ";
constexpr char kNoBufferCause[] =
    "no storage for a buffer of the size the data stem's 0 variable asks for; the number is "
    "the system's error code";
constexpr FailureSpec kGetNoBuffer = {-16, kNoBufferText, kNoBufferCause};
constexpr const FailureSpec* kGetFailures[] = {
    &kGetOutOfRange,
    &kGetInvalid,
    &kHandleNotOwned,
    &kGetNoBuffer,
};

// Handle and data stem hold positions 0 and 1, as in the get table. A browse takes no descriptor
// or options stems, so it has nothing further to read or write back.
constexpr ArgSpec kBrowseArgs[] = {
    {"Null handle", "Zero data handle", "dhandle",
     "the handle of an object opened with KXOO_BROWSE", ArgRole::kHandle},
    {"Null data stem var", "Zero data stem var", "vdata",
     "the name of the data stem: its 0 variable gives the buffer size and receives the "
     "message length, its 1 variable receives the bytes",
     ArgRole::kDataInOut},
};
constexpr FailureSpec kBrowseOutOfRange = handle_out_of_range(-6);
constexpr FailureSpec kBrowseInvalid = invalid_handle(-7);
constexpr FailureSpec kBrowseNoBuffer = {-8, kNoBufferText, kNoBufferCause};
constexpr const FailureSpec* kBrowseFailures[] = {
    &kBrowseOutOfRange,
    &kBrowseInvalid,
    &kHandleNotOwned,
    &kBrowseNoBuffer,
};

// Declared ahead because the specs below point to these functions before their bodies appear.
void get_message(Call& call);
void browse_message(Call& call);

}  // namespace

constexpr FunctionSpec kGetSpec = {
    .name = "ZOLKAGET",
    .trace_name = "ZOLKAget",
    .category = "GET",
    .args = kGetArgs,
    .argument_trace = ArgumentTrace::kInOrder,
    .needs_connection = true,
    .failures = kGetFailures,
    .work = get_message,
};
constexpr FunctionSpec kBrowseSpec = {
    .name = "ZOLKABROWSE",
    .trace_name = "ZOLKAbrowse",
    .category = "BRO",
    .args = kBrowseArgs,
    .argument_trace = ArgumentTrace::kInOrder,
    .needs_connection = true,
    .failures = kBrowseFailures,
    .work = browse_message,
};
// An incomplete declaration stops the build instead of showing up when a script calls the
// function.
static_assert(is_complete_declaration(kGetSpec) && is_complete_declaration(kBrowseSpec));

namespace {

// A zero-filled buffer of exactly the size the script asked for, released
// whatever happens; its allocation and release are traced in the calling
// function's category.
class MessageBuffer {
 public:
  // Starts with no storage. A requested size of 0 leaves it so, and the other members cope with
  // the null pointer.
  explicit MessageBuffer(const Call& call) : call_(call) {}
  ~MessageBuffer() { std::free(data_); }
  // A copy would hold the same pointer, and the two destructors would free it twice.
  MessageBuffer(const MessageBuffer&) = delete;
  MessageBuffer& operator=(const MessageBuffer&) = delete;

  // False (with *error set) when storage of that size cannot be had.
  bool allocate(uint32_t size, unsigned long* error) {
    size_ = size;
    call_.trace() << "Doing DOS Getmain for " << size << " bytes ";
    // Cleared first so that an error left by some earlier call is not reported as the cause. If
    // calloc fails without setting errno, ENOMEM stands in, so a failure never yields 0.
    errno = 0;
    data_ = static_cast<char*>(std::calloc(size, 1));
    *error = data_ ? 0 : static_cast<unsigned long>(errno ? errno : ENOMEM);
    TraceLine line = call_.trace();
    line << "Dos Getmain RC " << *error << " PTR is ";
    line.address(data_);
    return data_ != nullptr;
  }
  void release() {
    {
      TraceLine line = call_.trace();
      line << "Freemaining area ";
      line.address(data_);
    }
    // Freeing null does nothing, so this also serves a buffer that was never allocated.
    std::free(data_);
    // The destructor still runs after an explicit release; without this reset it would free the
    // block a second time.
    data_ = nullptr;
    call_.trace() << "Dos Freemain RC " << 0;
  }
  char* data() const { return data_; }
  // The bytes the buffer holds of a message of `data_length` bytes.
  size_t bytes_held(KXLONG data_length) const {
    // Read as unsigned, a negative length becomes a very large one and is capped by the buffer
    // size below.
    const uint32_t reported = static_cast<uint32_t>(data_length);
    const uint32_t size = data_ ? size_ : 0;
    // The smaller of the two lengths: with a 100-byte buffer, a 250-byte message gives 100 and a
    // 40-byte one gives 40. Without storage the answer is 0, which keeps the stem write from
    // reading through null.
    return reported < size ? reported : size;
  }

 private:
  const Call& call_;
  char* data_ = nullptr;
  uint32_t size_ = 0;
};

// The course ZOLKAGET and ZOLKABROWSE share once their inputs are read and
// the handle checked: a buffer of the size the data stem asks for, the
// client call `receive` makes through the record, the result, `lay_out` for
// whatever else the function hands back, then the data stem written and
// the buffer released.
template <typename Receive, typename LayOut>
void receive_message(Call& call, QueueObject* record, const DataStem& data, uint32_t size,
                     const FailureSpec& no_buffer, const char* maxdatalen, Receive receive,
                     LayOut lay_out) {
  // The failure has already been decided, by the handle check or before it, so there is nothing to
  // add.
  if (record == nullptr) return;
  MessageBuffer buffer(call);
  unsigned long error = 0;
  // Size 0 skips allocation, and the client call then gets length 0 with a null buffer.
  if (size != 0 && !buffer.allocate(size, &error)) {
    call.fail(no_buffer, error);
    return;
  }
  call.trace() << maxdatalen << size;
  KXLONG data_length = 0;
  // data_length is preset to 0, so it has a defined value even if the call does not set it.
  receive(*record, static_cast<KXLONG>(size), buffer.data(), &data_length);
  call.trace() << "GET RC " << record->completion_code << " AC " << record->reason_code
               << " Datalen " << data_length;
  call.client_result(record->completion_code, record->reason_code);
  // Runs whatever the completion code, so a get hands its records back after a failed call too.
  lay_out();
  // Two lengths are passed: the message's full length and the bytes really held. For 250 bytes in
  // a 100-byte buffer they are 250 and 100, so the script can learn the size it needs.
  data.write(static_cast<uint32_t>(data_length), buffer.data(), buffer.bytes_held(data_length));
  buffer.release();
}

// The descriptor and options are read from arguments 2 and 4, changed in place by the client call,
// and written to arguments 3 and 5.
void get_message(Call& call) {
  const int32_t number = call.number(0);
  KXMD md;
  KXGMO gmo;
  read_record(call, 2, &md);
  read_record(call, 4, &gmo);
  const DataStem data(call.arg(1));
  const uint32_t size = data.read_length();
  // checked_record returns null if the call has failed by now, so a failure recorded while reading
  // the inputs keeps its own code and no message is taken.
  receive_message(
      call, checked_record(call, number, kGetOutOfRange, kGetInvalid), data, size, kGetNoBuffer,
      "GET Maxdatalen is ",
      [&](QueueObject& record, KXLONG length, void* buffer, KXLONG* data_length) {
        // Captured by reference, so what the client call stores in md and gmo is what the second
        // callable writes out.
        record.get_call(&md, &gmo, length, buffer, data_length);
      },
      [&] {
        write_record(call, 3, md);
        write_record(call, 5, gmo);
      });
}

// Same course as a get, but without records: the second callable is empty, and the script gets
// back only the result and the data stem.
void browse_message(Call& call) {
  const int32_t number = call.number(0);
  const DataStem data(call.arg(1));
  const uint32_t size = data.read_length();
  receive_message(
      call, checked_record(call, number, kBrowseOutOfRange, kBrowseInvalid), data, size,
      kBrowseNoBuffer, "BROWSE Maxdatalen is ",
      [](QueueObject& record, KXLONG length, void* buffer, KXLONG* data_length) {
        record.browse_call(length, buffer, data_length);
      },
      [] {});
}

}  // namespace
}  // namespace zolka
