# SPDX-License-Identifier: MIT
# Install rules in three components (tavrel_runtime: the shared library; tavrel_development: headers, the
# static library or the .so link, the CMake package and tavrel.pc; tavrel_tools: tavrel-inspect and its man
# page), the CMake package and the pkg-config file. Every rule serves whichever configuration was built: no
# CONFIGURATIONS anywhere. Nothing here is Debian's: debian/ packages what these rules install.
include(CMakePackageConfigHelpers)

# A shared and a static build may install into one prefix side by side (Debian's libtavrel-dev holds
# both): each has a targets file of its own, and tavrelConfig.cmake takes in whichever are there.
get_target_property(TAVREL_LIBRARY_TYPE tavrel TYPE)
if(TAVREL_LIBRARY_TYPE STREQUAL "STATIC_LIBRARY")
    set(TAVREL_LINKAGE static)
    # Installed as tavrel::tavrel_static; tavrelConfig.cmake makes tavrel::tavrel name it when no shared
    # library is installed beside it.
    set_target_properties(tavrel PROPERTIES EXPORT_NAME tavrel_static)
else()
    set(TAVREL_LINKAGE shared)
endif()

install(TARGETS tavrel EXPORT tavrelTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tavrel_runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT tavrel_runtime NAMELINK_COMPONENT tavrel_development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT tavrel_development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tavrel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    COMPONENT tavrel_development)
install(FILES ${PROJECT_BINARY_DIR}/include/tavrel/version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tavrel
    COMPONENT tavrel_development)

set(TAVREL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tavrel)
set(TAVREL_TARGETS_FILE tavrel-${TAVREL_LINKAGE}-targets.cmake)
install(EXPORT tavrelTargets NAMESPACE tavrel:: FILE ${TAVREL_TARGETS_FILE} DESTINATION ${TAVREL_CMAKE_DIR}
    COMPONENT tavrel_development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/tavrelConfig.cmake.in
    ${PROJECT_BINARY_DIR}/tavrelConfig.cmake INSTALL_DESTINATION ${TAVREL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tavrelConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tavrelConfig.cmake ${PROJECT_BINARY_DIR}/tavrelConfigVersion.cmake
    DESTINATION ${TAVREL_CMAKE_DIR} COMPONENT tavrel_development)
# The same package for the build tree: -Dtavrel_DIR=<build dir> uses the library where it was built.
export(EXPORT tavrelTargets NAMESPACE tavrel:: FILE ${PROJECT_BINARY_DIR}/${TAVREL_TARGETS_FILE})

# tavrel.pc is written when it is installed, for the prefix it is installed to (`cmake --install --prefix`
# may differ from the configured one). Under /usr its paths are absolute: pkg-config drops /usr/include and
# the multiarch library folder only when they are spelled so. Anywhere else they are found from the file's
# own place (${pcfiledir}), so that the installed tree can be moved.
configure_file(${PROJECT_SOURCE_DIR}/cmake/tavrel.pc.in ${PROJECT_BINARY_DIR}/tavrel.pc.in @ONLY)
set(TAVREL_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(TAVREL_PC_FILE ${PROJECT_BINARY_DIR}/pkgconfig/tavrel.pc)
set(TAVREL_PC_SCRIPT [==[
set(tavrel_pc_prefix "${CMAKE_INSTALL_PREFIX}")
set(tavrel_pc_LIBDIR "@CMAKE_INSTALL_LIBDIR@")
set(tavrel_pc_INCLUDEDIR "@CMAKE_INSTALL_INCLUDEDIR@")
set(tavrel_pc_FOLDER "@TAVREL_PC_DIR@")
foreach(kind LIBDIR INCLUDEDIR FOLDER)
    if(NOT IS_ABSOLUTE "${tavrel_pc_${kind}}")
        set(tavrel_pc_${kind} "${tavrel_pc_prefix}/${tavrel_pc_${kind}}")
    endif()
    string(FIND "${tavrel_pc_${kind}}/" "${tavrel_pc_prefix}/" at)
    if(at EQUAL 0 AND NOT kind STREQUAL "FOLDER")
        string(REPLACE "${tavrel_pc_prefix}" "\${prefix}" tavrel_pc_${kind} "${tavrel_pc_${kind}}")
    endif()
endforeach()
if(NOT tavrel_pc_prefix STREQUAL "/usr")
    file(RELATIVE_PATH up "${tavrel_pc_FOLDER}" "${tavrel_pc_prefix}")
    string(REGEX REPLACE "/$" "" up "${up}")
    set(tavrel_pc_prefix "\${pcfiledir}/${up}")
endif()
file(READ "@PROJECT_BINARY_DIR@/tavrel.pc.in" text)
string(REPLACE "%PREFIX%" "${tavrel_pc_prefix}" text "${text}")
string(REPLACE "%LIBDIR%" "${tavrel_pc_LIBDIR}" text "${text}")
string(REPLACE "%INCLUDEDIR%" "${tavrel_pc_INCLUDEDIR}" text "${text}")
# Removed first: an earlier install as another user may own the old one.
file(REMOVE "@TAVREL_PC_FILE@")
file(WRITE "@TAVREL_PC_FILE@" "${text}")
]==])
string(CONFIGURE "${TAVREL_PC_SCRIPT}" TAVREL_PC_SCRIPT @ONLY)
install(CODE "${TAVREL_PC_SCRIPT}" COMPONENT tavrel_development)
install(FILES ${TAVREL_PC_FILE} DESTINATION ${TAVREL_PC_DIR} COMPONENT tavrel_development)

if(TARGET tavrel-inspect)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/man/tavrel-inspect.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT tavrel_tools)
endif()
