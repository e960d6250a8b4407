# ZolkaLoaderCache: keeping the dynamic loader's cache up to date when the
# package is installed into, or removed from, a directory the loader
# searches through its cache (/usr/local/lib on Debian).  Regina opens the
# package by name, libZOLKA.so, so that is what makes `regina script.rexx`
# find it without LD_LIBRARY_PATH.  Used at install and uninstall time.

# Directories the loader knows from /etc/ld.so.conf and ld.so.conf.d, plus
# the ones it always searches.
function(zolka_loader_directories out)
  set(directories /lib /usr/lib /lib64 /usr/lib64)
  file(GLOB conf_files /etc/ld.so.conf /etc/ld.so.conf.d/*.conf)
  foreach(conf IN LISTS conf_files)
    file(STRINGS "${conf}" lines)
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      if(line MATCHES "^/")
        list(APPEND directories "${line}")
      endif()
    endforeach()
  endforeach()
  set(${out} "${directories}" PARENT_SCOPE)
endfunction()

# Runs ldconfig when `libdir` is one of those directories and the files went
# to the real system (no DESTDIR); otherwise says how regina will find the
# package.
function(zolka_refresh_loader_cache libdir)
  get_filename_component(libdir "${libdir}" ABSOLUTE)
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
  endif()
  zolka_loader_directories(known)
  list(FIND known "${libdir}" index)
  if(index EQUAL -1)
    message(STATUS "${libdir} is not searched by the loader: run scripts with "
                   "REGINA_ADDON_DIR=${libdir}, and C programs with LD_LIBRARY_PATH=${libdir} "
                   "(or list it in /etc/ld.so.conf.d and run ldconfig)")
    return()
  endif()
  find_program(ZOLKA_LDCONFIG ldconfig PATHS /sbin /usr/sbin NO_CACHE)
  if(NOT ZOLKA_LDCONFIG)
    message(WARNING "ldconfig not found: run it as root so that regina finds libZOLKA.so")
    return()
  endif()
  execute_process(COMMAND "${ZOLKA_LDCONFIG}" RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0)
    message(STATUS "Refreshed the loader cache for ${libdir}")
  else()
    message(WARNING "ldconfig failed (not root?): run it as root so that regina finds "
                    "libZOLKA.so in ${libdir}")
  endif()
endfunction()
