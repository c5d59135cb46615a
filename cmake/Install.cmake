# SPDX-License-Identifier: MIT
# Install rules, in three components (the Debian packages of cmake/Packaging.cmake), the CMake package and
# the pkg-config file. Every rule serves whichever configuration was built: no CONFIGURATIONS anywhere.
include(CMakePackageConfigHelpers)

install(TARGETS tavrel EXPORT tavrelTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tavrel_runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT tavrel_runtime NAMELINK_COMPONENT tavrel_development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT tavrel_development
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tavrel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    COMPONENT tavrel_development)
install(FILES ${PROJECT_BINARY_DIR}/include/tavrel/version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tavrel
    COMPONENT tavrel_development)

# A static library carries cJSON in its link interface: only then do its users need cJSON's package.
get_target_property(TAVREL_LIBRARY_TYPE tavrel TYPE)
if(TAVREL_LIBRARY_TYPE STREQUAL "STATIC_LIBRARY")
    set(TAVREL_NEEDS_CJSON TRUE)
    set(TAVREL_PC_REQUIRES_PRIVATE "Requires.private: libcjson")
else()
    set(TAVREL_NEEDS_CJSON FALSE)
    set(TAVREL_PC_REQUIRES_PRIVATE "")
endif()

set(TAVREL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tavrel)
install(EXPORT tavrelTargets NAMESPACE tavrel:: DESTINATION ${TAVREL_CMAKE_DIR} COMPONENT tavrel_development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/tavrelConfig.cmake.in
    ${PROJECT_BINARY_DIR}/tavrelConfig.cmake INSTALL_DESTINATION ${TAVREL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tavrelConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tavrelConfig.cmake ${PROJECT_BINARY_DIR}/tavrelConfigVersion.cmake
    DESTINATION ${TAVREL_CMAKE_DIR} COMPONENT tavrel_development)
# The same package for the build tree: -Dtavrel_DIR=<build dir> uses the library where it was built.
export(EXPORT tavrelTargets NAMESPACE tavrel:: FILE ${PROJECT_BINARY_DIR}/tavrelTargets.cmake)

# Plain absolute paths (a relocatable ${pcfiledir} form leaves "../../.." in every flag);
# `pkg-config --define-prefix` still relocates the file.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(TAVREL_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
    set(TAVREL_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(TAVREL_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
    set(TAVREL_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/tavrel.pc.in ${PROJECT_BINARY_DIR}/tavrel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tavrel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT tavrel_development)

# gzip -9n, as Debian wants (best compression, no name or time stamp): at configure time, again whenever
# the source changes.
find_program(TAVREL_GZIP gzip)
function(tavrel_gzip source target)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    get_filename_component(folder ${target} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    execute_process(COMMAND ${TAVREL_GZIP} -9nc INPUT_FILE ${source} OUTPUT_FILE ${target}
        COMMAND_ERROR_IS_FATAL ANY)
endfunction()

if(TARGET tavrel-inspect)
    set(TAVREL_MAN_PAGE ${PROJECT_SOURCE_DIR}/docs/man/tavrel-inspect.1)
    if(TAVREL_GZIP)
        tavrel_gzip(${TAVREL_MAN_PAGE} ${PROJECT_BINARY_DIR}/man/tavrel-inspect.1.gz)
        set(TAVREL_MAN_PAGE ${PROJECT_BINARY_DIR}/man/tavrel-inspect.1.gz)
    endif()
    install(FILES ${TAVREL_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tavrel_tools)
endif()
