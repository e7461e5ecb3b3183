# Where Linux packagers expect each format: `cmake --install build --prefix /usr`
# gives /usr/lib/vst3/Corvalune.vst3, /usr/lib/lv2/Corvalune.lv2, /usr/bin/Corvalune
# and /usr/share/applications/corvalune.desktop. Nothing else is installed.
set(CORVALUNE_ARTEFACTS ${CMAKE_BINARY_DIR}/Corvalune_artefacts/$<CONFIG>)

install(DIRECTORY ${CORVALUNE_ARTEFACTS}/VST3/Corvalune.vst3
  DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS COMPONENT plugins)
install(DIRECTORY ${CORVALUNE_ARTEFACTS}/LV2/Corvalune.lv2
  DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS COMPONENT plugins)
install(PROGRAMS ${CORVALUNE_ARTEFACTS}/Standalone/Corvalune
  DESTINATION bin COMPONENT plugins)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/corvalune.desktop
  DESTINATION share/applications COMPONENT plugins)
