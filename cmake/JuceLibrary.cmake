# A static library that compiles JUCE modules keeps their include paths and
# definitions private. This wraps it in an interface target that hands them on,
# so executables can use the library's JUCE without compiling JUCE again.
function(corvalune_export_juce_library name library)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${library})
  target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
  target_link_libraries(${name} INTERFACE corvalune_warning_exceptions)
endfunction()
