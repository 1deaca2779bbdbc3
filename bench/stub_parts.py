#!/usr/bin/env python3
"""What each part of the stub costs, from the link map its build leaves
(qv-sfx.map): the bytes each input file brings into the sections the file
holds (code, read-only data, data, unwind tables), summed by part; the
tables the system's loader reads (imports, symbols and relocations for the
dynamic linker) as one part; and what is left of the file's size, its
headers and the padding between its sections.

    stub_parts.py MAP FILE-SIZE      prints "part bytes" lines
"""
import collections
import re
import sys

# The sections that the loader reads for linking, on ELF and PE.
LINKING = re.compile(r"^\.(interp|dynsym|dynstr|gnu\.hash|gnu\.version.*|rela\..*|plt.*|got.*|dynamic|idata|reloc|"
                     r"eh_frame_hdr|note\..*)$")
# Sections the file does not hold, or that a stripped stub drops.
LEFT_OUT = re.compile(r"^\.(bss|tbss|comment|debug.*|gnu_debuglink|stab.*)$|^/")

PARTS = [
    # The decoders, as the stub builds them, or as it once linked the
    # system's static libraries (for a map of an older stub).
    ("zlib_crc32", re.compile(r"libqv_inflate\.a\(crc32|libz\.a\(crc32")),
    ("zlib_inflate", re.compile(r"libqv_inflate\.a|libz\.a")),
    ("bzip2", re.compile(r"libqv_bunzip2\.a|libbz2\.a")),
    ("lzma", re.compile(r"libqv_lzma_decoder\.a|liblzma\.a")),
    ("cxx_library", re.compile(r"libstdc\+\+|libsupc\+\+")),
    ("c_runtime", re.compile(r"crt[^/]*\.o|libgcc|libmingw|libmsvcrt|libc_nonshared|libkernel32|libntdll|libc\.")),
    ("stub_code", re.compile(r".")),
]


def part_of(path):
    for name, pattern in PARTS:
        if pattern.search(path):
            return name
    return "stub_code"


def main():
    map_file, file_size = sys.argv[1], int(sys.argv[2])
    sizes = collections.Counter({name: 0 for name, _ in PARTS})
    sizes["linking_tables"] = 0
    output = None
    pending = None
    started = False
    for line in open(map_file, errors="replace"):
        line = line.rstrip("\n")
        if line.startswith("Linker script and memory map"):
            started = True
            continue
        if not started:
            continue
        m = re.match(r"^([.\w][^\s]*)\s+0x[0-9a-f]+\s+0x[0-9a-f]+", line)
        if m:
            output = m.group(1)
            continue
        m = re.match(r"^ (\S+)\s*$", line)
        if m:
            pending = m.group(1)
            continue
        m = re.match(r"^ (\S+)?\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if not m or output is None:
            pending = None
            continue
        pending = None
        size = int(m.group(2), 16)
        if size == 0 or LEFT_OUT.match(output):
            continue
        if LINKING.match(output):
            sizes["linking_tables"] += size
        else:
            sizes[part_of(m.group(3))] += size
    counted = sum(sizes.values())
    sizes["headers_and_padding"] = max(file_size - counted, 0)
    for name in [p for p, _ in PARTS] + ["linking_tables", "headers_and_padding"]:
        print(name, sizes[name])


main()
