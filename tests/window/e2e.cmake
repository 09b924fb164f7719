# The shipped front end for the real-window tests: a copy of dist/ whose provider table points every provider at
# one loopback HTTPS fake, so no window test reaches out to a real provider. The fake's origin is read from local
# storage, where a test puts it, because the fake's port is only known when the test runs; without it the studio's
# provider requests stay on the app's own origin.
set(e2e_dist "${CMAKE_CURRENT_BINARY_DIR}/e2e-dist")
set(e2e_page "pemblo-velmora/index.html")
file(GLOB_RECURSE e2e_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/dist/*")
# A changed file (not only an added or removed one) must refresh the copy too.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${e2e_sources})
file(COPY "${PROJECT_SOURCE_DIR}/dist/" DESTINATION "${e2e_dist}" PATTERN "index.html" EXCLUDE)
file(COPY "${PROJECT_SOURCE_DIR}/dist/index.html" DESTINATION "${e2e_dist}")

file(READ "${PROJECT_SOURCE_DIR}/dist/${e2e_page}" e2e_text)
string(REGEX MATCH "\nconst API = {[^}]*};\n" e2e_table "${e2e_text}")
if(NOT e2e_table)
  # The rest of the project still configures; the end-to-end test then fails for want of its harness.
  message(WARNING "e2e.cmake: no provider table 'const API = { ... };' in dist/${e2e_page}; no pemblo-velmora-harness")
  return()
endif()
string(REPLACE "${e2e_table}" "
const API = ((o) => ({ fal: o + '/fal', falApi: o + '/falapi', openai: o + '/openai', google: o + '/google',
  elevenlabs: o + '/elevenlabs', pexels: o + '/pexels', pixabay: o + '/pixabay', fx: o + '/fx/v1' }))(
  localStorage.getItem('e2e-fake-origin'));
" e2e_text "${e2e_text}")
# Written only when it changed, so a reconfigure does not re-embed an unchanged front end.
set(e2e_old "")
if(EXISTS "${e2e_dist}/${e2e_page}")
  file(READ "${e2e_dist}/${e2e_page}" e2e_old)
endif()
if(NOT e2e_old STREQUAL e2e_text)
  file(WRITE "${e2e_dist}/${e2e_page}" "${e2e_text}")
endif()

add_window_harness(pemblo-velmora-harness "${e2e_dist}")
