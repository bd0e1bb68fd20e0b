# Writes the program folder's language file "SPRACHE.INI" from the desktop's
# language when the folder has none (in any letter case), as an installer
# would: German for de*, French for fr*, English otherwise. A file that is
# there already is the user's choice and stays as it is.
#   cmake -DPROGRAM_DIR=<folder> -P stage-language.cmake
if(NOT PROGRAM_DIR)
  message(FATAL_ERROR "stage-language: PROGRAM_DIR is not set")
endif()
file(GLOB _existing "${PROGRAM_DIR}/*")
foreach(_f ${_existing})
  get_filename_component(_name "${_f}" NAME)
  string(TOUPPER "${_name}" _upper)
  if(_upper STREQUAL "SPRACHE.INI")
    return()
  endif()
endforeach()
# The language messages are shown in: LANGUAGE (its first entry), then LC_ALL, LC_MESSAGES, LANG.
set(_locale "")
foreach(_var LANGUAGE LC_ALL LC_MESSAGES LANG)
  if(_locale STREQUAL "" AND NOT "$ENV{${_var}}" STREQUAL "")
    set(_locale "$ENV{${_var}}")
  endif()
endforeach()
string(TOLOWER "${_locale}" _locale)
if(_locale MATCHES "^de")
  set(_index 0)
elseif(_locale MATCHES "^fr")
  set(_index 2)
else()
  set(_index 1)
endif()
file(WRITE "${PROGRAM_DIR}/SPRACHE.INI" "[Sprache]\r\nSprache=${_index}\r\n")
