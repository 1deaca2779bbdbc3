// Expanding the data of one ZIP entry: stored, deflated, bzip2 or LZMA,
// checked against the size and CRC its directory entry records.
#pragma once

#include <cstdint>

#include "tools/sfx_failure.h"
#include "tools/sfx_host.h"
#include "tools/zip_reader.h"

namespace qv::tools {

// Receives each block of expanded data; returns false to stop, with the
// failure set.
using DataSink = bool (*)(void* context, const unsigned char* data, unsigned long length, Failure& failure);

// True for the methods expandEntryData knows.
bool isSupportedMethod(unsigned method);

// Expands the data of `e`, which starts at `offset` in `file`, into `sink`.
// The data is passed on as it is expanded, so a damaged entry is known as
// such only when this returns false: the sink's writing is provisional until
// then. Not reentrant: one entry at a time.
bool expandEntryData(HostFile file, std::uint64_t offset, const ZipEntry& e, DataSink sink, void* context,
                     Failure& failure);

}  // namespace qv::tools
