# Writes a C++ source holding the workbench's web assets, so the server serves them from its own
# binary and never maps a request path onto the file system.
#   cmake -DOUTPUT=assets_data.cpp -DROOT=server/web -DFILES="index.html;app.js;..." -P embed_assets.cmake
set(body "// Generated from server/web by server/embed_assets.cmake; do not edit.\n#include \"server/assets.h\"\n\nnamespace qorvex::server {\nnamespace {\n")
set(table "")
set(index 0)
foreach(name IN LISTS FILES)
  file(READ "${ROOT}/${name}" hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR bytes "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," hex "${hex}")
  string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){32})" "\\1\n" hex "${hex}")
  string(APPEND body "const char asset${index}[] = {\n${hex}0};\n")
  string(APPEND table "    {\"${name}\", {asset${index}, ${bytes}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "}  // namespace\n\nconst std::vector<std::pair<std::string_view, std::string_view>>& EmbeddedAssets() {\n  static const std::vector<std::pair<std::string_view, std::string_view>> assets = {\n${table}  };\n  return assets;\n}\n\n}  // namespace qorvex::server\n")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
