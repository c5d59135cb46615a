# SPDX-License-Identifier: MIT
# The API reference: `cmake --build <dir> --target docs` runs Doxygen over the public headers into
# Only for the project itself: a parent project may have a docs target of its own.
if(NOT PROJECT_IS_TOP_LEVEL)
    return()
endif()
# <dir>/docs/html. Any warning (an undocumented class or operation included) fails the build of the docs.
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
    set(TAVREL_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
    configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${TAVREL_DOCS_OUTPUT}/Doxyfile @ONLY)
    add_custom_target(docs
        COMMAND Doxygen::doxygen ${TAVREL_DOCS_OUTPUT}/Doxyfile
        WORKING_DIRECTORY ${TAVREL_DOCS_OUTPUT}
        COMMENT "API reference in ${TAVREL_DOCS_OUTPUT}/html"
        VERBATIM)
    # version.h is generated; the library's target makes it.
    add_dependencies(docs tavrel)
else()
    add_custom_target(docs COMMAND ${CMAKE_COMMAND} -E echo "Doxygen not found: the API reference is skipped"
        VERBATIM)
endif()
