# ZolkaOptions: compiler settings shared by every target of the project:
# warnings, the package's no-exceptions rule, and the sanitizer switch.

# Warnings for every target that links zolka_warnings.
add_library(zolka_warnings INTERFACE)
target_compile_options(zolka_warnings INTERFACE -Wall -Wextra -Wshadow -Wformat=2 -Wno-unused-parameter)

# The REXX package: plain routines, no exceptions, only the entry points exported.
add_library(zolka_package_options INTERFACE)
target_link_libraries(zolka_package_options INTERFACE zolka_warnings)
target_include_directories(zolka_package_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/client)
target_compile_options(zolka_package_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>
                                                       -fvisibility=hidden)

# Sanitizers, chosen with -DZOLKA_SANITIZE=address or =thread.
set(ZOLKA_SANITIZE_FLAGS "")
if(ZOLKA_SANITIZE STREQUAL "address")
  set(ZOLKA_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(ZOLKA_SANITIZE STREQUAL "thread")
  set(ZOLKA_SANITIZE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT ZOLKA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZOLKA_SANITIZE must be empty, 'address' or 'thread'")
endif()
if(ZOLKA_SANITIZE_FLAGS)
  # -O1 with line tables only: reports name file and line, and an
  # instrumented build compiles in a third of the time of -O2 -g.
  add_compile_options(${ZOLKA_SANITIZE_FLAGS} -O1 -g1)
  add_link_options(${ZOLKA_SANITIZE_FLAGS})
endif()
