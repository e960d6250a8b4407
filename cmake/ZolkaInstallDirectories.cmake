# ZolkaInstallDirectories: which directories an install made, so that
# uninstall can take them away again, and nothing else.  Directories that
# were there before the first install (/usr/local/bin, a man directory the
# system made) are never recorded and so never removed.
#
#   zolka_record_new_directories(PREFIX "REL;REL..." RECORD)
#     at install time, before any file is copied: every REL under PREFIX,
#     every directory between them and PREFIX, and PREFIX with the
#     directories above it, that does not exist yet is added to RECORD;
#     what RECORD already lists and still exists stays in it.
#   zolka_remove_recorded_directories(RECORD)
#     at uninstall time: removes every directory RECORD lists that is
#     empty, deepest first.

function(zolka_record_new_directories prefix relative_dirs record)
  set(recorded)
  if(EXISTS "${record}")
    file(STRINGS "${record}" previous)
    foreach(dir IN LISTS previous)
      if(IS_DIRECTORY "${dir}")
        list(APPEND recorded "${dir}")
      endif()
    endforeach()
  endif()
  set(candidates)
  foreach(rel IN LISTS relative_dirs)
    set(dir "${prefix}/${rel}")
    while(NOT dir STREQUAL "/" AND NOT dir STREQUAL "")
      list(APPEND candidates "${dir}")
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES candidates)
  foreach(dir IN LISTS candidates)
    if(NOT EXISTS "${dir}")
      list(APPEND recorded "${dir}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES recorded)
  list(JOIN recorded "\n" text)
  file(WRITE "${record}" "${text}\n")
endfunction()

function(zolka_remove_recorded_directories record)
  if(NOT EXISTS "${record}")
    return()
  endif()
  file(STRINGS "${record}" dirs)
  # Deepest first: a path's parent is always shorter than the path.
  set(by_length)
  foreach(dir IN LISTS dirs)
    string(LENGTH "${dir}" length)
    string(LENGTH "0000${length}" digits)
    math(EXPR cut "${digits} - 5")
    string(SUBSTRING "0000${length}" ${cut} 5 key)
    list(APPEND by_length "${key}|${dir}")
  endforeach()
  list(SORT by_length ORDER DESCENDING)
  foreach(entry IN LISTS by_length)
    string(REGEX REPLACE "^[0-9]+\\|" "" dir "${entry}")
    if(IS_DIRECTORY "${dir}" AND NOT IS_SYMLINK "${dir}")
      file(GLOB children LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
      if(NOT children)
        file(REMOVE_RECURSE "${dir}")  # empty: nothing but the directory goes
        if(NOT EXISTS "${dir}")
          message(STATUS "Removed ${dir}/")
        endif()
      endif()
    endif()
  endforeach()
  file(REMOVE "${record}")
endfunction()
