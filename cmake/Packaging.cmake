# SPDX-License-Identifier: MIT
# The Debian packages, one per install component: libtavrel1 (the shared library), libtavrel-dev (headers,
# the .so link, the CMake package, tavrel.pc) and tavrel-tools (tavrel-inspect and its man page).
# `cpack -G DEB` in the build folder makes them; the metadata they carry is in packaging/debian.
set(TAVREL_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/packaging/debian)
set(TAVREL_DEBIAN_REVISION 1)
set(TAVREL_RUNTIME_PACKAGE libtavrel${PROJECT_VERSION_MAJOR})
set(TAVREL_MAINTAINER "Tavrel developers <tavrel-dev@lists.example.org>")

set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VENDOR "Tavrel developers")
set(CPACK_PACKAGE_CONTACT "${TAVREL_MAINTAINER}")
# CPackDeb puts this summary before every package's own description unless it is CPack's default: each
# package's synopsis is the first line of its CPACK_DEBIAN_<COMPONENT>_DESCRIPTION.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TAVREL_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SOURCE tavrel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# tavrel-inspect needs libtavrel.so.1, which is in no installed package yet: dpkg-shlibdeps finds it in the
# build tree, and the tools package's dependency on libtavrel1 comes from its component's DEPENDS.
get_target_property(TAVREL_LIBRARY_DIR tavrel LIBRARY_OUTPUT_DIRECTORY)
if(NOT TAVREL_LIBRARY_DIR)
    get_target_property(TAVREL_LIBRARY_DIR tavrel BINARY_DIR)
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${TAVREL_LIBRARY_DIR})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(TAVREL_PACKAGE_VERSION ${PROJECT_VERSION}-${TAVREL_DEBIAN_REVISION})

set(CPACK_DEBIAN_TAVREL_RUNTIME_PACKAGE_NAME ${TAVREL_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_TAVREL_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_TAVREL_RUNTIME_DESCRIPTION "design trees kept as JSON design documents
Tavrel models one translated design as a tree: a design root, folders, 2D and
3D geometry, 2D and 3D views, and resource nodes that point at the files a
translator produced, each with attributes, typed user properties in named
sections and diagnostic messages. It saves the tree atomically as a JSON text,
the design document, and reads such a document back into the same tree.

This package contains the shared library.")

set(CPACK_DEBIAN_TAVREL_DEVELOPMENT_PACKAGE_NAME libtavrel-dev)
set(CPACK_DEBIAN_TAVREL_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_TAVREL_DEVELOPMENT_PACKAGE_ARCHITECTURE_IS_NOT_ALL ON)
set(CPACK_COMPONENT_TAVREL_DEVELOPMENT_DEPENDS tavrel_runtime)
set(CPACK_DEBIAN_TAVREL_DEVELOPMENT_DESCRIPTION "design trees kept as JSON design documents - development files
Tavrel models one translated design as a tree of nodes with attributes, typed
user properties and diagnostic messages, and keeps it as a JSON design
document.

This package contains the C++17 headers, the CMake package and the pkg-config
file needed to build programs that use libtavrel.")

set(CPACK_DEBIAN_TAVREL_TOOLS_PACKAGE_NAME tavrel-tools)
set(CPACK_DEBIAN_TAVREL_TOOLS_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TAVREL_TOOLS_DEPENDS tavrel_runtime)
set(CPACK_DEBIAN_TAVREL_TOOLS_DESCRIPTION "inspect and check Tavrel design documents
tavrel-inspect prints the tree of a design document as libtavrel reads it, the
document re-indented for reading, or, with --check, every member the lenient
reader drops or changes, listed by JSON path with the reason.")

if(BUILD_SHARED_LIBS)
    set(CPACK_COMPONENTS_ALL tavrel_runtime tavrel_development)
    # The ABI the library promises (scripts/update-symbols regenerates the symbols file), the fallback
    # for tools that read no symbols files, and the trigger that runs ldconfig once per dpkg run.
    set(TAVREL_CONTROL_DIR ${PROJECT_BINARY_DIR}/debian/${TAVREL_RUNTIME_PACKAGE})
    configure_file(${TAVREL_DEBIAN_DIR}/${TAVREL_RUNTIME_PACKAGE}.symbols ${TAVREL_CONTROL_DIR}/symbols COPYONLY)
    configure_file(${TAVREL_DEBIAN_DIR}/triggers ${TAVREL_CONTROL_DIR}/triggers COPYONLY)
    file(WRITE ${TAVREL_CONTROL_DIR}/shlibs
        "libtavrel ${PROJECT_VERSION_MAJOR} ${TAVREL_RUNTIME_PACKAGE} (>= ${PROJECT_VERSION})\n")
    # CPack writes postinst and postrm scripts that call ldconfig unless the list names scripts of those
    # names; the trigger does that work, so the list names two that do not exist and CPack adds neither.
    set(CPACK_DEBIAN_TAVREL_RUNTIME_PACKAGE_CONTROL_EXTRA
        "${TAVREL_CONTROL_DIR}/shlibs;${TAVREL_CONTROL_DIR}/symbols;${TAVREL_CONTROL_DIR}/triggers"
        "${TAVREL_CONTROL_DIR}/none/postinst;${TAVREL_CONTROL_DIR}/none/postrm")
else()
    # Only the static library's users link cJSON themselves.
    set(CPACK_COMPONENTS_ALL tavrel_development)
    set(CPACK_COMPONENT_TAVREL_DEVELOPMENT_DEPENDS "")
    set(CPACK_DEBIAN_TAVREL_DEVELOPMENT_PACKAGE_DEPENDS "libcjson-dev")
endif()
if(TARGET tavrel-inspect)
    list(APPEND CPACK_COMPONENTS_ALL tavrel_tools)
endif()

# Every package carries the copyright file and the Debian changelog in its own doc folder.
tavrel_gzip(${TAVREL_DEBIAN_DIR}/changelog ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${component} upper)
    set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    install(FILES ${TAVREL_DEBIAN_DIR}/copyright ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()
include(CPack)
