# Writes OUT, a C++ source defining the page's script and style sheet as
# raw string literals from SCRIPT and STYLE.
file(READ ${SCRIPT} script_text)
file(READ ${STYLE} style_text)
foreach(text IN ITEMS "${script_text}" "${style_text}")
  string(FIND "${text}" ")rtxasset\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "an asset holds the literal's delimiter )rtxasset\"")
  endif()
endforeach()
file(WRITE ${OUT}.tmp
  "// Generated from report.js and report.css; do not edit.\n"
  "#include \"report_assets.h\"\n"
  "namespace hostsim::report {\n"
  "const std::string_view kReportScript = R\"rtxasset(${script_text})rtxasset\";\n"
  "const std::string_view kReportStyle = R\"rtxasset(${style_text})rtxasset\";\n"
  "}  // namespace hostsim::report\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
