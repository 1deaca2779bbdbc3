#!/usr/bin/env python3
"""Mutated ZIPs expanded by qv-sfx and by Info-ZIP unzip and Python's zipfile,
side by side, each into a fresh folder. Where the stub and another tool both
accept an archive, both must have written the same files with the same
contents (names compared letter case aside, as the stub puts folders that
differ only in letter case into one); where only the stub refuses one, its
refusal must belong to a class its manual names: links, case twins,
overlapping entries and local headers that disagree, names, compression
methods, a directory that contradicts itself, or damaged data that Python's
zipfile refuses too. Anything else is a disagreement: the
archive is kept and the run fails.

  bench/zip_differential.py [--cases N] [--seed S] [--jobs J] [--keep DIR] --stub STUB [--wine WINE]

STUB is a qv-sfx (or, with --wine naming the command that runs Windows
programs, a qv-sfx.exe). The figures go to standard output in the
benchmarks' form, each disagreement to standard error; the status is 1 when
there is one, 77 when a program it needs is missing."""
import argparse, io, multiprocessing, os, random, shutil, stat, struct, subprocess, sys, tempfile, zipfile, zlib

NAME = "zip_differential"

# What the stub's refusals say, by the class its manual names.
CLASSES = [
    ("links", ["a link that leads outside", "a link that leads round in a circle", "the name passes through a link",
               "the link's target is too long", "links are not supported here"]),
    ("case_twins", ["another entry has the same name (letter case aside)"]),
    ("overlaps", ["(entries that share their bytes)", "its local header does not match the directory"]),
    ("names", ["the name leads outside this folder", "the name is empty or holds a NUL", "the name is too long",
               "not a plain file", "is the name of a device on Windows", "Windows drops a dot or a blank",
               "a colon names a drive", "a backslash separates folders", "a character Windows does not allow",
               "the name is not UTF-8"]),
    ("methods", ["encrypted archives are not supported", "unsupported compression method"]),
    ("damaged_data", []),
    ("directory", ["its end record counts", "its ZIP64 sizes are missing", "damaged in the archive: it lies outside the archive",
                   "damaged in the archive: its data runs past the end", "in its directory is damaged",
                   "the first entry of its directory is damaged"]),
]


# Damage in an entry's data. unzip inflates past the compressed size the
# directory gives; Python's zipfile reads that size and no more, and checks
# the CRC: where it refuses too, the data is damaged.
DATA_DAMAGE = ["its data is cut short", "it holds more data than its directory says", "CRC error",
               "data is corrupt", "its LZMA header is corrupt"]


def refusal_class(message, python_accepted):
    for name, phrases in CLASSES:
        if any(p in message for p in phrases):
            return name
    if not python_accepted and any(p in message for p in DATA_DAMAGE):
        return "damaged_data"
    return None


# ---- the archives mutated ----

def info(name, mode, method=zipfile.ZIP_DEFLATED):
    i = zipfile.ZipInfo(name, (1994, 3, 1, 12, 0, 0))
    i.create_system = 3
    i.external_attr = mode << 16
    i.compress_type = method
    return i


def python_zip(entries, zip64=False):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for name, data, mode, method in entries:
            with z.open(info(name, mode, method), "w", force_zip64=zip64) as f:
                f.write(data)
    return buf.getvalue()


F, D, L = 0o100644, 0o040755, 0o120777
S, Z, B, X = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED, zipfile.ZIP_BZIP2, zipfile.ZIP_LZMA


def bases():
    text = b"".join(b"line %d of the read-me\r\n" % i for i in range(40))
    binary = bytes(range(256)) * 8
    made = [
        python_zip([("README.TXT", text, F, Z), ("QVDATA/", b"", D, S), ("QVDATA/QV.BAT", b"@echo off\r\nqv\r\n", 0o100755, S),
                    ("QVDATA/SUB/A.DAT", binary, F, Z), ("EMPTY.TXT", b"", F, S)]),
        python_zip([("share/tool.sh", b"#!/bin/sh\necho tool\n", 0o100755, S), ("bin/tool", b"../share/tool.sh", L, S),
                    ("lib/libq.so.1", b"q" * 64, F, S), ("lib/libq.so", b"libq.so.1", L, S), ("lib64", b"lib", L, S),
                    ("dangling", b"share/missing", L, S), ("here", b".", L, S)]),
        python_zip([("QVDATA/A.TXT", b"a" * 30, F, S), ("qvdata/B.TXT", b"b" * 30, F, S), ("QvData/Sub/C.TXT", b"c" * 30, F, S),
                    ("ONE.TXT", b"1" * 30, F, S), ("TWO.TXT", b"2" * 30, F, S)]),
        python_zip([("STORED.DAT", binary, F, S), ("DEFLATE.DAT", binary, F, Z), ("BZIP2.DAT", binary, F, B),
                    ("LZMA.DAT", binary, F, X)]),
        python_zip([("A.TXT", text, F, Z), ("DIR/", b"", D, S), ("DIR/B.TXT", b"bee\n" * 20, F, S)], zip64=True),
        python_zip([("F%02d.TXT" % i, b"file %d\n" % i * (i + 1), F, S if i % 2 else Z) for i in range(20)]),
    ]
    if shutil.which("zip"):
        work = tempfile.mkdtemp()
        src = os.path.join(work, "src")
        os.makedirs(os.path.join(src, "QVDATA", "SUB"))
        open(os.path.join(src, "README.TXT"), "wb").write(text)
        open(os.path.join(src, "QVDATA", "QV.BAT"), "wb").write(b"@echo off\r\n")
        open(os.path.join(src, "QVDATA", "SUB", "A.DAT"), "wb").write(binary)
        os.symlink("QV.BAT", os.path.join(src, "QVDATA", "LINK"))
        env = dict(os.environ, TZ="UTC")
        out = os.path.join(work, "made.zip")
        # The same archives in every run: the files' times fixed, in UTC.
        for folder, dirs, files in os.walk(src):
            for name in dirs + files:
                os.utime(os.path.join(folder, name), (762696000, 762696000), follow_symlinks=False)
        # Stored, deflated with and without extra fields, streamed (sizes in
        # data descriptors after the data).
        for options in (["-y"], ["-0", "-y"], ["-X"], ["-fd"]):
            subprocess.run(["zip", "-qr", *options, out, "."], cwd=src, check=True, env=env)
            made.append(same_access_times(open(out, "rb").read()))
            os.remove(out)
        shutil.rmtree(work)
    return made


def same_access_times(z):
    """The archive with every time of last access in its local extra fields
    (which reading the files for it changes) set to the time of change."""
    z = bytearray(z)
    at = z.find(b"PK\x03\x04")
    while at >= 0:
        n, e = struct.unpack_from("<HH", z, at + 26)
        extra = at + 30 + n
        x = extra
        while x + 4 <= extra + e:
            kind, size = struct.unpack_from("<HH", z, x)
            if kind == 0x5455 and size >= 9 and z[x + 4] & 3 == 3:
                z[x + 9:x + 13] = z[x + 5:x + 9]
            x += 4 + size
        at = z.find(b"PK\x03\x04", at + 30)
    return bytes(z)


def headers(z):
    """The offsets of the central headers, the local headers and the end record."""
    end = z.rfind(b"PK\x05\x06")
    end = end if 0 <= end <= len(z) - 22 else -1
    central, local = [], []
    at = z.find(b"PK\x01\x02")
    while 0 <= at < len(z) - 46:
        central.append(at)
        n, e, c = struct.unpack_from("<HHH", z, at + 28)
        off = struct.unpack_from("<I", z, at + 42)[0]
        if off + 30 <= len(z) and z[off:off + 4] == b"PK\x03\x04":
            local.append(off)
        at = z.find(b"PK\x01\x02", at + 46 + n + e + c)
    return central, local, end


TARGETS = [b"..", b".", b"../x", b"/etc", b"SUB/..", b"QVDATA/../..", b"lib64/../..", b"here/..", b"bin/../../x",
           b"qvdata/SUB", b"QVDATA/QV.BAT", b"a/b/c/../../..", b"dangling/../.."]
NAME_BYTES = [b"/", b".", b"\\", b":", b"\x00", b"\xff", b" ", b"~", b"a", b"A", b"\x1b", b"*"]
MODES = [0o100644, 0o040755, 0o120777, 0o010644, 0o020644, 0o140755, 0o104755, 0]


# The fields worth setting, by their offset in the header and their width:
# flags, method, CRC, sizes, name and extra lengths, comment, offset.
CENTRAL_FIELDS = [(8, "<H"), (10, "<H"), (16, "<I"), (20, "<I"), (24, "<I"), (28, "<H"), (30, "<H"), (32, "<H"),
                  (42, "<I")]
LOCAL_FIELDS = [(6, "<H"), (8, "<H"), (14, "<I"), (18, "<I"), (22, "<I"), (26, "<H"), (28, "<H")]
END_FIELDS = [(8, "<H"), (10, "<H"), (12, "<I"), (16, "<I"), (20, "<H")]


def put(z, at, fmt, value):
    if 0 <= at and at + struct.calcsize(fmt) <= len(z):
        struct.pack_into(fmt, z, at, value)


def mutate(z, rnd):
    z = bytearray(z)
    for _ in range(rnd.randint(1, 3)):
        try:
            mutate_once(z, rnd)
        except (IndexError, struct.error, ValueError):
            pass  # a field the earlier changes moved out of the file
    return bytes(z)


def mutate_once(z, rnd):
    central, local, end = headers(z)
    op = rnd.random()
    if op < 0.18 and central:
        # A name changed in the directory, and mostly in its local header too.
        c = rnd.choice(central)
        n = struct.unpack_from("<H", z, c + 28)[0]
        if n == 0:
            return
        name = bytearray(z[c + 46:c + 46 + n])
        kind = rnd.random()
        if kind < 0.4:
            name[rnd.randrange(n)] = rnd.choice(NAME_BYTES)[0]
        elif kind < 0.7:
            name = bytearray(bytes(name).swapcase())
        else:
            other = rnd.choice(central)
            m = struct.unpack_from("<H", z, other + 28)[0]
            source = bytes(z[other + 46:other + 46 + m])
            source = source.swapcase() if rnd.random() < 0.5 else source
            name = bytearray((source + b"/" * n)[:n])
        z[c + 46:c + 46 + n] = name
        off = struct.unpack_from("<I", z, c + 42)[0]
        if rnd.random() < 0.8 and off + 30 + n <= len(z) and struct.unpack_from("<H", z, off + 26)[0] == n:
            z[off + 30:off + 30 + n] = name
    elif op < 0.33 and central:
        # What the entry is: a file, a folder, a link, a pipe, a device.
        c = rnd.choice(central)
        put(z, c + 4, "<H", 3 << 8 | 30)
        put(z, c + 38, "<I", rnd.choice(MODES) << 16)
    elif op < 0.45 and central:
        # A stored entry turned into a link with a chosen target, its CRC set.
        c = rnd.choice(central)
        method, = struct.unpack_from("<H", z, c + 10)
        size, = struct.unpack_from("<I", z, c + 24)
        off, = struct.unpack_from("<I", z, c + 42)
        if method != 0 or size == 0 or off + 30 > len(z) or z[off:off + 4] != b"PK\x03\x04":
            return
        data = off + 30 + sum(struct.unpack_from("<HH", z, off + 26))
        target = (rnd.choice(TARGETS) + b"/." * size)[:size]
        if data + size > len(z):
            return
        z[data:data + size] = target
        crc = zlib.crc32(target)
        put(z, c + 16, "<I", crc)
        put(z, off + 14, "<I", crc)
        put(z, c + 4, "<H", 3 << 8 | 30)
        put(z, c + 38, "<I", L << 16)
    elif op < 0.60:
        # A field of a header set to a telling value.
        places = [(c + f, w) for c in central for f, w in CENTRAL_FIELDS]
        places += [(l + f, w) for l in local for f, w in LOCAL_FIELDS]
        places += [(end + f, w) for f, w in END_FIELDS] if end >= 0 else []
        if not places:
            return
        at, width = rnd.choice(places)
        value = rnd.choice([0, 1, 2, 0xffff, 0xffffffff, rnd.randrange(1 << 16), 8, 9, 12, 14, 99])
        put(z, at, width, value & (0xffff if width == "<H" else 0xffffffff))
    elif op < 0.70 and end >= 0 and central:
        # The end record counts another number of entries.
        count, = struct.unpack_from("<H", z, end + 10)
        count = rnd.choice([0, max(0, count - 1), count + 1])
        put(z, end + 8, "<H", count)
        put(z, end + 10, "<H", count)
    elif op < 0.78 and end >= 0 and central:
        # A directory entry twice.
        c = rnd.choice(central)
        n, e, k = struct.unpack_from("<HHH", z, c + 28)
        record = bytes(z[c:c + 46 + n + e + k])
        size, offset = struct.unpack_from("<II", z, end + 12)
        count, = struct.unpack_from("<H", z, end + 10)
        z[end:end] = record
        end += len(record)
        put(z, end + 8, "<H", count + 1)
        put(z, end + 10, "<H", count + 1)
        put(z, end + 12, "<I", size + len(record))
    elif op < 0.90:
        z[rnd.randrange(len(z))] ^= 1 << rnd.randrange(8)
    elif op < 0.95:
        del z[rnd.randrange(len(z)):]
    else:
        at = rnd.randrange(len(z))
        z[at:at] = bytes(rnd.randrange(256) for _ in range(rnd.randint(1, 8)))


# ---- what each tool made ----

def portable(name):
    """A name every tool spells alike: printable ASCII, no backslash."""
    return all(0x20 <= c < 0x7f and c != 0x5c for c in name)


def names_of(archive):
    central, _, _ = headers(bytearray(archive))
    names = []
    for c in central:
        n = struct.unpack_from("<H", archive, c + 28)[0]
        names.append(archive[c + 46:c + 46 + n])
    return names


def tree(root):
    """What is below `root`, by name letter case aside: ('d',), ('f', bytes)
    or ('l', target)."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            rel = os.fsencode(os.path.relpath(path, root)).lower()
            if os.path.islink(path):
                found[rel] = ("l", os.fsencode(os.readlink(path)))
            elif os.path.isdir(path):
                found[rel] = ("d",)
            else:
                found[rel] = ("f", open(path, "rb").read())
    return found


def same(stub, other, by_name):
    """Whether two tools wrote the same: by name, or where some name is one
    the tools spell each their own way, the same contents. A link is the same
    as a file that holds its target, as a tool that makes no link writes it
    (Python's zipfile always, unzip for some entries)."""
    def seen(thing):
        return ("f", thing[1]) if thing[0] == "l" else thing
    if by_name:
        return {k: seen(v) for k, v in stub.items()} == {k: seen(v) for k, v in other.items()}
    contents = lambda t: sorted(seen(v) for v in t.values() if v[0] != "d")
    return contents(stub) == contents(other)


def run_stub(args, archive, out):
    exe = os.path.join(os.path.dirname(out), "X.EXE")
    with open(exe, "wb") as f:
        f.write(args.stub_bytes)
        f.write(archive)
    os.chmod(exe, 0o755)
    command = ([args.wine] if args.wine else []) + [exe]
    # Under a heavy load wine now and then starts no program at all: no
    # output, no status of the stub's own. It is run once more then.
    for attempt in range(2 if args.wine else 1):
        try:
            p = subprocess.run(command, cwd=out, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        except subprocess.TimeoutExpired:
            return None, "timed out"
        text = (p.stdout + p.stderr).decode("utf-8", "replace").replace("\r", "")
        if p.returncode == 0 or text.strip() or os.listdir(out):
            break
    error = next((line.strip()[len("ERROR: "):] for line in text.splitlines() if line.strip().startswith("ERROR: ")), "")
    return p.returncode == 0, error or text.strip()


# unzip loops for ever on some damaged bzip2 entries: that is its refusal.
UNZIP_SECONDS = 10


def run_unzip(archive_path, out):
    try:
        p = subprocess.run(["unzip", "-qq", "-o", archive_path, "-d", out], stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=UNZIP_SECONDS, env=dict(os.environ, LC_ALL="C"))
    except subprocess.TimeoutExpired:
        return None
    return p.returncode == 0


def run_python(archive_path, out):
    try:
        with zipfile.ZipFile(archive_path) as z:
            if z.testzip() is not None:
                return False
            z.extractall(out)
        return True
    except Exception:
        return False


ARGS = None
BASES = None


def start_worker(args, archives):
    global ARGS, BASES
    ARGS, BASES = args, archives


def one_case(case):
    args = ARGS
    base = BASES[case % len(BASES)]
    rnd = random.Random(args.seed * 1000003 + case)
    archive = mutate(base, rnd)
    work = tempfile.mkdtemp(dir=args.work)
    try:
        path = os.path.join(work, "case.zip")
        open(path, "wb").write(archive)
        outs = {}
        for tool in ("stub", "unzip", "python"):
            outs[tool] = os.path.join(work, tool)
            os.mkdir(outs[tool])
        stub_ok, message = run_stub(args, archive, outs["stub"])
        result = {"case": case, "stub": stub_ok, "message": message, "disagree": []}
        if stub_ok is None:
            result["disagree"].append("the stub " + message)
        result["unzip"] = run_unzip(path, outs["unzip"])
        result["unzip_hung"] = result["unzip"] is None
        result["unzip"] = bool(result["unzip"])
        result["python"] = run_python(path, outs["python"])
        by_name = all(portable(n) for n in names_of(archive))
        result["spelled_otherwise"] = not by_name
        stub_tree = tree(outs["stub"]) if stub_ok else {}
        for tool in ("unzip", "python"):
            if stub_ok and result[tool] and not same(stub_tree, tree(outs[tool]), by_name):
                result["disagree"].append("%s wrote other files" % tool)
        # Only the stub refuses where unzip accepts; Python's zipfile also
        # passes over damaged data whose first bytes check (it reads no
        # further than the size the directory gives).
        if stub_ok is False and result["unzip"]:
            result["stub_only"] = refusal_class(message, result["python"])
            if result["stub_only"] is None:
                result["disagree"].append("only the stub refused, for no class of its manual: " + message)
        if result["disagree"] and args.keep:
            shutil.copy(path, os.path.join(args.keep, "case-%06d.zip" % case))
        return result
    finally:
        shutil.rmtree(work, ignore_errors=True)


def makes_links(args):
    return not args.wine  # the Windows stub makes none


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cases", type=int, default=10000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    parser.add_argument("--keep", help="where the archives that disagree are kept")
    parser.add_argument("--stub", required=True)
    parser.add_argument("--wine", help="the command that runs a Windows stub")
    args = parser.parse_args()
    if not os.path.isfile(args.stub) or not shutil.which("unzip") or (args.wine and not shutil.which(args.wine)):
        print("%s: needs the stub %s, unzip and (for a Windows stub) wine" % (NAME, args.stub), file=sys.stderr)
        return 77
    args.stub_bytes = open(args.stub, "rb").read()
    if args.wine and os.sep in args.wine:
        args.wine = os.path.abspath(args.wine)  # the stub runs in its own folder
    args.work = tempfile.mkdtemp(prefix="qv-zip-differential.")
    if not args.keep:
        args.keep = os.path.join(args.work, "kept")
    os.makedirs(args.keep, exist_ok=True)
    archives = bases()
    if not makes_links(args):
        # A stub that makes no links refuses every archive holding one: the
        # archives mutated hold none of their own there.
        archives = [a for a in archives if not any(stat.S_ISLNK(i.external_attr >> 16)
                                                   for i in zipfile.ZipFile(io.BytesIO(a)).infolist())]
    counts = dict.fromkeys(["both_accept", "unzip_same", "python_accept", "python_same", "stub_only", "unzip_only",
                            "python_only", "all_refuse", "spelled_otherwise", "unzip_hung"], 0)
    classes = {name: 0 for name, _ in CLASSES}
    disagreements = []
    with multiprocessing.Pool(args.jobs, start_worker, (args, archives)) as pool:
        for r in pool.imap_unordered(one_case, range(args.cases), chunksize=8):
            if r["stub"] and r["unzip"]:
                counts["both_accept"] += 1
                counts["unzip_same"] += "unzip wrote other files" not in r["disagree"]
            if r["stub"] and r["python"]:
                counts["python_accept"] += 1
                counts["python_same"] += "python wrote other files" not in r["disagree"]
            if r.get("stub_only") is not None or (r["stub"] is False and r["unzip"]):
                counts["stub_only"] += 1
                if r.get("stub_only"):
                    classes[r["stub_only"]] += 1
            counts["unzip_only"] += bool(r["stub"] and not r["unzip"])
            counts["python_only"] += bool(r["stub"] is False and not r["unzip"] and r["python"])
            counts["all_refuse"] += bool(r["stub"] is False and not r["unzip"] and not r["python"])
            counts["spelled_otherwise"] += r["spelled_otherwise"]
            counts["unzip_hung"] += r["unzip_hung"]
            for d in dict.fromkeys(r["disagree"]):
                disagreements.append((r["case"], d))
    stub = os.path.basename(args.stub) + (" under wine" if args.wine else "")
    print("# %s against Info-ZIP unzip and Python's zipfile %s on %d mutated archives (seed %d)"
          % (stub, ".".join(map(str, sys.version_info[:2])), args.cases, args.seed))
    figure = lambda what, value, unit="archives": print("%s.%s: %s %s" % (NAME, what, value, unit))
    figure("cases", args.cases)
    figure("both_accept", counts["both_accept"])
    figure("python_accepts_too", counts["python_accept"])
    figure("stub_only_refuses", counts["stub_only"])
    for name, _ in CLASSES:
        figure("stub_only_refuses." + name, classes[name])
    figure("unzip_only_refuses", counts["unzip_only"])
    figure("python_only_accepts", counts["python_only"])
    figure("all_refuse", counts["all_refuse"])
    figure("names_spelled_otherwise", counts["spelled_otherwise"])
    figure("unzip_hung", counts["unzip_hung"])
    figure("disagreements", len(disagreements))
    for what, a, b in (("same_as_unzip", "unzip_same", "both_accept"), ("same_as_python", "python_same", "python_accept")):
        if counts[b]:
            print("%s.%s: same/accepted = %.2f" % (NAME, what, counts[a] / counts[b]))
    for case, what in sorted(disagreements):
        print("%s: case %d: %s" % (NAME, case, what), file=sys.stderr)
    if disagreements:
        print("%s: the archives that disagree are in %s" % (NAME, args.keep), file=sys.stderr)
    else:
        shutil.rmtree(args.work, ignore_errors=True)
    return 1 if disagreements else 0


if __name__ == "__main__":
    sys.exit(main())
