# The portal relay (command bw_fetch) and the per-executable portal constants.
#
#   portal_relay_config(<target> [BASE_URL <https origin with trailing />] [CA_BUNDLE <pem file>])
#     compiles PORTAL_BASE_URL and PORTAL_ROOT_STORE (src/app/portal_config.h) into <target>.
#     Defaults: the cache values PORTAL_BASE_URL and PORTAL_CA_BUNDLE (the product's portal and roots).
#   portal_relay_test_config(<target>)
#     the same with the loopback test portal: PEMBLO_TEST_PORTAL_BASE_URL and the test CA.
#
# Test portal fixtures, visible to every directory:
#   PEMBLO_TEST_PORTAL_BASE_URL  https://localhost:47443/
#   PEMBLO_TEST_PORTAL_PORT      47443
#   PEMBLO_TEST_PORTAL_CA_BUNDLE the test CA (PEM) a test build trusts
#   PEMBLO_TEST_PORTAL_CERT / PEMBLO_TEST_PORTAL_KEY  the fake portal's certificate (localhost, 127.0.0.1) and key
#
# Guarded so a file that needs the function before this one is globbed may include it itself.
include_guard(GLOBAL)

set(PEMBLO_TEST_PORTAL_PORT 47443 CACHE INTERNAL "port of the loopback test portal")
set(PEMBLO_TEST_PORTAL_BASE_URL "https://localhost:47443/" CACHE INTERNAL "base URL of the loopback test portal")
set(PEMBLO_TEST_PORTAL_CA_BUNDLE "${PROJECT_SOURCE_DIR}/tests/fixtures/tls/ca.pem" CACHE INTERNAL "test CA (PEM)")
set(PEMBLO_TEST_PORTAL_CERT "${PROJECT_SOURCE_DIR}/tests/fixtures/tls/localhost.pem" CACHE INTERNAL
    "test portal certificate (PEM)")
set(PEMBLO_TEST_PORTAL_KEY "${PROJECT_SOURCE_DIR}/tests/fixtures/tls/localhost.key" CACHE INTERNAL
    "test portal private key (PEM)")

find_package(ZLIB REQUIRED)
add_library(portal_relay STATIC
  "${CMAKE_CURRENT_LIST_DIR}/dispatch_command.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/bw_fetch.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/portal_exchange.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/portal_redirect.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/portal_request.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/portal_headers.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/portal_body.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/portal_error.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/relay_reply.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/relay_base64.cpp"
)
target_include_directories(portal_relay PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(portal_relay PUBLIC appshell_core CURL::libcurl ZLIB::ZLIB)

function(portal_relay_config target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BASE_URL;CA_BUNDLE" "")
  if(NOT arg_BASE_URL)
    set(arg_BASE_URL "${PORTAL_BASE_URL}")
  endif()
  if(NOT arg_CA_BUNDLE)
    set(arg_CA_BUNDLE "${PORTAL_CA_BUNDLE}")
  endif()
  # The value lands in a C++ literal and is compared byte by byte: only a plain https origin with its "/".
  if(NOT arg_BASE_URL MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?/$")
    message(FATAL_ERROR "portal_relay_config(${target}): BASE_URL '${arg_BASE_URL}' is not an https origin ending in /")
  endif()
  if(NOT EXISTS "${arg_CA_BUNDLE}")
    message(FATAL_ERROR "portal_relay_config(${target}): CA_BUNDLE '${arg_CA_BUNDLE}' does not exist")
  endif()
  file(STRINGS "${arg_CA_BUNDLE}" first_cert REGEX "-----BEGIN CERTIFICATE-----" LIMIT_COUNT 1)
  if(NOT first_cert)
    message(FATAL_ERROR "portal_relay_config(${target}): CA_BUNDLE '${arg_CA_BUNDLE}' holds no PEM certificate")
  endif()

  set(dir "${CMAKE_CURRENT_BINARY_DIR}/portal_config_${target}")
  file(CONFIGURE OUTPUT "${dir}/base_url.cpp" CONTENT
       "#include \"portal_config.h\"\nconst std::string_view PORTAL_BASE_URL = \"${arg_BASE_URL}\";\n")
  add_custom_command(
    OUTPUT "${dir}/root_store.cpp"
    COMMAND ${CMAKE_COMMAND} -DIN=${arg_CA_BUNDLE} -DOUT=${dir}/root_store.cpp -DSYMBOL=PORTAL_ROOT_STORE
            -P "${PROJECT_SOURCE_DIR}/cmake/EmbedTextRun.cmake"
    DEPENDS "${arg_CA_BUNDLE}" "${PROJECT_SOURCE_DIR}/cmake/EmbedTextRun.cmake"
    COMMENT "Compiling the portal root store into ${target}")
  target_sources(${target} PRIVATE "${dir}/base_url.cpp" "${dir}/root_store.cpp")
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src/app")
endfunction()

function(portal_relay_test_config target)
  portal_relay_config(${target} BASE_URL "${PEMBLO_TEST_PORTAL_BASE_URL}" CA_BUNDLE "${PEMBLO_TEST_PORTAL_CA_BUNDLE}")
endfunction()
