# ZolkaInstall: what `make install` / `cmake --install` puts where under the
# prefix (CMAKE_INSTALL_PREFIX, /usr/local unless given), and the uninstall
# target.
#
#   lib/libZOLKA.so                 the REXX package (unversioned: regina opens it by name)
#   lib/libKXIC32.so.3.0.0          the client library with its queue manager, SONAME
#   lib/libKXIC32.so.3, .so         libKXIC32.so.3, and the name to link C programs against
#   bin/kxqm                        the admin command
#   include/zolka/                  the client interface: kxic.h and its parts
#   share/doc/zolka/                README, the reference (docs/) and the examples
#
# libZOLKA finds libKXIC32 beside it, and kxqm the libraries in ../lib,
# through their RUNPATH, from any prefix.  Regina itself finds libZOLKA.so
# only in a directory the dynamic loader searches: installing into one of
# those (/usr/local/lib, /usr/lib) refreshes the loader's cache with ldconfig
# (ZolkaLoaderCache.cmake); for another prefix, scripts run with
# LD_LIBRARY_PATH=<prefix>/lib.

set(ZOLKA_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/zolka)

set_target_properties(KXIC32 PROPERTIES VERSION ${PROJECT_VERSION}
                                        SOVERSION ${PROJECT_VERSION_MAJOR})
file(RELATIVE_PATH zolka_lib_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(ZOLKA PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(kxqm PROPERTIES INSTALL_RPATH "$ORIGIN/${zolka_lib_from_bin}")

install(TARGETS ZOLKA KXIC32 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS kxqm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES client/kxic.h client/kx_constants.def client/kx_formats.h client/kx_layout_checks.h
              client/kx_reason_meanings.def
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zolka)
install(FILES README.md DESTINATION ${ZOLKA_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${ZOLKA_INSTALL_DOCDIR} PATTERN generator EXCLUDE)
install(DIRECTORY examples/ DESTINATION ${ZOLKA_INSTALL_DOCDIR}/examples)

install(CODE "
  include(\"${PROJECT_SOURCE_DIR}/cmake/ZolkaLoaderCache.cmake\")
  zolka_refresh_loader_cache(\"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\")
")

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/ZolkaUninstall.cmake
  COMMENT "Removing the files that install_manifest.txt lists"
  VERBATIM)
