# Turns a text file into a C++ string constant: -D INPUT=... -D OUTPUT=...
file(READ "${INPUT}" text)
set(delimiter "tremora_embedded")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter")
endif()
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${name}; do not edit.\n"
  "#include \"bridge/page_host_js.hpp\"\n\n"
  "namespace tremora::bridge {\n"
  "const char* const kPageHostScript = R\"${delimiter}(${text})${delimiter}\";\n"
  "}  // namespace tremora::bridge\n")
# Only touch the output when it changed, so dependants are not rebuilt needlessly.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
