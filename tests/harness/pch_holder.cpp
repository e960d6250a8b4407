// pch_holder.cpp: the program that GoogleTest's header is precompiled for
// (tests/CMakeLists.txt); the test executables reuse its precompiled header.
int main() {
  return 0;
}
