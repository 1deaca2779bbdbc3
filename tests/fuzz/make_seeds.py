#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets, taken from the cases of the
unit tests: python3 tests/fuzz/make_seeds.py tests/fuzz/corpus

The inputs that once found a fault (regress-* and the like) are kept in the
corpus as they were found and are not made here. Info-ZIP's archives and the
disk images carry the time they were made, so they differ from run to run."""
import os, sys, struct, zipfile, io, subprocess, tempfile, shutil
base = sys.argv[1]
for target in ("key_parser", "answers_file", "mount_config", "drive_settings", "command_line", "zip_extract",
               "fat_volume", "image_disk", "fat_partition", "iso_volume"):
    os.makedirs(os.path.join(base, target), exist_ok=True)
def put(target, name, data):
    if isinstance(data, str): data = data.encode('latin-1')
    open(os.path.join(base, target, name), 'wb').write(data)

# Key parser: [gap][length][bytes] chunks; a final chunk after the timeout.
seqs = ["Yy1 ~", "\r\n", "\x7f\x08\t", "\x01\x03\x1a", "\x00", "\x1c", "\x1b", "\x1b\x1b",
        "\x1b[A\x1b[B\x1b[D\x1b[C", "\x1bOA\x1bOB\x1bOD\x1bOC", "\x1bOP\x1bOQ\x1bOR\x1bOS",
        "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
        "\x1b[24~\x1b[24;5~", "\x1b[24;2~\x1b[24;6~\x1b[24;4~", "\x1b[1;5A\x1b[1;2P\x1b[3;5~\x1bO5S",
        "\x1b[1~\x1b[H\x1bOH\x1b[7~\x1b[4~\x1b[F\x1bOF\x1b[8~", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
        "\x1b[[A\x1b[[E", "\x1b[Z", "\x1by\x1bY", "\x1b\x1bq", "\x1b[24$", "\x1b[24^", "\x1b[24@",
        "\x1b[99~\x1b[25~\x1b[1;5Yx\x1bOzy", "\x1b[?1;2c\x1b[<0;3;4M\x1b[>1;95;0cz",
        "\x1b\x1b\x1b[[O~;0123456789ABDPZy\r\x7f\xc3\xe2\x95\x80", "\xc3\xa9\xe2\x82\xac", "\x1b\xc3\xa9",
        "\x1b[" + "1;" * 30 + "A"]
for i, s in enumerate(seqs):
    b = s.encode('latin-1')
    put("key_parser", "seq%02d" % i, bytes([0, len(b)]) + b + bytes([30, 0]))
# Split in time: an Escape, then the rest after the timeout or before it.
put("key_parser", "split-late", bytes([0, 1, 0x1b, 40, 2]) + b"[A")
put("key_parser", "split-early", bytes([0, 1, 0x1b, 5, 2]) + b"[A")
put("key_parser", "split-utf8", bytes([0, 1, 0xc3, 40, 1, 0xa9]))

# Answers files.
put("answers_file", "recorded", "# Answers of a qv-install run, written by qv-install --record.\n#\n# ---- screen ----\n"
    "# 17|       Continue with the installation of QV  ( Y or N ) [Y]\nkey Enter\nkey Y\nkey F12\nkey Shift+F12\n"
    "key Alt+Y\nkey Shift+Tab\nkey Ctrl+C\nkey \\\nkey Space\nkey PgDn\n")
put("answers_file", "crlf", "key Y\r\nkey Escape\r\n\r\n# comment\r\n")
put("answers_file", "bad", "KEY  enter  \nkey Nothing\nthis is not an answer\n\tkey\tF1\t\nkey \xe9\x01\n")
put("answers_file", "bom", "\xef\xbb\xbfkey Y\n")

# Mount files.
put("mount_config", "dosbox", "[sdl]\nfullscreen=false\n\n[autoexec]\n# comment\nmount c ~/dos\n@mount d /srv/cd -t cdrom -label QV\n"
    "mount a dist -t floppy\nmount e \"hd/SUB\" -t dir -freesize 100\nmount g dist -pr\nc:\ncd QV\n")
put("mount_config", "problems", "[autoexec]\nmount c hd\nimgmount d game.iso -t iso\nmount\nmount -u c\n"
    "mount e /srv -t overlay\nmount c /again\nmount 1 /srv\nmount f \"/srv/open\nmount g /srv -label\nmount h /srv /more\n"
    "mount h ~user/dos -usecd 0 -ioctl\nMOUNT A: link-to-hd -ro -size 512,127,16513,1700\n")
put("mount_config", "images", "[autoexec]\nimgmount a disk.img dist/disk2.img -t floppy\nimgmount -u a\n"
    "IMGMOUNT A disk.img -t floppy -fs fat -ro -size 512,18,2,80\nimgmount c hd.img\nimgmount d cd.iso -t iso\n"
    "imgmount e disk.img -pr -t floppy\n")
put("mount_config", "none", "[dosbox]\nmount c /srv\n[autoexec]\nc:\n")

# Environments: NUL-separated NAME=value strings.
def env(*strings): return "\0".join(strings)
put("drive_settings", "relative", env("DOSDRIVE_A=dist:../other::missing", "DOSDRIVE_C=hd/", "DOSDRIVE_D=hd/SUB", "HOME=/home/ann"))
put("drive_settings", "problems", env("DOSDRIVE_C=missing", "DOSDRIVE_D=notes.txt", "DOSDRIVE_E=", "DOSDRIVE_F=::",
    "DOSDRIVE_G=hd", "DOSDRIVE_H=link-to-hd", "DOSDRIVE_I=dangling", "DOSDRIVE_c=hd", "DOSDRIVE_AB=hd", "DOSDRIVE_B=dist:dist/../dist"))
put("drive_settings", "xdg", env("HOME=hd", "XDG_DATA_HOME=/tmp/data", "DOSDRIVE_A=dist", "PATH=/bin"))
put("drive_settings", "empty", "")
put("drive_settings", "images", env("DOSDRIVE_A=disk.img:missing.img::notes.txt", "DOSDRIVE_B=disk.img", "DOSDRIVE_C=hd", "HOME=home"))

# Command lines.
put("command_line", "copy", "COPY A:QVDISK.1 C:\\QV\nCOPY README.TXT A:\nCOPY A:*.1 C:\\ONE.DAT\nCOPY QV\\SUB\\DEEP.DAT C:\\\n")
put("command_line", "drives", "A:\nc:\\\nB:\nQ:\nC:/\n   \n")
put("command_line", "programs", "SETUP\nSETUP.EXE /x y\nQV\\QVMAIN.FXP\nA:NOTHING.COM\n*.EXE\n")
put("command_line", "copy-bad", "COPY\nCOPY README.TXT\nCOPY README.TXT B:\nCOPY A:*.XYZ C:\\QV\nCOPY README.TXT QV\\" + "l" * 255 + "\nCOPY ..\\..\\README.TXT C:\\\n")

# ZIP archives: Info-ZIP's and Python's, stored, deflated, bzip2, ZIP64,
# links and folders, one appended to a prefix.
work = tempfile.mkdtemp()
src = os.path.join(work, "src"); os.makedirs(os.path.join(src, "QVDATA", "SUB"))
open(os.path.join(src, "README.TXT"), "w").write("read me\r\n" * 3)
open(os.path.join(src, "QVDATA", "QV.BAT"), "w").write("@echo off\r\nqv\r\n")
open(os.path.join(src, "QVDATA", "SUB", "A.DAT"), "wb").write(bytes(range(256)) * 2)
os.chmod(os.path.join(src, "QVDATA", "QV.BAT"), 0o755)
os.symlink("QV.BAT", os.path.join(src, "QVDATA", "LINK"))
def z(name, *args):
    out = os.path.join(work, name)
    subprocess.run(["zip", "-q", *args, out, "-r", "."], cwd=src, check=True)
    shutil.copy(out, os.path.join(base, "zip_extract", name))
z("infozip-deflate.zip", "-y", "-X")
z("infozip-store.zip", "-0", "-y")
z("infozip-bzip2.zip", "-Z", "bzip2")
z("infozip-extra.zip", "-y")
z("infozip-stream.zip", "-fd", "-X")
def py(name, entries, zip64=False, prefix=b""):
    buf = io.BytesIO(); buf.write(prefix)
    with zipfile.ZipFile(buf, "w") as zf:
        for n, data, method, mode in entries:
            info = zipfile.ZipInfo(n, (2020, 1, 2, 3, 4, 6)); info.compress_type = method
            if mode is not None: info.external_attr = mode << 16; info.create_system = 3
            with zf.open(info, "w", force_zip64=zip64) as f: f.write(data)
    put("zip_extract", name, buf.getvalue())
py("python-zip64.zip", [("A.TXT", b"alpha" * 10, zipfile.ZIP_DEFLATED, 0o100644), ("DIR/", b"", zipfile.ZIP_STORED, 0o40755)], zip64=True)
py("python-lzma.zip", [("A.TXT", b"alpha" * 10, zipfile.ZIP_LZMA, 0o100644)])
py("prefixed.zip", [("A.TXT", b"alpha", zipfile.ZIP_STORED, None)], prefix=b"MZ" + b"\0" * 62)
py("links.zip", [("bin/", b"", zipfile.ZIP_STORED, 0o40755), ("share/tool.sh", b"#!/bin/sh\n", zipfile.ZIP_STORED, 0o100755),
                 ("bin/tool", b"../share/tool.sh", zipfile.ZIP_STORED, 0o120777), ("out", b"../../etc", zipfile.ZIP_STORED, 0o120777)])
py("hostile-names.zip", [("../up.txt", b"x", zipfile.ZIP_STORED, None), ("/abs.txt", b"x", zipfile.ZIP_STORED, None)])
py("case-twins.zip", [("QVDATA/A.TXT", b"a", zipfile.ZIP_STORED, None), ("qvdata/B.TXT", b"b", zipfile.ZIP_STORED, None),
                      ("QvData/C.TXT", b"c", zipfile.ZIP_STORED, None), ("a.txt", b"1", zipfile.ZIP_STORED, None), ("A.TXT", b"2", zipfile.ZIP_STORED, None)])
py("empty.zip", [])
# Destinations that already hold names, as the "QVDST" lines before the ZIP
# make them: links that lead out only through a name there in another
# letter case or through a link there, and files and folders in the way.
def filled(name, there, entries):
    py(name, entries, prefix=("QVDST\n" + "".join(line + "\n" for line in there) + "\n").encode())
S, L, F = zipfile.ZIP_STORED, 0o120777, 0o100644
filled("filled-folder-case.zip", ["d SUB"], [("sub/d", b"..", S, L), ("L", b"SUB/d/../escaped", S, L)])
filled("filled-file-case.zip", ["f README.TXT"], [("readme.txt", b".", S, L), ("L", b"README.TXT/../escaped", S, L)])
filled("filled-three-up.zip", ["d A/B/C"], [("a/b/c/x", b"../../..", S, L), ("L", b"A/B/C/x/../escaped", S, L)])
filled("filled-link-case.zip", ["l D x/y"], [("d", b".", S, L), ("L", b"D/../..", S, L)])
filled("filled-in-the-way.zip", ["d REAL", "l sub REAL", "f QV", "d qv.bat", "l OUT ../outside"],
       [("A.TXT", b"a", S, F), ("SUB/B.TXT", b"b", S, F), ("qv/C.TXT", b"c", S, F), ("QV.BAT", b"q", S, F),
        ("X", b"OUT/secret.txt", S, L)])
filled("filled-inside.zip", ["d Sub", "l D Sub", "f readme.txt"],
       [("SUB/A.TXT", b"a", S, F), ("README.TXT", b"r", S, F), ("M", b"D/../Sub/A.TXT", S, L)])
# Folders there already in two letter cases: a name lands in one of them
# beside its twin in the other, yet no two names of one folder may be twins.
filled("filled-twin-folders.zip", ["d A", "d a", "f a/X.TXT"], [("a/x.txt", b"x", S, F)])
filled("filled-twins-below-twins.zip", ["d A", "d a"], [("A/x.txt", b"x", S, F), ("A/X.TXT", b"y", S, F)])
shutil.rmtree(work)

# Small diskette images, made with mtools: FAT12 with a label, folders in
# folders, a file over several clusters and a hidden read-only one; and one
# with two sectors a cluster and a long name beside its short one.
if shutil.which("mformat"):
    work = tempfile.mkdtemp()
    def m(*a): subprocess.run(a, check=True, cwd=work)
    open(os.path.join(work, "h.txt"), "w").write("hello\r\n")
    open(os.path.join(work, "b.dat"), "wb").write(bytes(range(256)) * 12)
    m("mformat", "-C", "-i", "a.img", "-T", "48", "-h", "1", "-s", "48", "-c", "1", "-r", "1", "-v", "SEED", "-N", "12345678", "::")
    m("mmd", "-i", "a.img", "::QV"); m("mmd", "-i", "a.img", "::QV/SUB")
    m("mcopy", "-i", "a.img", "h.txt", "::README.TXT"); m("mcopy", "-i", "a.img", "b.dat", "::QV/QVMAIN.FXP")
    m("mcopy", "-i", "a.img", "h.txt", "::QV/SUB/DEEP.DAT"); m("mattrib", "-i", "a.img", "+r", "+h", "::README.TXT")
    m("mformat", "-C", "-i", "b.img", "-T", "64", "-h", "1", "-s", "64", "-c", "2", "-r", "2", "::")
    m("mcopy", "-i", "b.img", "b.dat", "::A long name.dat"); m("mcopy", "-i", "b.img", "h.txt", "::X")
    for target in ("fat_volume", "image_disk"):
        shutil.copy(os.path.join(work, "a.img"), os.path.join(base, target, "fat12-small.img"))
        shutil.copy(os.path.join(work, "b.img"), os.path.join(base, target, "fat12-longname.img"))
    # The small diskette as the one partition of a hard disk, behind its table.
    small = open(os.path.join(work, "a.img"), "rb").read()
    table = bytearray(512)
    struct.pack_into("<B3xB3xII", table, 0x1BE, 0x80, 0x01, 1, len(small) // 512)
    table[510:512] = b"\x55\xaa"
    put("image_disk", "partitioned-fat12-at-1", bytes(table) + small)
    shutil.rmtree(work)

# Geometries no formatter writes (as in the damaged-image table, but small):
# clusters of 64 KB and 512 KB, volumes of gigabytes in images of kilobytes,
# one FAT whose clusters from 2 on form the folder SUB (through the whole
# disk, or `sub` clusters) and then BIG.BIN.
def lying(bps, spc, clusters, image_bytes, sub=0, big=0, root_entries=512):
    fat12 = clusters < 4085
    fat_bytes = (clusters + 2) * 3 // 2 + 1 if fat12 else (clusters + 2) * 2
    fat_sectors = (fat_bytes + bps - 1) // bps
    root_sectors = (root_entries * 32 + bps - 1) // bps
    data = 1 + fat_sectors + root_sectors
    b = bytearray(max(image_bytes, data * bps + (sub + 1) * bps * spc))
    b[0:3] = b"\xeb\x3c\x90"
    struct.pack_into("<HBHBHHBH", b, 0x0B, bps, spc, 1, 1, root_entries, 0, 0xF8, fat_sectors)
    struct.pack_into("<I", b, 0x20, data + clusters * spc)
    b[510:512] = b"\x55\xaa"
    def fat(c, v):
        if fat12:
            at = bps + c + c // 2
            if c & 1: b[at] = (b[at] & 0x0F) | ((v << 4) & 0xF0); b[at + 1] = (v >> 4) & 0xFF
            else: b[at] = v & 0xFF; b[at + 1] = (b[at + 1] & 0xF0) | ((v >> 8) & 0x0F)
        else: struct.pack_into("<H", b, bps + 2 * c, v & 0xFFFF)
    end = 0xFFF if fat12 else 0xFFFF
    fat(0, 0xFF8 if fat12 else 0xFFF8); fat(1, end)
    sub_last = 1 + sub if sub else clusters + 1
    for c in range(2, sub_last + 1): fat(c, end if c == sub_last else c + 1)
    big_first = sub_last + 1 if sub else 2
    n = (big + bps * spc - 1) // (bps * spc)
    if sub:
        for c in range(big_first, big_first + n): fat(c, end if c == big_first + n - 1 else c + 1)
    root = (1 + fat_sectors) * bps
    b[root:root + 32] = b"SUB        \x10" + bytes(14) + struct.pack("<HI", 2, 0)
    b[root + 32:root + 64] = b"BIG     BIN\x20" + bytes(14) + struct.pack("<HI", big_first, big)
    if sub:
        d = data * bps
        b[d:d + 32] = b".          \x10" + bytes(14) + struct.pack("<HI", 2, 0)
        b[d + 32:d + 64] = b"..         \x10" + bytes(14) + struct.pack("<HI", 0, 0)
    return bytes(b[:image_bytes])
for target in ("fat_volume", "image_disk"):
    put(target, "lying-64k-clusters-30k", lying(512, 128, 4085, 30 * 1024, big=4000 * 65536))
    put(target, "lying-512k-clusters-20k", lying(4096, 128, 4085, 20 * 1024, big=100000, root_entries=128))

# Partition tables laid over the start of the fuzz target's own disk (a DOS
# partition of a 160 KB volume at sector 2, another system's behind it):
# what the partition reader's table holds.
def mbr(*entries, flags=None):
    b = bytearray(512)
    for i, (t, first, count, *boot) in enumerate(entries):
        struct.pack_into("<B3xB3xII", b, 0x1BE + 16 * i, boot[0] if boot else 0, t, first, count)
    b[510:512] = b"\x55\xaa"
    return bytes(b)
for name, sector in [
        ("none", mbr()), ("four", mbr((0x83, 1, 1), (0x0C, 330, 4), (0x06, 2, 320, 0x80), (0x05, 322, 8))),
        ("overlapping", mbr((0x06, 2, 320), (0x83, 100, 8))), ("past-image", mbr((0x06, 100000, 320))),
        ("extended-only", mbr((0x05, 2, 320))), ("fat32", mbr((0x0C, 2, 320))), ("fat12", mbr((0x01, 2, 320))),
        ("no-sectors", mbr((0x06, 2, 0))), ("at-sector-0", mbr((0x06, 0, 320))),
        ("bad-flag", mbr((0x06, 2, 320, 0x81))), ("short-partition", mbr((0x0E, 2, 20), (0x83, 22, 300)))]:
    put("fat_partition", "table-" + name, sector)
if shutil.which("sfdisk") and shutil.which("mkfs.fat") and shutil.which("mcopy"):
    work = tempfile.mkdtemp()
    def m(*a, stdin=None): subprocess.run(a, check=True, cwd=work, input=stdin, env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
    open(os.path.join(work, "h.txt"), "w").write("hello\r\n")
    img = os.path.join(work, "hd.img")
    with open(img, "wb") as f: f.truncate((63 + 256) * 512)
    m("sfdisk", "-q", img, stdin=b"label: dos\nstart=63, type=1\n")
    m("mkfs.fat", "-F", "12", "-n", "SEED", "--offset", "63", img, "128")
    m("mcopy", "-i", img + "@@" + str(63 * 512), "h.txt", "::README.TXT")
    m("mmd", "-i", img + "@@" + str(63 * 512), "::SUB")
    m("mcopy", "-i", img + "@@" + str(63 * 512), "h.txt", "::SUB/INNER.DAT")
    shutil.copy(img, os.path.join(base, "fat_partition", "sfdisk-fat12-at-63.img"))

# Small CD images, made with xorriso and genisoimage without padding: level 2
# with Joliet and Rock Ridge, a folder three deep, a name too long for DOS,
# one in lower case, a file of several blocks; and the same tree at level 1.
# The overlay-* seeds (the start of the target's own sound image from sector
# 16 on, and that image with a boot record first) came from the target's
# writer and are kept as they are.
if shutil.which("xorriso") and shutil.which("genisoimage"):
    work = tempfile.mkdtemp()
    tree = os.path.join(work, "tree")
    os.makedirs(os.path.join(tree, "SUB", "DEEP"))
    open(os.path.join(tree, "README.TXT"), "w").write("hello\r\n")
    open(os.path.join(tree, "LongFileName.text"), "wb").write(bytes(range(256)) * 20)
    open(os.path.join(tree, "lower"), "w").write("x")
    open(os.path.join(tree, "SUB", "DEEP", "X.DAT"), "w").write("deep")
    def mk(name, *args):
        out = os.path.join(base, "iso_volume", name)
        subprocess.run(args + ("-quiet", "-no-pad", "-V", "SEED", "-o", out, tree), check=True,
                       env=dict(os.environ, TZ="UTC"))
    mk("xorriso-level2-joliet-rr.iso", "xorriso", "-as", "mkisofs", "-iso-level", "2", "-J", "-R")
    mk("genisoimage-level1.iso", "genisoimage", "-iso-level", "1")
    shutil.rmtree(work)
