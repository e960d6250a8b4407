# ZolkaInstall: what `make install` / `cmake --install` puts where under the
# prefix (CMAKE_INSTALL_PREFIX, /usr/local unless given), and the uninstall
# target.
#
#   lib/libZOLKA.so                 the REXX package (see the add-on directory below)
#   lib/libKXIC32.so.3.0.0          the client library with its queue manager, SONAME
#   lib/libKXIC32.so.3, .so         libKXIC32.so.3, and the name to link C programs against
#   lib/pkgconfig/kxic32.pc         pkg-config --cflags --libs kxic32
#   lib/cmake/KXIC32/               find_package(KXIC32), target KXIC32::KXIC32
#   bin/kxqm                        the admin command
#   include/zolka/                  the client interface: kxic.h and its parts
#   share/man/man1/kxqm.1           kxqm's manual page
#   share/bash-completion/completions/kxqm
#   share/doc/zolka/                README.md, docs/README.md (the guide), docs/kxqm.md,
#                                   docs/performance.md,
#                                   docs/reference/
#                                   and examples/, laid out as in the sources so
#                                   that their links hold
#
# Regina looks for an add-on called NAME as libNAME.so first in the
# directory REGINA_ADDON_DIR names, then in its own add-on directory (for
# Debian's Regina 3.6, /usr/lib/x86_64-linux-gnu/regina-rexx/3.6), then
# wherever the dynamic loader looks.  So the package goes
#   - into Regina's add-on directory when the prefix is Regina's own (/usr);
#   - else into lib/, which for /usr/local the loader searches through its
#     cache (refreshed here with ldconfig, ZolkaLoaderCache.cmake); for any
#     other prefix scripts run with REGINA_ADDON_DIR=<prefix>/lib.
# ZOLKA_INSTALL_ADDONDIR overrides the choice.  libZOLKA finds libKXIC32,
# and kxqm its libraries, through their RUNPATH, from any prefix.
#
# Uninstall removes the files install_manifest.txt lists and the
# directories the install made (install_directories.txt), once empty.
include(CMakePackageConfigHelpers)

set(ZOLKA_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/zolka)
set(ZOLKA_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/zolka)

# Regina's own add-on directory: regina-rexx/VERSION beside its library.
get_filename_component(zolka_regina_libdir "${REGINA_LIBRARY}" DIRECTORY)
file(GLOB zolka_regina_addon_dirs LIST_DIRECTORIES true "${zolka_regina_libdir}/regina-rexx/*")
list(FILTER zolka_regina_addon_dirs INCLUDE REGEX "/[0-9][0-9.]*$")
set(zolka_default_addondir ${CMAKE_INSTALL_LIBDIR})
if(zolka_regina_addon_dirs AND CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  list(GET zolka_regina_addon_dirs 0 zolka_regina_addon_dir)
  file(RELATIVE_PATH zolka_default_addondir /usr "${zolka_regina_addon_dir}")
endif()
set(ZOLKA_INSTALL_ADDONDIR "${zolka_default_addondir}" CACHE STRING
    "Where the REXX package libZOLKA.so is installed, relative to the prefix")

set_target_properties(KXIC32 PROPERTIES VERSION ${PROJECT_VERSION}
                                        SOVERSION ${PROJECT_VERSION_MAJOR})
file(RELATIVE_PATH zolka_lib_from_bin /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH zolka_lib_from_addon /${ZOLKA_INSTALL_ADDONDIR} /${CMAKE_INSTALL_LIBDIR})
set_target_properties(ZOLKA PROPERTIES INSTALL_RPATH "$ORIGIN/${zolka_lib_from_addon}")
set_target_properties(kxqm PROPERTIES INSTALL_RPATH "$ORIGIN/${zolka_lib_from_bin}")

# Every directory the install writes into; the ones it has to make are
# recorded for uninstall.
set(zolka_install_dirs ${ZOLKA_INSTALL_ADDONDIR} ${CMAKE_INSTALL_LIBDIR} ${CMAKE_INSTALL_BINDIR}
    ${ZOLKA_INSTALL_INCLUDEDIR} ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    ${CMAKE_INSTALL_LIBDIR}/cmake/KXIC32 ${CMAKE_INSTALL_MANDIR}/man1
    ${CMAKE_INSTALL_DATADIR}/bash-completion/completions ${ZOLKA_INSTALL_DOCDIR}/docs)
foreach(tree docs/reference examples)
  file(GLOB_RECURSE subdirs LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}
       ${PROJECT_SOURCE_DIR}/${tree}/*)
  foreach(subdir ${tree} ${subdirs})
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${subdir})
      list(APPEND zolka_install_dirs ${ZOLKA_INSTALL_DOCDIR}/${subdir})
    endif()
  endforeach()
endforeach()
install(CODE "
  include(\"${PROJECT_SOURCE_DIR}/cmake/ZolkaInstallDirectories.cmake\")
  zolka_record_new_directories(\"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\"
    \"${zolka_install_dirs}\" \"${CMAKE_BINARY_DIR}/install_directories.txt\")
")

install(TARGETS ZOLKA LIBRARY DESTINATION ${ZOLKA_INSTALL_ADDONDIR})
install(TARGETS KXIC32 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS kxqm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES client/kxic.h client/kx_constants.def client/kx_formats.h client/kx_layout_checks.h
              client/kx_reason_meanings.def client/kx_char_attributes.def
        DESTINATION ${ZOLKA_INSTALL_INCLUDEDIR})

# pkg-config and CMake package files for programs that use the client library.
file(RELATIVE_PATH ZOLKA_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" ZOLKA_PC_TO_PREFIX "${ZOLKA_PC_TO_PREFIX}")
configure_file(cmake/kxic32.pc.in ${CMAKE_BINARY_DIR}/lib/pkgconfig/kxic32.pc @ONLY)
configure_package_config_file(cmake/KXIC32Config.cmake.in
  ${CMAKE_BINARY_DIR}/lib/cmake/KXIC32/KXIC32Config.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/KXIC32
  PATH_VARS CMAKE_INSTALL_LIBDIR ZOLKA_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/lib/cmake/KXIC32/KXIC32ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/lib/pkgconfig/kxic32.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES ${CMAKE_BINARY_DIR}/lib/cmake/KXIC32/KXIC32Config.cmake
              ${CMAKE_BINARY_DIR}/lib/cmake/KXIC32/KXIC32ConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/KXIC32)

# kxqm's manual page and bash completion, written from its table of commands.
install(FILES ${ZOLKA_KXQM_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ZOLKA_KXQM_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The documents for script writers and administrators, laid out as in the
# sources; docs/testing.md, docs/architecture.md and the reference's generator
# are for developers.
install(FILES README.md DESTINATION ${ZOLKA_INSTALL_DOCDIR})
install(FILES docs/README.md docs/kxqm.md docs/performance.md DESTINATION ${ZOLKA_INSTALL_DOCDIR}/docs)
install(DIRECTORY docs/reference DESTINATION ${ZOLKA_INSTALL_DOCDIR}/docs)
install(DIRECTORY examples DESTINATION ${ZOLKA_INSTALL_DOCDIR})

install(CODE "
  include(\"${PROJECT_SOURCE_DIR}/cmake/ZolkaLoaderCache.cmake\")
  zolka_refresh_loader_cache(\"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\")
")

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -DDIRECTORIES=${CMAKE_BINARY_DIR}/install_directories.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/ZolkaUninstall.cmake
  COMMENT "Removing the files that install_manifest.txt lists"
  VERBATIM)
