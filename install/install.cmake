# `cmake --install`: the library, the tool, the boundary header, the shipped data, a CMake
# package (find_package(Qorvex) gives Qorvex::qorvex) and a pkg-config file. Every path inside
# is relative to the prefix, so an installed tree can be moved.
include(CMakePackageConfigHelpers)

install(TARGETS qorvex EXPORT QorvexTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS qorvex_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/frame/qorvex.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/samples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/qorvex/samples)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/indicators/formulas/ DESTINATION ${CMAKE_INSTALL_DATADIR}/qorvex/indicators)

# Hosts see only the C header: the imported target carries the installed include directory,
# never the source tree the library is built from.
set(QORVEX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Qorvex)
install(EXPORT QorvexTargets NAMESPACE Qorvex:: DESTINATION ${QORVEX_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QorvexConfig.cmake.in
  ${CMAKE_BINARY_DIR}/install/QorvexConfig.cmake INSTALL_DESTINATION ${QORVEX_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/QorvexConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/install/QorvexConfig.cmake
              ${CMAKE_BINARY_DIR}/install/QorvexConfigVersion.cmake
        DESTINATION ${QORVEX_CMAKE_DIR})

file(RELATIVE_PATH QORVEX_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${CMAKE_CURRENT_LIST_DIR}/qorvex.pc.in ${CMAKE_BINARY_DIR}/install/qorvex.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/qorvex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
