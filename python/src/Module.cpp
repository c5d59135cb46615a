// SPDX-License-Identifier: MIT
// The extension tavrel._tavrel; the package tavrel re-exports all of it.

#include "Bindings.h"
#include "ModuleTypes.h"

#include <tavrel/version.h>

PYBIND11_MODULE(_tavrel, module) {
    namespace tp = tavrel_python;
    // Classes take their module's name when they are made: they belong to the package, where users meet
    // them (help, repr, pickling lookups), not to this extension.
    tp::py::object ownName = module.attr("__name__");
    module.attr("__name__") = "tavrel";
    tp::defineModuleTypes(module);
    tp::bindNodes(module);
    tp::bindProperties(module);
    tp::bindMessages(module);
    tp::bindDocuments(module);
    tp::bindLibraryAdditions(module);
    tp::bindCheck(module);
    module.attr("__name__") = ownName;
    module.attr("__version__") = TAVREL_VERSION_STRING;
    module.doc() = "Read, check, build and save Tavrel design documents (the C++ library libtavrel).";
}
