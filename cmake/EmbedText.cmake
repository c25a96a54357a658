# Script mode helper of vg_embed_text: writes the bytes of INPUT as a hex array so any content,
# whatever characters it holds, compiles unchanged.
file(READ ${INPUT} content HEX)
string(LENGTH "${content}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
file(WRITE ${OUTPUT}
"// Generated at build time from ${INPUT}; do not edit.\n#include <string_view>\n"
"namespace ${NAMESPACE} {\nnamespace {\nconstexpr char data[] = {${bytes} '\\0'};\n}\n"
"std::string_view ${NAME}() { return {data, ${byte_count}}; }\n}\n")
