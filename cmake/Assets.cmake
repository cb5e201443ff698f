# Builds the app's assets into ${BRIVOLEN_ASSET_OUT}: images rendered from the SVG sources at 1x,
# @2x and @4x, the content tables, the shipped open fonts with their alias table, the reminder
# chimes and the spoken relaxation tracks. Every output is a custom command with its sources as
# dependencies, so a build only redoes what changed and runs the rest in parallel.

if(NOT DEFINED BRIVOLEN_ASSET_OUT)
  set(BRIVOLEN_ASSET_OUT ${CMAKE_BINARY_DIR}/bin/assets)
endif()
set(_assetSrc ${CMAKE_SOURCE_DIR}/assets)

foreach(tool rsvg-convert sox espeak-ng lame)
  string(MAKE_C_IDENTIFIER "${tool}" _var)
  string(TOUPPER "BRIVOLEN_${_var}" _var)
  find_program(${_var} ${tool})
  if(NOT ${_var})
    message(FATAL_ERROR "${tool} is needed to build the app's assets; tools/deps.sh installs it")
  endif()
endforeach()

set(_assetOutputs)

# Images: assets/svg/images/a/b.svg becomes images/a/b.png, b@2x.png and b@4x.png. The SVG's own
# width and height are the logical size the screens draw it at.
file(GLOB_RECURSE _svgs CONFIGURE_DEPENDS ${_assetSrc}/svg/images/*.svg)
foreach(svg ${_svgs})
  file(RELATIVE_PATH rel ${_assetSrc}/svg ${svg})
  string(REGEX REPLACE "\\.svg$" "" stem ${rel})
  get_filename_component(dir ${BRIVOLEN_ASSET_OUT}/${stem} DIRECTORY)
  set(out1 ${BRIVOLEN_ASSET_OUT}/${stem}.png)
  set(out2 ${BRIVOLEN_ASSET_OUT}/${stem}@2x.png)
  set(out4 ${BRIVOLEN_ASSET_OUT}/${stem}@4x.png)
  add_custom_command(
    OUTPUT ${out1} ${out2} ${out4}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${BRIVOLEN_RSVG_CONVERT} -z 1 -f png -o ${out1} ${svg}
    COMMAND ${BRIVOLEN_RSVG_CONVERT} -z 2 -f png -o ${out2} ${svg}
    COMMAND ${BRIVOLEN_RSVG_CONVERT} -z 4 -f png -o ${out4} ${svg}
    DEPENDS ${svg}
    COMMENT "Rendering ${stem}.png"
    VERBATIM)
  list(APPEND _assetOutputs ${out1} ${out2} ${out4})
endforeach()

# Copies SRC to DEST in the asset folder when SRC changes, adding DEST to the asset outputs.
function(brivolen_copy_asset src dest)
  get_filename_component(dir ${dest} DIRECTORY)
  add_custom_command(
    OUTPUT ${dest}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${src} ${dest}
    DEPENDS ${src}
    VERBATIM)
  set(_assetOutputs ${_assetOutputs} ${dest} PARENT_SCOPE)
endfunction()

# Content tables, copied as they are; the app checks them when it loads them.
file(GLOB _contentFiles CONFIGURE_DEPENDS ${_assetSrc}/content/*.json)
foreach(json ${_contentFiles})
  get_filename_component(name ${json} NAME)
  brivolen_copy_asset(${json} ${BRIVOLEN_ASSET_OUT}/content/${name})
endforeach()

# Fonts: open fonts from Debian's packages under their own names, and the table that maps the
# four font names the screens use to them.
# One family for all four: bold, regular, light and light italic.
set(_fontDir /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF)
set(_fontFiles
  ${_fontDir}/Roboto-Bold.ttf
  ${_fontDir}/Roboto-Regular.ttf
  ${_fontDir}/Roboto-Light.ttf
  ${_fontDir}/Roboto-LightItalic.ttf)
set(_fontLicences
  /usr/share/doc/fonts-roboto-unhinted/copyright LICENSE-Roboto.txt)
foreach(font ${_fontFiles})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} is missing; tools/deps.sh installs fonts-roboto-unhinted")
  endif()
  get_filename_component(name ${font} NAME)
  brivolen_copy_asset(${font} ${BRIVOLEN_ASSET_OUT}/fonts/${name})
endforeach()
foreach(item aliases.json LICENSE.md)
  brivolen_copy_asset(${_assetSrc}/fonts/${item} ${BRIVOLEN_ASSET_OUT}/fonts/${item})
endforeach()
while(_fontLicences)
  list(POP_FRONT _fontLicences licence name)
  if(EXISTS ${licence})
    brivolen_copy_asset(${licence} ${BRIVOLEN_ASSET_OUT}/fonts/${name})
  endif()
endwhile()

# Reminder chimes, at the top level where notifications name them.
set(_chimes 1dbday.caf 1sound6.caf 1collect.caf 1victory1.caf 1Victory2.caf)
foreach(chime ${_chimes})
  set(out ${BRIVOLEN_ASSET_OUT}/${chime})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BRIVOLEN_ASSET_OUT}
    COMMAND sh ${CMAKE_SOURCE_DIR}/tools/make_chime.sh ${BRIVOLEN_SOX} ${chime} ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_chime.sh
    COMMENT "Making reminder sound ${chime}"
    VERBATIM)
  list(APPEND _assetOutputs ${out})
endforeach()

# Relaxation tracks: a spoken guide over a soft tone bed, cut to the length the track list shows.
foreach(track rapid anxiety relax)
  set(out ${BRIVOLEN_ASSET_OUT}/sounds/${track}.mp3)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BRIVOLEN_ASSET_OUT}/sounds
    COMMAND sh ${CMAKE_SOURCE_DIR}/tools/make_track.sh ${BRIVOLEN_SOX} ${BRIVOLEN_ESPEAK_NG}
            ${BRIVOLEN_LAME} ${_assetSrc}/tracks/${track}.txt ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_track.sh ${_assetSrc}/tracks/${track}.txt
    COMMENT "Making relaxation track ${track}.mp3"
    VERBATIM)
  list(APPEND _assetOutputs ${out})
endforeach()

add_custom_target(brivolen_assets ALL DEPENDS ${_assetOutputs})
