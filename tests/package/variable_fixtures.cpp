// variable_fixtures.cpp: the fixture functions of variable_fixtures.h.
#include "tests/package/variable_fixtures.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/frame.h"
#include "core/number.h"
#include "core/variable_pool.h"
#include "core/variables.h"

namespace {

APIRET answer(PRXSTRING result, const std::string& text) {
  return zolka::deliver_result(result, text.data(), text.size());
}

APIRET APIENTRY tgetv0(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc != 1) return 40;
  uint32_t number = 12345;
  zolka::get_var0(argv[0], &number);
  return answer(result, std::to_string(number));
}

APIRET APIENTRY tgetv1(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc != 1) return 40;
  RXSTRING value;
  zolka::get_var1(argv[0], &value);
  std::string text(value.strptr ? value.strptr : "", value.strlength);
  zolka::release_fetched(&value);
  return answer(result, text);
}

APIRET APIENTRY tputv0(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc != 2) return 40;
  zolka::put_var0(argv[0],
                  static_cast<uint32_t>(zolka::parse_number(argv[1].strptr, argv[1].strlength)));
  return answer(result, "");
}

APIRET APIENTRY tputv1(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc != 3) return 40;
  size_t length = static_cast<uint32_t>(zolka::parse_number(argv[2].strptr, argv[2].strlength));
  if (length > argv[1].strlength) return 40;
  zolka::put_var1(argv[0], length, argv[1].strptr);
  return answer(result, "");
}

APIRET APIENTRY tputv(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc != 2) return 40;
  zolka::put_var(argv[0], argv[1]);
  return answer(result, "");
}

}  // namespace

namespace zolka_test {

// Registrations are per thread in the interpreter.
void register_variable_fixtures() {
  thread_local bool registered = false;
  if (registered) return;
  RexxRegisterFunctionExe("TGETV0", tgetv0);
  RexxRegisterFunctionExe("TGETV1", tgetv1);
  RexxRegisterFunctionExe("TPUTV0", tputv0);
  RexxRegisterFunctionExe("TPUTV1", tputv1);
  RexxRegisterFunctionExe("TPUTV", tputv);
  registered = true;
}

}  // namespace zolka_test
