# Install rules: the header, the shared library (with its SONAME), the
# static archive as its own component, a pkg-config file, a CMake package
# with the imported target zelvo::zelvo and, with the Java bridge, the jar
# of its Java layer (cmake/Java.cmake).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The version users see is the library's own version string.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/zelvo/env/env.h ZELVO_VERSION_LINE
     REGEX "^#define ZLVENV_VERSION_TEXT \"[0-9.]+\"")
string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" ZELVO_VERSION_STRING "${ZELVO_VERSION_LINE}")
if(NOT ZELVO_VERSION_STRING)
  set(ZELVO_VERSION_STRING ${PROJECT_VERSION})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/include/zelvo.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
install(TARGETS zelvo2210
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime)
# The archive carries the library's name (libzelvo2210.a), so that
# -lzelvo2210 finds it in a static link.
set_target_properties(zelvo_static PROPERTIES OUTPUT_NAME zelvo2210)
install(TARGETS zelvo_static
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Static)

# pkg-config: zlib, expat and sqlite3 go to Requires.private; ICU (whose
# .pc files leave out the C++ runtime that its archives need after them),
# bzip2, the C++ runtime, threads, the loader and the math library go to
# Libs.private, so that `pkg-config --static --libs zelvo` names everything
# a static link of the archive needs. The BLAS library is opened at run
# time, not linked.
# The prefix is found from the file's own place, so the file stays right
# under whatever prefix `cmake --install --prefix` chooses.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ZELVO_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _zelvo_up "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
  string(REGEX REPLACE "/$" "" _zelvo_up "${_zelvo_up}")
  set(ZELVO_PC_PREFIX "\${pcfiledir}/${_zelvo_up}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(ZELVO_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(ZELVO_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ZELVO_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  set(ZELVO_PC_LIBDIR "\${exec_prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/zelvo.pc.in ${PROJECT_BINARY_DIR}/zelvo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zelvo.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)

set(ZELVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zelvo)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zelvoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zelvoConfig.cmake
  INSTALL_DESTINATION ${ZELVO_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zelvoConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zelvoConfig.cmake ${PROJECT_BINARY_DIR}/zelvoConfigVersion.cmake
        DESTINATION ${ZELVO_CMAKE_DIR} COMPONENT Development)

if(ZELVO_JNI)
  include(${PROJECT_SOURCE_DIR}/cmake/Java.cmake)
endif()
