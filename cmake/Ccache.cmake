find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # juce_core expands __DATE__; without time_macros sloppiness nothing would hit.
  set(CCACHE_LAUNCH ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_LAUNCH})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_LAUNCH})
endif()
