# Installs the library as the CMake package `itest`: the static libraries,
# the public headers and itest_discover_tests().
include(CMakePackageConfigHelpers)

set(ITEST_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/itest)
install(TARGETS itest_platform itest_runner itest_main EXPORT itestTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY include/itest DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT itestTargets NAMESPACE itest:: DESTINATION ${ITEST_PACKAGE_DIR})
configure_package_config_file(cmake/itestConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/itestConfig.cmake
  INSTALL_DESTINATION ${ITEST_PACKAGE_DIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/itestConfig.cmake cmake/ItestDiscoverTests.cmake cmake/ItestAddTests.cmake
  DESTINATION ${ITEST_PACKAGE_DIR})
