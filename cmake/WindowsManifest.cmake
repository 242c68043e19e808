# zorbant_utf8_code_page(<target>): on Windows, embeds the application
# manifest that makes UTF-8 the process's ANSI code page.  Does nothing on
# other systems, whose code page is UTF-8 already.
if(WIN32)
  enable_language(RC)
  set(ZORBANT_MANIFEST ${PROJECT_SOURCE_DIR}/platform/windows/utf8-code-page.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/platform/windows/utf8-code-page.rc.in
                 ${PROJECT_BINARY_DIR}/utf8-code-page.rc @ONLY)
endif()

function(zorbant_utf8_code_page target)
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/utf8-code-page.rc)
    set_property(SOURCE ${PROJECT_BINARY_DIR}/utf8-code-page.rc APPEND PROPERTY
                 OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/platform/windows/utf8-code-page.manifest)
  endif()
endfunction()
