# Run by cpack after it has built a package (CPACK_POST_BUILD_SCRIPTS). cpack takes the modes
# of the package's folders and of the archive members inside the .deb from the umask of
# whoever runs it, so the same commit would give different bytes under umask 022 and 027.
# This rebuilds each .deb with dpkg-deb from its own contents, with the folders at 755 and
# the control files at 644: dpkg-deb writes the archive members with fixed modes and owners,
# and stamps them with SOURCE_DATE_EPOCH, which cpack's project config file has set.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/deb-tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE folders LIST_DIRECTORIES true "${tree}/*")
  foreach(entry IN LISTS folders ITEMS "${tree}")
    if(IS_DIRECTORY "${entry}")
      file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                        GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
  file(GLOB control_files "${tree}/DEBIAN/*")
  file(CHMOD ${control_files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -z9 --build "${tree}" "${deb}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
