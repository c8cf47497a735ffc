# Installs the library as the CMake package `itest`: the static libraries,
# the public headers and itest_discover_tests().
include(CMakePackageConfigHelpers)

set(ITEST_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/itest)
install(TARGETS itest_platform itest_runner itest_main EXPORT itestTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# SQLite compiled from its sources goes with the library; the system's is found by the package.
if(TARGET itest_sqlite3)
  install(TARGETS itest_sqlite3 EXPORT itestTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
install(DIRECTORY include/itest DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT itestTargets NAMESPACE itest:: DESTINATION ${ITEST_PACKAGE_DIR})
configure_package_config_file(cmake/itestConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/itestConfig.cmake
  INSTALL_DESTINATION ${ITEST_PACKAGE_DIR})
# find_package(itest 0.1) accepts this release and any later 0.x; a request
# for another major version is refused.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/itestConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/itestConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/itestConfigVersion.cmake
  cmake/ItestDiscoverTests.cmake cmake/ItestAddTests.cmake
  DESTINATION ${ITEST_PACKAGE_DIR})
