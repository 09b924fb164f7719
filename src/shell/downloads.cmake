# Downloads: the name and file logic in the testable core.
target_sources(appshell_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/download_name.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_file.cpp
)
