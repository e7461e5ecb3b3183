# -DCORVALUNE_SANITIZE=address,undefined or -DCORVALUNE_SANITIZE=thread
set(CORVALUNE_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined | thread)")
if(CORVALUNE_SANITIZE)
  add_compile_options(-fsanitize=${CORVALUNE_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${CORVALUNE_SANITIZE})
  if(CORVALUNE_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()
