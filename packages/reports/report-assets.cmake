# The report engine's packaged data compiled into kirav_reports: the seven faces (npm lock in
# fonts/, DejaVu Sans from Debian fonts-dejavu-core), their licence notices, the logo and the
# 54 temple drawings (written by tools/gen-temples).
add_executable(kirav_gen_report_assets ${CMAKE_SOURCE_DIR}/tools/gen-report-assets/gen-report-assets.cpp)
set_target_properties(kirav_gen_report_assets PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(_fonts ${CMAKE_CURRENT_SOURCE_DIR}/fonts/node_modules/@expo-google-fonts)
set(KIRAV_DEJAVU_SANS /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH "DejaVu Sans of fonts-dejavu-core")
set(_assets
  fonts/Overpass_400Regular.ttf=${_fonts}/overpass/400Regular/Overpass_400Regular.ttf
  fonts/Overpass_600SemiBold.ttf=${_fonts}/overpass/600SemiBold/Overpass_600SemiBold.ttf
  fonts/Overpass_400Regular_Italic.ttf=${_fonts}/overpass/400Regular_Italic/Overpass_400Regular_Italic.ttf
  fonts/OverpassMono_400Regular.ttf=${_fonts}/overpass-mono/400Regular/OverpassMono_400Regular.ttf
  fonts/OverpassMono_600SemiBold.ttf=${_fonts}/overpass-mono/600SemiBold/OverpassMono_600SemiBold.ttf
  fonts/NotoSansDevanagari_400Regular.ttf=${_fonts}/noto-sans-devanagari/400Regular/NotoSansDevanagari_400Regular.ttf
  fonts/DejaVuSans.ttf=${KIRAV_DEJAVU_SANS}
  licenses/Overpass.txt=${_fonts}/overpass/LICENSE_FONT
  licenses/OverpassMono.txt=${_fonts}/overpass-mono/LICENSE_FONT
  licenses/NotoSansDevanagari.txt=${_fonts}/noto-sans-devanagari/LICENSE_FONT
  licenses/DejaVu.txt=/usr/share/doc/fonts-dejavu-core/copyright
  TarnwickFutureTech.png=${CMAKE_CURRENT_SOURCE_DIR}/artwork/TarnwickFutureTech.png)
file(GLOB _temples CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/artwork/temples/*.svg)
foreach(t ${_temples})
  get_filename_component(_name ${t} NAME)
  list(APPEND _assets /storage/v1/object/public/company/temples/${_name}=${t})
endforeach()
set(_asset_files)
foreach(a ${_assets})
  string(REGEX REPLACE "^[^=]*=" "" _file "${a}")
  if(NOT EXISTS ${_file})
    message(FATAL_ERROR "Report asset ${_file} is missing: run `npm ci` in packages/reports/fonts "
                        "(tools/bootstrap.sh does) and install fonts-dejavu-core.")
  endif()
  list(APPEND _asset_files ${_file})
endforeach()

set(_generated ${CMAKE_CURRENT_BINARY_DIR}/generated-report-assets.cpp)
add_custom_command(
  OUTPUT ${_generated}
  COMMAND kirav_gen_report_assets ${_generated} ${_assets}
  DEPENDS kirav_gen_report_assets ${_asset_files}
  COMMENT "Embedding the report engine's fonts and artwork"
  VERBATIM)
target_sources(kirav_reports PRIVATE ${_generated})
