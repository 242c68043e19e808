# The program's version and what ships with it: the version header, the
# Windows version resource, the documents, and the install rules from which
# tools/release.sh makes the packages.  The version is CMake's project
# version; nothing else spells it.
include(GNUInstallDirs)

set(ZORBANT_AUTHORS "The ZORBANT developers")
set(ZORBANT_COPYRIGHT "Copyright (c) 2026 ${ZORBANT_AUTHORS}")
set(ZORBANT_DESCRIPTION "ZORBANT - Musepack encoding with APE tags")
# Windows wants four numbers.
set(ZORBANT_VERSION_COMMAS ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
foreach(part PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND ZORBANT_VERSION_COMMAS 0)
  else()
    list(APPEND ZORBANT_VERSION_COMMAS ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN ZORBANT_VERSION_COMMAS "," ZORBANT_VERSION_COMMAS)

configure_file(${PROJECT_SOURCE_DIR}/cmake/Version.h.in ${PROJECT_BINARY_DIR}/generated/app/Version.h @ONLY)
add_library(zorbant_version INTERFACE)
target_include_directories(zorbant_version INTERFACE ${PROJECT_BINARY_DIR}/generated)

# The same sources give the same bytes in any folder: no build paths in
# what the compiler writes (__FILE__, debug info).  The more specific
# mapping comes last, as the last matching one applies.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
endif()

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(ZORBANT_DOCS ${PROJECT_BINARY_DIR}/docs)

# zorbant_release_program(<target>): what the shipped program carries, and
# its install rules.  On Windows: the version resource, and the files of the
# zip (README.txt and LICENSE.txt with CR LF, for Notepad) at the prefix's
# top.  Elsewhere: bin/, the man page, and the documents Debian asks for.
function(zorbant_release_program target)
  if(WIN32)
    configure_file(${PROJECT_SOURCE_DIR}/platform/windows/version.rc.in ${PROJECT_BINARY_DIR}/version.rc @ONLY)
    target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/version.rc)
    # The symbols are of no use to a user; the tests run the stripped program,
    # the very file the zip holds.
    target_link_options(${target} PRIVATE $<$<CONFIG:Release>:-s>)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt ${ZORBANT_DOCS}/README.txt @ONLY NEWLINE_STYLE CRLF)
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${ZORBANT_DOCS}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
    install(TARGETS ${target} RUNTIME DESTINATION .)
    install(FILES ${ZORBANT_DOCS}/README.txt ${ZORBANT_DOCS}/LICENSE.txt DESTINATION .)
    return()
  endif()

  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(packaging ${PROJECT_SOURCE_DIR}/packaging)
  # gzip -n: no name or time in the header.  The folder is made here, as
  # nothing else makes it when scdoc is missing.
  add_custom_command(OUTPUT ${ZORBANT_DOCS}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZORBANT_DOCS}
    COMMAND sh -c "gzip -9n < '${packaging}/debian/changelog' > '${ZORBANT_DOCS}/changelog.gz'"
    DEPENDS ${packaging}/debian/changelog VERBATIM)
  set(docs ${ZORBANT_DOCS}/changelog.gz)
  find_program(ZORBANT_SCDOC scdoc)
  if(ZORBANT_SCDOC)
    # scdoc dates the page by SOURCE_DATE_EPOCH when it is set.
    configure_file(${packaging}/zorbant.1.scd ${ZORBANT_DOCS}/zorbant.1.scd @ONLY)
    add_custom_command(OUTPUT ${ZORBANT_DOCS}/zorbant.1.gz
      COMMAND sh -c "'${ZORBANT_SCDOC}' < '${ZORBANT_DOCS}/zorbant.1.scd' | gzip -9n > '${ZORBANT_DOCS}/zorbant.1.gz'"
      DEPENDS ${ZORBANT_DOCS}/zorbant.1.scd VERBATIM)
    list(APPEND docs ${ZORBANT_DOCS}/zorbant.1.gz)
    install(FILES ${ZORBANT_DOCS}/zorbant.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    message(STATUS "scdoc not found: the man page is not built (Debian package scdoc)")
  endif()
  add_custom_target(zorbant_docs ALL DEPENDS ${docs})
  install(FILES ${packaging}/debian/copyright ${ZORBANT_DOCS}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${packaging}/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME zorbant)
endfunction()
