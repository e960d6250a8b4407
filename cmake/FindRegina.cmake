# FindRegina: locates the Regina REXX interpreter library and its SAA API
# header (rexxsaa.h), and defines the imported target Regina::Regina.
find_path(REGINA_INCLUDE_DIR rexxsaa.h)
find_library(REGINA_LIBRARY NAMES regina)
find_program(REGINA_EXECUTABLE NAMES regina)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Regina REQUIRED_VARS REGINA_LIBRARY REGINA_INCLUDE_DIR REGINA_EXECUTABLE)
if(Regina_FOUND AND NOT TARGET Regina::Regina)
  add_library(Regina::Regina UNKNOWN IMPORTED)
  set_target_properties(Regina::Regina PROPERTIES
    IMPORTED_LOCATION "${REGINA_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${REGINA_INCLUDE_DIR}")
endif()
mark_as_advanced(REGINA_INCLUDE_DIR REGINA_LIBRARY REGINA_EXECUTABLE)
