# Downloads: the name and file logic in the testable core, the WebKit and GTK adapters in the shell layer.
target_sources(appshell_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/download_name.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_file.cpp
)
target_sources(appshell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/downloads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notice.cpp
)
