# Permission set of the built-in commands: pure C++, part of the testable core.
target_sources(appshell_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/permissions_catalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permissions_manifests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permissions_resolve.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permissions_check.cpp
)

include(${CMAKE_CURRENT_LIST_DIR}/groups/groups.cmake)
