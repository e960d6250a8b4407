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
constexpr FailureSpec kGetOutOfRange = handle_out_of_range(-14);
constexpr FailureSpec kGetInvalid = invalid_handle(-15);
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

void get_message(Call& call);
void browse_message(Call& call);

}  // namespace

constexpr FunctionSpec kGetSpec = {
    .name = "ZOLKAGET",
    .trace_name = "ZOLKAget",
    .category = "GET",
    .args = kGetArgs,
    .argument_trace = ArgumentTrace::kInOrder,
    .connection_probe = isthreadconn,
    .failures = kGetFailures,
    .work = get_message,
};
constexpr FunctionSpec kBrowseSpec = {
    .name = "ZOLKABROWSE",
    .trace_name = "ZOLKAbrowse",
    .category = "BRO",
    .args = kBrowseArgs,
    .argument_trace = ArgumentTrace::kInOrder,
    .connection_probe = isthreadconn,
    .failures = kBrowseFailures,
    .work = browse_message,
};
static_assert(is_complete_declaration(kGetSpec) && is_complete_declaration(kBrowseSpec));

namespace {

// A zero-filled buffer of exactly the size the script asked for, released
// whatever happens.
class MessageBuffer {
 public:
  ~MessageBuffer() { std::free(data_); }
  // False (with *error set) when storage of that size cannot be had.
  bool allocate(const char* category, uint32_t size, unsigned long* error) {
    size_ = size;
    TraceLine(category) << "Doing DOS Getmain for " << size << " bytes ";
    errno = 0;
    data_ = static_cast<char*>(std::calloc(size, 1));
    *error = data_ ? 0 : static_cast<unsigned long>(errno ? errno : ENOMEM);
    TraceLine line(category);
    line << "Dos Getmain RC " << *error << " PTR is ";
    line.address(data_);
    return data_ != nullptr;
  }
  void release(const char* category) {
    {
      TraceLine line(category);
      line << "Freemaining area ";
      line.address(data_);
    }
    std::free(data_);
    data_ = nullptr;
    TraceLine(category) << "Dos Freemain RC " << 0;
  }
  char* data() const { return data_; }
  uint32_t size() const { return data_ ? size_ : 0; }

 private:
  char* data_ = nullptr;
  uint32_t size_ = 0;
};

// The bytes the buffer holds of a message of `data_length` bytes.
size_t bytes_held(const MessageBuffer& buffer, KXLONG data_length) {
  const uint32_t reported = static_cast<uint32_t>(data_length);
  return reported < buffer.size() ? reported : buffer.size();
}

void trace_outcome(const char* category, const QueueObject& record, KXLONG data_length) {
  TraceLine(category) << "GET RC " << record.completion_code << " AC " << record.reason_code
                      << " Datalen " << data_length;
}

void get_message(Call& call) {
  const int32_t number = call.number(0);
  KXMD md;
  KXGMO gmo;
  read_record(call, 2, &md);
  read_record(call, 4, &gmo);
  const DataStem data(call.arg(1));
  const uint32_t size = data.read_length();

  QueueObject* record = checked_record(call, number, kGetOutOfRange, kGetInvalid);
  if (record == nullptr) return;
  MessageBuffer buffer;
  unsigned long error = 0;
  if (size != 0 && !buffer.allocate("GET", size, &error)) {
    call.fail(kGetNoBuffer, error);
    return;
  }
  TraceLine("GET") << "GET Maxdatalen is " << size;
  KXLONG data_length = 0;
  record->get_call(&md, &gmo, static_cast<KXLONG>(size), buffer.data(), &data_length);
  trace_outcome("GET", *record, data_length);
  call.client_result(record->completion_code, record->reason_code);
  write_record(call, 3, md);
  write_record(call, 5, gmo);
  data.write(static_cast<uint32_t>(data_length), buffer.data(), bytes_held(buffer, data_length));
  buffer.release("GET");
}

void browse_message(Call& call) {
  const int32_t number = call.number(0);
  const DataStem data(call.arg(1));
  const uint32_t size = data.read_length();

  QueueObject* record = checked_record(call, number, kBrowseOutOfRange, kBrowseInvalid);
  if (record == nullptr) return;
  MessageBuffer buffer;
  unsigned long error = 0;
  if (size != 0 && !buffer.allocate("BRO", size, &error)) {
    call.fail(kBrowseNoBuffer, error);
    return;
  }
  TraceLine("BRO") << "BROWSE Maxdatalen is " << size;
  KXLONG data_length = 0;
  record->browse_call(static_cast<KXLONG>(size), buffer.data(), &data_length);
  trace_outcome("BRO", *record, data_length);
  call.client_result(record->completion_code, record->reason_code);
  data.write(static_cast<uint32_t>(data_length), buffer.data(), bytes_held(buffer, data_length));
  buffer.release("BRO");
}

}  // namespace
}  // namespace zolka
