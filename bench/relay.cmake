# Portal relay benchmark (not a test): build the target relay_bench and run it, see README.
find_package(OpenSSL REQUIRED)
add_executable(relay_bench
  "${CMAKE_CURRENT_LIST_DIR}/relay_bench.cpp"
  "${PROJECT_SOURCE_DIR}/tests/unit/relay_fake_portal.cpp")
target_include_directories(relay_bench PRIVATE "${PROJECT_SOURCE_DIR}/tests/unit")
target_link_libraries(relay_bench PRIVATE portal_relay OpenSSL::SSL)
target_compile_definitions(relay_bench PRIVATE
  PEMBLO_TEST_PORTAL_CA_BUNDLE="${PEMBLO_TEST_PORTAL_CA_BUNDLE}"
  PEMBLO_TEST_PORTAL_CERT="${PEMBLO_TEST_PORTAL_CERT}"
  PEMBLO_TEST_PORTAL_KEY="${PEMBLO_TEST_PORTAL_KEY}"
  PEMBLO_TEST_UNTRUSTED_CERT="${PROJECT_SOURCE_DIR}/tests/fixtures/tls/untrusted.pem"
  PEMBLO_TEST_UNTRUSTED_KEY="${PROJECT_SOURCE_DIR}/tests/fixtures/tls/untrusted.key")
portal_relay_test_config(relay_bench)
