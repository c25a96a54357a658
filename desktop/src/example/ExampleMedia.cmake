# Script mode, run at build time: reads the example's graph.json and writes
#   OUT_XML  the GResource manifest: every attachment file plus the extra image of the builtin-talvo
#            reference, compressed, under the example's own resource prefix;
#   OUT_CPP  the media table: the attachment paths that demo_asset answers with the MIME types the
#            document gives them, in document order, and the resource prefix they are stored under.
# Paths come from the document, so an attachment without its file fails the build here, by name.
cmake_minimum_required(VERSION 3.25)

file(READ ${GRAPH} document)
string(JSON count LENGTH "${document}" attachments)
if(count EQUAL 0)
  message(FATAL_ERROR "${GRAPH}: the example has no attachments")
endif()
get_filename_component(folder ${GRAPH} DIRECTORY)

set(xml_files "")
set(cpp_files "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON path GET "${document}" attachments ${i} path)
  # The format's own path rule, narrowed to what a resource name and a C++ literal carry safely.
  if(NOT path MATCHES "^assets/[A-Za-z0-9._/-]+$" OR path MATCHES "(^|/)\\.\\.?(/|$)" OR path MATCHES "//")
    message(FATAL_ERROR "${GRAPH}: attachment path '${path}' is not a plain relative path under assets/")
  endif()
  if(NOT EXISTS ${folder}/${path})
    message(FATAL_ERROR "${GRAPH}: attachment file ${path} is missing")
  endif()
  string(JSON mime GET "${document}" attachments ${i} mime)
  # A plain type/subtype: what a C++ literal and a Content-Type header carry safely.
  if(NOT mime MATCHES "^[a-z]+/[a-z0-9.+-]+$")
    message(FATAL_ERROR "${GRAPH}: attachment '${path}' has the MIME type '${mime}', not a plain type/subtype")
  endif()
  string(APPEND xml_files "    <file compressed=\"true\">${path}</file>\n")
  string(APPEND cpp_files "    {\"${path}\", \"${mime}\"},\n")
endforeach()

if(NOT EXISTS ${folder}/${EXTRA})
  message(FATAL_ERROR "${folder}/${EXTRA} is missing")
endif()
string(APPEND xml_files "    <file compressed=\"true\">${EXTRA}</file>\n")

file(WRITE ${OUT_XML}.new
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Generated from ${GRAPH}; do not edit. -->\n"
"<gresources>\n  <gresource prefix=\"${PREFIX}\">\n${xml_files}  </gresource>\n</gresources>\n")
file(WRITE ${OUT_CPP}.new
"// Generated from ${GRAPH}; do not edit.\n#include \"example/media_table.hpp\"\n\n"
"namespace example::detail {\nnamespace {\nconstexpr MediaFile files[] = {\n${cpp_files}};\n}\n\n"
"std::string_view resource_prefix() { return \"${PREFIX}/\"; }\n\n"
"std::span<const MediaFile> media_files() { return files; }\n\n}  // namespace example::detail\n")
# Rewrite only on change, so an edit elsewhere in graph.json recompiles nothing.
file(COPY_FILE ${OUT_XML}.new ${OUT_XML} ONLY_IF_DIFFERENT)
file(COPY_FILE ${OUT_CPP}.new ${OUT_CPP} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT_XML}.new ${OUT_CPP}.new)
