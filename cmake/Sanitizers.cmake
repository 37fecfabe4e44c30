if(TALMORIN_SANITIZE)
  add_compile_options(-fsanitize=${TALMORIN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TALMORIN_SANITIZE})
endif()
