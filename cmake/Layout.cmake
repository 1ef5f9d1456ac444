# The arrows between the folders run one way: programs -> pictures/ -> {docs/, web/}, and no
# target in a folder links (or depends on) a target of a folder that links back to it. A
# circle means that one folder cannot be built, tested or changed without the other.
# write_target_links(), called last in the root CMakeLists.txt, writes every target of this
# build with its folder and the targets it links and depends on to <build>/target-links.json;
# the test layout.folders (testing/layout_check.py) fails naming the circle if there is one.

# The targets of folder `dir` and of the folders below it, appended to `variable`.
function(collect_targets dir variable)
  get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    collect_targets("${subdir}" below)
    list(APPEND found ${below})
  endforeach()
  set(${variable} ${found} PARENT_SCOPE)
endfunction()

# The targets of this build that `target` links or depends on, as they are named (an alias
# stands for its target; imported targets and plain flags are left out).
function(target_arrows target variable)
  set(items)
  get_target_property(type ${target} TYPE)
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES MANUALLY_ADDED_DEPENDENCIES)
    if(type STREQUAL "INTERFACE_LIBRARY" AND property STREQUAL "LINK_LIBRARIES")
      continue()
    endif()
    get_target_property(values ${target} ${property})
    if(values)
      list(APPEND items ${values})
    endif()
  endforeach()
  set(arrows)
  foreach(item IN LISTS items)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" item "${item}")
    if(NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(aliased "${item}" ALIASED_TARGET)
    if(aliased)
      set(item "${aliased}")
    endif()
    get_target_property(imported "${item}" IMPORTED)
    if(NOT imported)
      list(APPEND arrows "${item}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES arrows)
  set(${variable} ${arrows} PARENT_SCOPE)
endfunction()

function(write_target_links)
  collect_targets("${PROJECT_SOURCE_DIR}" targets)
  set(json "{\"targets\": {")
  set(separator "")
  foreach(target IN LISTS targets)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${dir}")
    target_arrows(${target} arrows)
    list(TRANSFORM arrows PREPEND "\"")
    list(TRANSFORM arrows APPEND "\"")
    list(JOIN arrows ", " arrows)
    string(APPEND json "${separator}\n  \"${target}\": {\"folder\": \"${folder}\", \"links\": [${arrows}]}")
    set(separator ",")
  endforeach()
  file(WRITE "${PROJECT_BINARY_DIR}/target-links.json.new" "${json}\n}}\n")
  configure_file("${PROJECT_BINARY_DIR}/target-links.json.new"
                 "${PROJECT_BINARY_DIR}/target-links.json" COPYONLY)
  if(PYTHON_TESTS_ENABLED)
    add_test(NAME layout.folders
             COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/testing/layout_check.py"
                     "${PROJECT_BINARY_DIR}/target-links.json")
    add_test(NAME layout.check_finds_circles
             COMMAND Python3::Interpreter -m unittest -v test_layout_check
             WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}/testing")
    set_tests_properties(layout.folders layout.check_finds_circles PROPERTIES LABELS layout
                         ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
  endif()
endfunction()
