# Additional clean files
cmake_minimum_required(VERSION 3.16)

if("${CONFIG}" STREQUAL "" OR "${CONFIG}" STREQUAL "RelWithDebInfo")
  file(REMOVE_RECURSE
  "src/CMakeFiles/tarvenix_autogen.dir/AutogenUsed.txt"
  "src/CMakeFiles/tarvenix_autogen.dir/ParseCache.txt"
  "src/CMakeFiles/tarvenix_core_autogen.dir/AutogenUsed.txt"
  "src/CMakeFiles/tarvenix_core_autogen.dir/ParseCache.txt"
  "src/tarvenix_autogen"
  "src/tarvenix_core_autogen"
  "tests/CMakeFiles/tst_perfil_autogen.dir/AutogenUsed.txt"
  "tests/CMakeFiles/tst_perfil_autogen.dir/ParseCache.txt"
  "tests/tst_perfil_autogen"
  )
endif()
