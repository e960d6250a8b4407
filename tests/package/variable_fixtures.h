// variable_fixtures.h: fixture functions that expose the package's single
// variable routines to test scripts: TGETV0(stem), TGETV1(stem),
// TPUTV0(stem, n), TPUTV1(stem, data, n) and TPUTV(name, value); and, for
// single requests, TPOOL(op, name[, value]) through the package's variable
// pool routines and TSYM(op, name[, value]) as the interpreter's own symbolic
// request (op FETCH, ALLOC or SET; the answer is "flags:value").
#pragma once

namespace zolka_test {

// Registers the fixture functions with the interpreter (once per process).
void register_variable_fixtures();

}  // namespace zolka_test
