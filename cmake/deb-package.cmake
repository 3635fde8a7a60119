# Run by CPack once it has installed the files in its staging folder, before
# it packs them (CPACK_PRE_BUILD_SCRIPTS). The Debian package gets what a
# Debian package carries: the machine-readable copyright file and the
# changelog in /usr/share/doc/tallix, the man page gzipped, the program
# stripped as dh_strip strips it, and lintian's overrides for a program that
# links no shared library. The tarball keeps the tree of
# `cmake --install` as it is.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(doc "${root}/usr/share/doc/tallix")

file(COPY_FILE "${CPACK_TALLIX_PACKAGING_DIR}/copyright" "${doc}/copyright")
file(MAKE_DIRECTORY "${root}/usr/share/lintian/overrides")
file(COPY_FILE "${CPACK_TALLIX_PACKAGING_DIR}/lintian-overrides" "${root}/usr/share/lintian/overrides/tallix")
set(TALLIX_VERSION "${CPACK_PACKAGE_VERSION}")
configure_file("${CPACK_TALLIX_PACKAGING_DIR}/changelog" "${doc}/changelog" @ONLY)

# gzip -9n: the best compression, no name and no time stamp in the header.
foreach(f "${doc}/changelog" "${root}/usr/share/man/man1/tallix.1")
  execute_process(COMMAND "${CPACK_TALLIX_GZIP}" -9nf "${f}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${f} failed")
  endif()
endforeach()

execute_process(COMMAND "${CPACK_TALLIX_STRIP}" --remove-section=.comment --remove-section=.note
                        "${root}/usr/bin/tallix" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "strip usr/bin/tallix failed")
endif()

# Files 0644 and folders 0755 whatever the umask of the build.
file(GLOB_RECURSE files LIST_DIRECTORIES true "${root}/*")
foreach(f ${files})
  if(IS_DIRECTORY "${f}" OR f STREQUAL "${root}/usr/bin/tallix")
    file(CHMOD "${f}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                  WORLD_EXECUTE)
  else()
    file(CHMOD "${f}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
