# External libraries, all from Debian packages, attached to the layer that calls them.
pkg_check_modules(SNDFILE   IMPORTED_TARGET sndfile)
# MPEG files are counted from their frames' headers by the decoder the file library uses.
pkg_check_modules(MPG123    REQUIRED IMPORTED_TARGET libmpg123)
# Vorbis is decoded and sought by its own library, which the file library decodes with too.
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(SAMPLERATE IMPORTED_TARGET samplerate)
pkg_check_modules(WAVPACK   IMPORTED_TARGET wavpack)
# The media stand-in decodes and encodes compressed files with FFmpeg.
pkg_check_modules(AVFORMAT  REQUIRED IMPORTED_TARGET libavformat)
pkg_check_modules(AVCODEC   REQUIRED IMPORTED_TARGET libavcodec)
pkg_check_modules(AVUTIL    REQUIRED IMPORTED_TARGET libavutil)
pkg_check_modules(KISSFFT   IMPORTED_TARGET kissfft-float)
pkg_check_modules(INIH      IMPORTED_TARGET inih)
pkg_check_modules(CAIRO     IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO IMPORTED_TARGET pangocairo)
pkg_check_modules(FONTCONFIG IMPORTED_TARGET fontconfig)
pkg_check_modules(PANGOFT2 IMPORTED_TARGET pangoft2)
find_package(OpenSSL)
find_package(nlohmann_json 3)
find_package(pugixml REQUIRED)
# The system sampler plays SoundFont banks through FluidSynth.
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
find_library(STK_LIBRARY stk)

function(sx_link target)
  if(TARGET ${target})
    target_link_libraries(${target} PUBLIC ${ARGN})
  endif()
endfunction()

sx_link(sxdsp PkgConfig::KISSFFT PkgConfig::INIH PkgConfig::SNDFILE PkgConfig::MPG123 PkgConfig::VORBISFILE OpenSSL::Crypto m)
if(TARGET sxdsp)
  target_include_directories(sxdsp PUBLIC /usr/include/kissfft)
endif()
sx_link(sxplatform PkgConfig::SNDFILE PkgConfig::SAMPLERATE
        nlohmann_json::nlohmann_json PkgConfig::CAIRO PkgConfig::PANGOCAIRO PkgConfig::PANGOFT2 PkgConfig::FONTCONFIG)
sx_link(sonorix PkgConfig::SAMPLERATE PkgConfig::WAVPACK nlohmann_json::nlohmann_json)
pkg_check_modules(ICU IMPORTED_TARGET icu-uc)
sx_link(tessalypiano sxplatform nlohmann_json::nlohmann_json PkgConfig::ICU)
# Property lists as XML text (presets, information dictionaries).
sx_link(sxplatform pugixml::pugixml)

# FFmpeg and FluidSynth (with the hundred-odd libraries they pull in) are opened when first
# needed, not at every program's start: their headers at build time, their names for the
# dynamic loader.
function(sx_soname variable pkg_prefix)
  list(GET ${pkg_prefix}_LINK_LIBRARIES 0 library)
  execute_process(COMMAND objdump -p ${library} OUTPUT_VARIABLE dump ERROR_QUIET)
  string(REGEX MATCH "SONAME +([^\n ]+)" found "${dump}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "no SONAME in ${library} (is binutils installed?)")
  endif()
  set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
if(TARGET sxplatform)
  sx_soname(SX_AVFORMAT_SONAME AVFORMAT)
  sx_soname(SX_AVCODEC_SONAME AVCODEC)
  sx_soname(SX_AVUTIL_SONAME AVUTIL)
  sx_soname(SX_FLUIDSYNTH_SONAME FLUIDSYNTH)
  target_include_directories(sxplatform SYSTEM PRIVATE ${AVFORMAT_INCLUDE_DIRS} ${AVCODEC_INCLUDE_DIRS}
                             ${AVUTIL_INCLUDE_DIRS} ${FLUIDSYNTH_INCLUDE_DIRS})
  target_compile_definitions(sxplatform PRIVATE SX_AVFORMAT_SONAME="${SX_AVFORMAT_SONAME}"
                             SX_AVCODEC_SONAME="${SX_AVCODEC_SONAME}" SX_AVUTIL_SONAME="${SX_AVUTIL_SONAME}"
                             SX_FLUIDSYNTH_SONAME="${SX_FLUIDSYNTH_SONAME}")
  target_link_libraries(sxplatform PUBLIC ${CMAKE_DL_LIBS})
endif()

# The physical models play the toolkit's instruments; the raw waves some of them read are
# carried in the library (written to a folder of their own before an instrument is built).
if(TARGET sonorix)
  if(NOT STK_LIBRARY)
    message(FATAL_ERROR "libstk not found: install libstk-dev")
  endif()
  set(SX_RAWWAVE_DIR /usr/share/stk/rawwaves)
  set(SX_RAWWAVES sinewave.raw fwavblnk.raw mand1.raw mand2.raw mand3.raw mand4.raw mand5.raw mand6.raw
      mand7.raw mand8.raw mand9.raw mand10.raw mand11.raw mand12.raw mandpluk.raw)
  set(SX_RAWWAVE_FILES "")
  foreach(name ${SX_RAWWAVES})
    list(APPEND SX_RAWWAVE_FILES ${SX_RAWWAVE_DIR}/${name})
  endforeach()
  set(SX_RAWWAVE_SOURCE ${CMAKE_BINARY_DIR}/generated/SXRawWaveBytes.cpp)
  string(REPLACE ";" "," SX_RAWWAVE_NAMES "${SX_RAWWAVES}")
  add_custom_command(
    OUTPUT ${SX_RAWWAVE_SOURCE}
    COMMAND ${CMAKE_COMMAND} -DRAWWAVE_DIR=${SX_RAWWAVE_DIR} -DFILES=${SX_RAWWAVE_NAMES}
            -DOUTPUT=${SX_RAWWAVE_SOURCE} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedRawWaves.cmake
    DEPENDS ${SX_RAWWAVE_FILES} ${CMAKE_SOURCE_DIR}/cmake/EmbedRawWaves.cmake
    COMMENT "Embedding the toolkit's raw waves" VERBATIM)
  target_sources(sonorix PRIVATE ${SX_RAWWAVE_SOURCE})
  target_link_libraries(sonorix PUBLIC ${STK_LIBRARY})
endif()
