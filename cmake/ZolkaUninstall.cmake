# ZolkaUninstall: removes exactly the files that install_manifest.txt lists,
# the record `make install` / `cmake --install` leaves in the build
# directory, then the directories the install made (once empty), and
# refreshes the loader cache where a library was removed.
#
#   cmake -DMANIFEST=<build>/install_manifest.txt
#         -DDIRECTORIES=<build>/install_directories.txt -P ZolkaUninstall.cmake
# (what `make uninstall` / `cmake --build <build> --target uninstall` runs)
if(NOT MANIFEST OR NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "No install manifest at '${MANIFEST}': nothing was installed from this "
                      "build directory.")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/ZolkaLoaderCache.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/ZolkaInstallDirectories.cmake")

file(STRINGS "${MANIFEST}" installed)
set(library_directories)
foreach(path IN LISTS installed)
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    file(REMOVE "${path}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      message(FATAL_ERROR "Could not remove ${path}")
    endif()
    message(STATUS "Removed ${path}")
    if(path MATCHES "\\.so(\\.[0-9]+)*$")
      get_filename_component(directory "${path}" DIRECTORY)
      list(APPEND library_directories "${directory}")
    endif()
  else()
    message(STATUS "Not there: ${path}")
  endif()
endforeach()
list(REMOVE_DUPLICATES library_directories)
foreach(directory IN LISTS library_directories)
  zolka_refresh_loader_cache("${directory}")
endforeach()
if(DIRECTORIES)
  zolka_remove_recorded_directories("${DIRECTORIES}")
endif()
