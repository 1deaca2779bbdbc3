# Where the stub's decoders come from: zlib's and bzip2's sources, as
# scripts/fetch-decoder-sources.sh fetched them for the installed versions
# (its sources.cmake names them), and the LZMA SDK's decoder, which lzma-dev
# installs as source. Read at configure time; a new version fetched
# configures the build again.
if(DEFINED ENV{QV_DECODER_SOURCES})
  set(qv_decoder_cache "$ENV{QV_DECODER_SOURCES}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(qv_decoder_cache "$ENV{XDG_CACHE_HOME}/qv-install/decoder-sources")
else()
  set(qv_decoder_cache "$ENV{HOME}/.cache/qv-install/decoder-sources")
endif()
if(NOT EXISTS ${qv_decoder_cache}/sources.cmake)
  message(FATAL_ERROR "no decoder sources in ${qv_decoder_cache}: run scripts/install-deps.sh "
                      "(or scripts/fetch-decoder-sources.sh)")
endif()
include(${qv_decoder_cache}/sources.cmake)

find_file(QV_LZMA_DECODER_SOURCE LzmaDec.c PATHS /usr/include/lzma NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT QV_LZMA_DECODER_SOURCE)
  message(FATAL_ERROR "no LzmaDec.c in /usr/include/lzma: install lzma-dev (scripts/install-deps.sh)")
endif()
get_filename_component(QV_LZMA_SDK_DIR ${QV_LZMA_DECODER_SOURCE} DIRECTORY)
