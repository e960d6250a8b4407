// variable_fixtures.cpp: the fixture functions of variable_fixtures.h.
#include "tests/package/variable_fixtures.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/frame.h"
#include "core/number.h"
#include "core/var_name.h"
#include "core/variable_pool.h"
#include "core/variables.h"

namespace {

// Passes the length along with the pointer, so a NUL byte inside the text does not end the answer.
APIRET answer(PRXSTRING result, const std::string& text) {
  return zolka::deliver_result(result, text.data(), text.size());
}

APIRET APIENTRY tgetv0(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  // A nonzero return makes the interpreter raise an error in the script instead of handing back a
  // result; the other fixtures refuse bad arguments the same way.
  if (argc != 1) return 40;
  // A marker value: if get_var0 left the number alone, the script would see 12345 and not a
  // believable 0.
  uint32_t number = 12345;
  zolka::get_var0(argv[0], &number);
  return answer(result, std::to_string(number));
}

APIRET APIENTRY tgetv1(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc != 1) return 40;
  RXSTRING value;
  zolka::get_var1(argv[0], &value);
  // The bytes are copied before release_fetched gives the storage back. A std::string must not be
  // built from a null pointer, hence the empty literal, which is only valid with a length of 0.
  std::string text(value.strptr ? value.strptr : "", value.strlength);
  zolka::release_fetched(&value);
  return answer(result, text);
}

APIRET APIENTRY tputv0(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc != 2) return 40;
  // The cast wraps modulo 2^32, so an argument of -1 is stored as 4294967295.
  zolka::put_var0(argv[0],
                  static_cast<uint32_t>(zolka::parse_number(argv[1].strptr, argv[1].strlength)));
  return answer(result, "");
}

APIRET APIENTRY tputv1(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc != 3) return 40;
  size_t length = static_cast<uint32_t>(zolka::parse_number(argv[2].strptr, argv[2].strlength));
  // Keeps put_var1 from reading past the argument. A smaller length is allowed and sets just the
  // leading bytes: 5 with an 8-byte argument sets the first five. A length of -1 has wrapped to
  // 4294967295 and is refused here unless the data is that long.
  if (length > argv[1].strlength) return 40;
  zolka::put_var1(argv[0], length, argv[1].strptr);
  return answer(result, "");
}

APIRET APIENTRY tputv(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc != 2) return 40;
  zolka::put_var(argv[0], argv[1]);
  return answer(result, "");
}

// The answer of a request: its return flags, a colon, the value fetched.
APIRET answer_request(PRXSTRING result, ULONG rc, const char* value, size_t length) {
  return answer(result, std::to_string(rc) + ":" + std::string(value ? value : "", length));
}

// TPOOL(op, name[, value]): one request of the package's variable pool
// routines.  op FETCH fetches into a 600-byte buffer, ALLOC into storage the
// interpreter allocates, SET sets symbolically.
APIRET APIENTRY tpool(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  // Only op and name are required up front; SET checks for its third argument itself.
  if (argc < 2) return 40;
  const std::string op(argv[0].strptr, argv[0].strlength);
  const char* name = argv[1].strptr;
  const size_t name_length = argv[1].strlength;
  if (op == "FETCH") {
    char value[zolka::kBufferSize];
    size_t length = 0;
    ULONG rc = zolka::pool_fetch_into(name, name_length, value, sizeof value, &length);
    return answer_request(result, rc, value, length);
  }
  if (op == "ALLOC") {
    RXSTRING value;
    ULONG rc = zolka::pool_fetch_allocated(name, name_length, &value);
    // The answer has to be built while the fetched storage still exists, so its return code is
    // kept until after the release.
    APIRET answered = answer_request(result, rc, value.strptr, value.strlength);
    zolka::release_fetched(&value);
    return answered;
  }
  // SET without a value, like an unknown op, falls through to the error return at the end.
  if (op == "SET" && argc == 3) {
    ULONG rc = zolka::pool_set(name, name_length, argv[2].strptr, argv[2].strlength);
    return answer_request(result, rc, "", 0);
  }
  return 40;
}

// TSYM(op, name[, value]): the same request made as the interpreter's own
// symbolic request on the name as given.
APIRET APIENTRY tsym(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc < 2) return 40;
  const std::string op(argv[0].strptr, argv[0].strlength);
  SHVBLOCK block;
  // Zeroing leaves shvnext null, so the request stands alone in its chain. It also leaves the
  // value pointer null, which for ALLOC asks the interpreter to allocate the storage.
  std::memset(&block, 0, sizeof block);
  block.shvname = argv[1];
  block.shvnamelen = argv[1].strlength;
  char value[zolka::kBufferSize];
  if (op == "FETCH" || op == "ALLOC") {
    block.shvcode = RXSHV_SYFET;
    if (op == "FETCH") {
      // The block starts with the full buffer size as its value length, so a request that left it
      // unchanged would answer with zero bytes and not with whatever was on the stack.
      std::memset(value, 0, sizeof value);
      block.shvvalue.strptr = value;
      block.shvvalue.strlength = sizeof value;
      block.shvvaluelen = sizeof value;
    }
    ULONG rc = RexxVariablePool(&block);
    APIRET answered = answer_request(result, rc, block.shvvalue.strptr, block.shvvalue.strlength);
    // Only ALLOC may free: for FETCH the pointer leads to the local array above.
    if (op == "ALLOC" && block.shvvalue.strptr != nullptr) RexxFreeMemory(block.shvvalue.strptr);
    return answered;
  }
  if (op == "SET" && argc == 3) {
    block.shvcode = RXSHV_SYSET;
    block.shvvalue = argv[2];
    block.shvvaluelen = argv[2].strlength;
    return answer_request(result, RexxVariablePool(&block), "", 0);
  }
  return 40;
}

}  // namespace

namespace zolka_test {

// Registrations are per thread in the interpreter.
void register_variable_fixtures() {
  // The flag is per thread to match the registrations. A new thread starts with false and
  // registers for itself; a second call on the same thread returns at once.
  thread_local bool registered = false;
  if (registered) return;
  RexxRegisterFunctionExe("TGETV0", tgetv0);
  RexxRegisterFunctionExe("TGETV1", tgetv1);
  RexxRegisterFunctionExe("TPUTV0", tputv0);
  RexxRegisterFunctionExe("TPUTV1", tputv1);
  RexxRegisterFunctionExe("TPUTV", tputv);
  RexxRegisterFunctionExe("TPOOL", tpool);
  RexxRegisterFunctionExe("TSYM", tsym);
  registered = true;
}

}  // namespace zolka_test
