// SPDX-License-Identifier: MIT
// tavrel._check_document: the check of tavrel-inspect --check (the tool's own DocumentCheck), answered as
// plain tuples of strings and numbers that tavrel.check turns into its named tuples. Nothing of the
// document outlives the call, so results can be pickled and sent between processes.

#include "Bindings.h"

#include "DocumentCheck.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel_python {

namespace {

namespace ti = tavrel_inspect;

// `source` is a path (as the file system's bytes) or, with `isText`, the document's JSON text.
py::tuple checkDocument(const py::bytes& source, bool isText, bool strict, std::int64_t maxSize) {
    std::string bytes = source;
    ti::DocumentCheck result;
    {
        py::gil_scoped_release release;
        result = isText ? ti::checkText(bytes, "", strict) : ti::checkFile(bytes, strict, maxSize);
    }
    py::object error = py::none();
    if (result.status == ti::DocumentCheck::Status::Unreadable)
        error = py::make_tuple(result.error.code, ti::resultText(result.error.message), result.error.line,
                               result.error.column);
    py::list findings;
    for (const ti::CheckFinding& finding : result.findings)
        findings.append(
            py::make_tuple(finding.reason, ti::resultText(finding.path), ti::resultText(finding.text)));
    return py::make_tuple(ti::statusName(result.status), error, py::tuple(findings));
}

// The leading bytes the library's reader skips in `text`: its byte-order marks.
std::size_t byteOrderMarkLength(const py::bytes& text) {
    const std::string_view bytes = text;
    return tv::DocumentFormat::byteOrderMarkLength(bytes.data(), bytes.size());
}

} // namespace

void bindCheck(py::module_& module) {
    module.def("_check_document", &checkDocument, py::arg("source"), py::arg("is_text"), py::arg("strict"),
               py::arg("max_size"),
               "The check of tavrel-inspect --check of one document, as (status, error, findings); "
               "tavrel.check gives it as named tuples.");
    module.def("_byte_order_mark_length", &byteOrderMarkLength, py::arg("text"),
               "The leading bytes of text that the library's reader skips: every UTF-8 byte-order mark.");
}

} // namespace tavrel_python
