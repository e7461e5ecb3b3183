# Runs `cmake --install` of the build folder into a fresh prefix and compares
# the files it lays out with the packaged layout, file by file.
set(prefix ${BUILD_DIR}/install-layout-test)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
set(expected
  bin/Corvalune
  lib/lv2/Corvalune.lv2/dsp.ttl
  lib/lv2/Corvalune.lv2/libCorvalune.so
  lib/lv2/Corvalune.lv2/manifest.ttl
  lib/lv2/Corvalune.lv2/ui.ttl
  lib/vst3/Corvalune.vst3/Contents/x86_64-linux/Corvalune.so
  share/applications/corvalune.desktop)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()

execute_process(COMMAND test -x ${prefix}/bin/Corvalune RESULT_VARIABLE executable)
if(NOT executable EQUAL 0)
  message(FATAL_ERROR "bin/Corvalune is not executable")
endif()

file(STRINGS ${prefix}/share/applications/corvalune.desktop entry)
foreach(line "[Desktop Entry]" "Type=Application" "Name=Corvalune" "Exec=Corvalune")
  list(FIND entry "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "corvalune.desktop lacks \"${line}\"")
  endif()
endforeach()
file(REMOVE_RECURSE ${prefix})
message(STATUS "installed exactly: ${installed}")
