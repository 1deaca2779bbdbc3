#!/usr/bin/env python3
"""Damaged diskette images read by the FAT room and by mtools, side by side.

  bench/fat_vs_mtools.py BUILD [CASES] [JOBS] [SEED]

Diskette images that mtools made (160 KB to 1.44 MB, files of every size,
fragmented ones, folders two deep, long names, hidden and system files, a
deleted entry) are damaged at random, a few changes a case: fields of the
boot sector, FAT entries (in one copy or both), directory entries (names,
attributes, sizes, first clusters), the data, the length of the image. Each
is read whole by the FAT room (BUILD/bench/fat_dump) and by mtools (mdir -/
-a, then mtype of every file). Where mtools reads a file cleanly (status 0,
nothing on its standard error, as many bytes as the entry's size), the FAT
room lists it in the same folder and reads the same bytes, or refuses it for
a damage of a named kind, which its own walk of the chain confirms: a chain
that loops, runs into a free, reserved or bad cluster or past the last one
or the image's end (mtools reads on, DOS's CHKDSK calls it damage), a
parameter block no formatter writes, a system area cut short, a name no DOS
program can open (a dot inside a field, an empty name field) or a second
entry of one name. Every entry the FAT room lists, mdir lists with the same
size and kind. Images whose root directory ends inside a sector (DOS counts
that sector, mtools does not) and whose parameter block the FAT room passes
over for the media byte are counted, not compared; names with blanks or
bytes outside ASCII, which the two spell differently, likewise.

Prints the benchmarks' one form; exits 1 when the two differ anywhere else,
naming the case and its damage and keeping its image, 2 when it cannot run.
"""
import json, multiprocessing, os, random, re, shutil, subprocess, sys, tempfile

# The same base images on every run: dates from SOURCE_DATE_EPOCH (and the
# host files' times, which mcopy -m keeps), a fixed serial number.
EPOCH = 1700000000
ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLSRC="/dev/null", LC_ALL="C", SOURCE_DATE_EPOCH=str(EPOCH))
NAME = "fat_vs_mtools"


def note(text):
    print(f"{NAME}: {text}", file=sys.stderr)


def mtools(*args, timeout=20):
    try:
        return subprocess.run(args, env=ENV, capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def pattern(size, seed):
    rng = random.Random(seed)
    return bytes(rng.getrandbits(8) for _ in range(size))


def make_bases(work):
    """Four diskettes as users' diskettes are: every kind of entry."""
    bases = []
    for fmt, big in (("160", 60000), ("360", 150000), ("720", 300000), ("1440", 700000)):
        image = os.path.join(work, f"base-{fmt}.img")
        i = ["-i", image]
        def host(name, size, seed):
            path = os.path.join(work, name)
            with open(path, "wb") as f: f.write(pattern(size, seed))
            os.utime(path, (EPOCH, EPOCH))
            return path
        steps = [
            ["mformat", "-C", "-f", fmt, "-v", "BASE", "-N", "1A2B3C4D", *i, "::"],
            ["mcopy", "-m", *i, host("e", 0, 1), "::EMPTY.TXT"],
            ["mcopy", "-m", *i, host("o", 1, 2), "::ONE.BIN"],
            ["mcopy", "-m", *i, host("k", 1024, 3), "::CLUSTER.BIN"],
            ["mcopy", "-m", *i, host("f1", 3000, 4), "::F1.BIN"],
            ["mcopy", "-m", *i, host("f2", 3000, 5), "::F2.BIN"],
            ["mcopy", "-m", *i, host("f3", 700, 6), "::F3.BIN"],
            ["mdel", *i, "::F2.BIN"],
            ["mcopy", "-m", *i, host("fr", 9000, 7), "::FRAG.BIN"],
            ["mcopy", "-m", *i, host("b", big, 8), "::BIG.DAT"],
            ["mcopy", "-m", *i, host("l", 500, 9), "::A long name.txt"],
            ["mcopy", "-m", *i, host("h", 40, 10), "::HIDDEN.SYS"],
            ["mattrib", *i, "+h", "+s", "+r", "::HIDDEN.SYS"],
            ["mmd", *i, "::SUB", "::SUB/DEEP"],
            ["mcopy", "-m", *i, host("s", 2500, 11), "::SUB/INNER.DAT"],
            ["mcopy", "-m", *i, host("d", 5, 12), "::SUB/DEEP/LAST.TXT"],
        ]
        for step in steps:
            r = mtools(*step)
            if r is None or r.returncode != 0:
                note(f"cannot make the base images: {' '.join(step)}: {r.stderr.decode(errors='replace') if r else 'timeout'}")
                sys.exit(2)
        with open(image, "rb") as f: bases.append(f.read())
    return bases


def layout(image):
    bps = image[11] | image[12] << 8
    spc = image[13]
    reserved = image[14] | image[15] << 8
    fats = image[16]
    root_entries = image[17] | image[18] << 8
    total = image[19] | image[20] << 8
    spf = image[22] | image[23] << 8
    root = (reserved + fats * spf) * bps
    data = root + root_entries * 32
    clusters = (total * bps - data) // (bps * spc)
    return dict(bps=bps, spc=spc, fat=reserved * bps, fat_bytes=spf * bps, fats=fats, root=root,
                root_entries=root_entries, data=data, cluster=bps * spc, clusters=clusters)


def set_fat12(image, fat, cluster, value):
    at = fat + cluster + cluster // 2
    if at + 1 >= len(image): return
    if cluster & 1:
        image[at] = (image[at] & 0x0F) | ((value << 4) & 0xF0)
        image[at + 1] = (value >> 4) & 0xFF
    else:
        image[at] = value & 0xFF
        image[at + 1] = (image[at + 1] & 0xF0) | ((value >> 8) & 0x0F)


def entries_at(image, g):
    """Offsets of the used directory entries: the root's and those in the data area that look like entries."""
    found = []
    for at in range(g["root"], min(len(image) - 31, g["root"] + g["root_entries"] * 32), 32):
        if image[at] == 0: break
        found.append(at)
    for at in range(g["data"], min(len(image) - 31, g["data"] + 40 * g["cluster"]), 32):
        if image[at] not in (0, 0xE5) and all(32 <= b < 127 for b in image[at:at + 11]) and image[at + 11] < 0x40:
            found.append(at)
    return found


def mutate(base, rng, log):
    image = bytearray(base)
    g = layout(image)
    for _ in range(rng.randint(1, 4)):
        kind = rng.choices(["boot", "fat", "entry", "data", "any", "cut"], [2, 5, 6, 1, 1, 1])[0]
        log.append(kind)
        if kind == "boot":
            image[rng.randrange(0x0B, 0x3E)] = rng.choice([0, 1, 2, 0xFF, 0x80, rng.getrandbits(8)])
        elif kind == "fat":
            cluster = rng.randrange(2, min(g["clusters"] + 2, 400))
            value = rng.choice([0, 1, 0xFF7, 0xFF8, 0xFFF, cluster, cluster - 1, cluster + 1, g["clusters"] + 2,
                                rng.randrange(2, g["clusters"] + 2), rng.getrandbits(12)])
            for copy in range(g["fats"] if rng.random() < 0.7 else 1):
                set_fat12(image, g["fat"] + copy * g["fat_bytes"], cluster, value)
        elif kind == "entry":
            found = entries_at(image, g)
            if not found: continue
            at = rng.choice(found)
            field = rng.choice(["size", "size", "cluster", "cluster", "attr", "name", "first"])
            if field == "size":
                old = int.from_bytes(image[at + 28:at + 32], "little")
                new = rng.choice([0, 1, old + 1, max(old - 1, 0), old + g["cluster"], old * 2, rng.getrandbits(32),
                                  rng.getrandbits(20)])
                image[at + 28:at + 32] = (new & 0xFFFFFFFF).to_bytes(4, "little")
            elif field == "cluster":
                new = rng.choice([0, 1, 2, g["clusters"] + 1, g["clusters"] + 2, rng.randrange(0, 0x1000),
                                  rng.randrange(2, 40)])
                image[at + 26:at + 28] = new.to_bytes(2, "little")
            elif field == "attr":
                image[at + 11] ^= 1 << rng.randrange(6)
            elif field == "name":
                image[at + rng.randrange(11)] = rng.choice([0x20, 0x2E, 0x41 + rng.randrange(26), 0x61 + rng.randrange(26),
                                                            rng.getrandbits(8)])
            else:
                image[at] = rng.choice([0x00, 0xE5, 0x05, 0x2E])
        elif kind == "data":
            if len(image) <= g["data"]: continue
            at = rng.randrange(g["data"], len(image))
            for i in range(rng.randint(1, 16)):
                if at + i < len(image): image[at + i] = rng.getrandbits(8)
        elif kind == "any":
            image[rng.randrange(len(image))] = rng.getrandbits(8)
        elif len(image) > g["data"] // 2:
            del image[rng.randrange(g["data"] // 2, len(image)):]
    return bytes(image)


MDIR_HEAD = re.compile(r"^Directory for ::(/.*)$")


def mdir_listing(image_path):
    """mdir -/ -a as {folder path (tuple): [(name, is_dir, size, unopenable)]}; None when mdir fails."""
    r = mtools("mdir", "-/", "-a", "-i", image_path, "::/")
    if r is None or r.returncode != 0: return None
    listing, current = {}, None
    for line in r.stdout.decode("latin-1").split("\n"):
        m = MDIR_HEAD.match(line)
        if m:
            parts = [p for p in m.group(1).split("/") if p]
            current = tuple(parts)
            listing[current] = []
            continue
        if current is None or len(line) < 12 or line[0] == " " or line.startswith("Total files"): continue
        base, ext = line[0:8].rstrip(), line[9:12].rstrip()
        if base in (".", ".."): continue
        rest = line[12:].split()
        if not rest: continue
        name = base + ("." + ext if ext else "")
        # Bytes mdir shows its own way (a tab, a ? as _) make the columns no
        # name of the entry's.
        if not all(c in DOS_NAME_BYTES or c == " " for c in line[0:12]) or " " in base or " " in ext:
            name = "\x01" + name
        # A name no DOS program can open: a dot inside a field, an empty
        # name field.
        unopenable = "." in line[0:8] + line[9:12] or not base.strip()
        if rest[0] == "<DIR>":
            listing[current].append((name, True, 0, unopenable))
        elif rest[0].isdigit():
            listing[current].append((name, False, int(rest[0]), unopenable))
    return listing


def ours_listing(dump, image_path, out):
    try:
        r = subprocess.run([dump, image_path, out], capture_output=True, timeout=120)
    except subprocess.TimeoutExpired:
        return None, "fat_dump took more than 120 seconds"
    if r.returncode != 0:
        return None, f"fat_dump failed with status {r.returncode}: {r.stderr.decode(errors='replace')[:200]}"
    lines = r.stdout.decode().split("\n")
    dirs = {}
    for line in lines[1:]:
        if not line: continue
        d = json.loads(line)
        if "stopped" in d:
            dirs[STOPPED] = True
            continue
        path = tuple(p.encode("latin-1").decode("latin-1") for p in d["dir"])
        dirs[path] = d
    return (json.loads(lines[0]), dirs), None


def left_out_by_rule(name, unopenable, names_before):
    """What the FAT room leaves out on purpose: what no DOS program can open,
    and a second entry of one name."""
    return unopenable or name.upper() in names_before


DOS_NAME_BYTES = set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&'()-@^_`{}~")


def comparable(name):
    """Names both sides spell alike: the bytes DOS allows in a name (mtools
    shows others its own way: a ? as _, a NUL as the end), no blank inside."""
    base, _, ext = name.partition(".")
    return bool(base) and all(c in DOS_NAME_BYTES for c in base + ext)


class Chains:
    """The differential's own walk of a chain the two readers disagree on,
    with the geometry the FAT room read the volume with: why the FAT room
    refuses it, or None when it should not have."""

    def __init__(self, image, geometry):
        self.image, self.g = image, geometry
        self.base = geometry["offset"]
        self.cluster = geometry["bytesPerSector"] * geometry["sectorsPerCluster"]
        self.end = 0xFF8 if geometry["fat12"] else 0xFFF8

    def next(self, c):
        at = self.base + self.g["reservedSectors"] * self.g["bytesPerSector"]
        if self.g["fat12"]:
            at += c + c // 2
            v = self.image[at] | self.image[at + 1] << 8
            return v >> 4 if c & 1 else v & 0xFFF
        at += 2 * c
        return self.image[at] | self.image[at + 1] << 8

    def offset(self, c):
        return self.base + (self.g["firstDataSector"] + (c - 2) * self.g["sectorsPerCluster"]) * self.g["bytesPerSector"]

    def problem(self, first, size=None):
        if size == 0: return None
        needed = None if size is None else -(-size // self.cluster)
        if needed is not None and needed > self.g["clusters"]: return "a size larger than the disk"
        last, seen, c, left = self.g["clusters"] + 1, set(), first, size
        while True:
            if c < 2: return "a chain into a free or reserved cluster" if seen else "no first cluster"
            if c > last: return "a bad cluster in the chain" if c in (0xFF7, 0xFFF7) else "a chain past the last cluster"
            if c in seen: return "a chain that loops"
            span = self.cluster if left is None or left > self.cluster else -(-left // 512) * 512
            if self.offset(c) + span > len(self.image): return "a chain past the end of the image"
            seen.add(c)
            if left is not None:
                left -= min(left, self.cluster)
                if left == 0: return None
            n = self.next(c)
            if n >= self.end: return None if size is None else "a chain cut short"
            c = n


def unread_volume(image):
    """Why the FAT room opens no volume where mtools reads one: a parameter
    block a formatter never writes (and no media byte of a standard diskette
    to go by), or a system area cut short."""
    if len(image) < 512: return None
    u16 = lambda at: image[at] | image[at + 1] << 8
    bps, spc, reserved, fats, root, media, spf = u16(11), image[13], u16(14), image[16], u16(17), image[21], u16(22)
    total = u16(19) or u16(32) | u16(34) << 16
    if bps not in (512, 1024, 2048, 4096): return "a parameter block of an odd sector size"
    if spc == 0 or spc & (spc - 1): return "a parameter block of an odd cluster size"
    if not (media == 0xF0 or media >= 0xF8): return "a parameter block with a media byte no disk has"
    if not (reserved and fats and fats <= 4 and root and spf and total): return "a parameter block with a field of 0"
    system = reserved + fats * spf + -(-root * 32 // bps)
    clusters = (total - system) // spc if total > system else 0
    capacity = spf * bps * 2 // 3 if clusters < 4085 else spf * bps // 2
    if clusters == 0 or clusters >= 65525 or capacity < clusters + 2:
        return "a parameter block whose FAT cannot hold its clusters"
    if len(image) < system * bps: return "a system area cut short"
    return None


def run_case(args):
    dump, base_index, seed, work = args
    rng = random.Random(seed)
    log = []
    image = mutate(BASES[base_index], rng, log)
    folder = tempfile.mkdtemp(dir=work)
    image_path = os.path.join(folder, "case.img")
    with open(image_path, "wb") as f: f.write(image)
    result = dict(seed=seed, files=0, same=0, left_out=0, not_comparable=0, mtools_refuses=0, refused={}, faults=[],
                  root_in_part_sector=0, by_media_byte=0, not_reached=0)
    ours, error = ours_listing(dump, image_path, os.path.join(folder, "files"))
    if error:
        result["faults"].append(error)
    theirs = mdir_listing(image_path)
    if theirs is None:
        result["mtools_refuses"] = 1

    def refused(why):
        result["refused"][why] = result["refused"].get(why, 0) + 1

    if ours is not None and theirs is not None:
        opened, dirs = ours
        chains = Chains(image, opened) if opened.get("open") == "ok" else None
        # A root directory whose entries end inside a sector: DOS counts that
        # sector in, mtools does not, so their data areas start a sector
        # apart and every file differs.
        if chains and opened["rootEntries"] % (opened["bytesPerSector"] // 32):
            result["root_in_part_sector"] = 1
            theirs = {}
        # A parameter block that describes no volume a formatter writes (more
        # clusters than its FAT holds, say): the FAT room reads the diskette
        # by its media byte, as the early diskettes without one, mtools by
        # the block.
        if chains and not opened["parameterBlock"]:
            result["by_media_byte"] = 1
            theirs = {}

        def folder_problem(path):
            """Why the FAT room cannot list `path`: its first folder on the way that it cannot read, classified."""
            for depth in range(1, len(path) + 1):
                parent, name = dirs.get(path[:depth - 1]), path[depth - 1]
                if parent is None or parent["status"] != "ok": return None
                entry = next((e for e in parent["entries"] if e["name"].upper() == name.upper()), None)
                if entry is None:
                    spelt = any(e["dir"] and not comparable(e["name"]) for e in parent["entries"])
                    if spelt or not comparable(name): return "a folder name spelt otherwise"
                    # mdir shows such a folder under a name of its own making.
                    mdirs = theirs.get(path[:depth - 1], [])
                    if any(d and bad for _, d, _, bad in mdirs): return "a folder left out by rule"
                    return None
                inner = dirs.get(path[:depth])
                if inner is None or inner["status"] != "ok":
                    return chains.problem(entry["cluster"]) if entry["dir"] else None
            return None

        for path, entries in theirs.items():
            mine = dirs.get(path)
            seen = set()
            for name, is_dir, size, unopenable in entries:
                upper = name.upper()
                if not is_dir and unopenable:
                    result["left_out"] += 1
                    seen.add(upper)
                    continue
                if is_dir or not comparable(name) or not all(comparable(p) for p in path):
                    result["not_comparable"] += 0 if is_dir else 1
                    seen.add(upper)
                    continue
                dos_path = "::/" + "/".join(list(path) + [name])
                r = mtools("mtype", "-i", image_path, dos_path)
                clean = r is not None and r.returncode == 0 and not r.stderr and len(r.stdout) == size
                if not clean:
                    seen.add(upper)
                    continue
                result["files"] += 1
                where = "/".join(path + (name,))
                if opened.get("open") != "ok":
                    why = unread_volume(image)
                    if why: refused(why)
                    else: result["faults"].append(f"{where}: mtools reads it, the FAT room opens no volume ({opened['open']})")
                    continue
                if mine is None and (STOPPED in dirs or len(path) > MAX_DEPTH):
                    result["not_reached"] += 1
                    seen.add(upper)
                    continue
                if mine is None or mine["status"] != "ok":
                    why = folder_problem(path)
                    if why: refused(why)
                    else: result["faults"].append(f"{where}: mtools reads it, the FAT room cannot list its folder")
                    seen.add(upper)
                    continue
                entry = next((e for e in mine["entries"] if e["name"].upper() == upper), None)
                if entry is None:
                    # mtools shows a name with bytes DOS allows in no name its
                    # own way (ends it at a NUL, blanks a byte it cannot show):
                    # an entry of such a name and of this size is the one.
                    spelt = any(not comparable(e["name"]) and e["size"] == size for e in mine["entries"])
                    if spelt:
                        result["files"] -= 1
                        result["not_comparable"] += 1
                    elif left_out_by_rule(name, unopenable, seen): result["left_out"] += 1
                    else: result["faults"].append(f"{where}: mtools reads it, the FAT room does not list it")
                    seen.add(upper)
                    continue
                seen.add(upper)
                if entry["read"] != "ok":
                    why = chains.problem(entry["cluster"], entry["size"])
                    if why: refused(why)
                    else: result["faults"].append(f"{where}: mtools reads {size} bytes, the FAT room: {entry['read']}")
                    continue
                with open(os.path.join(folder, "files", str(entry["bytes"])), "rb") as f:
                    if f.read() != r.stdout:
                        result["faults"].append(f"{where}: the FAT room reads other bytes than mtools")
                        continue
                result["same"] += 1
        # Every entry the FAT room lists, mdir lists alike.
        for path, d in dirs.items():
            if path == STOPPED or d["status"] != "ok" or path not in theirs: continue
            listed = {name.upper(): (is_dir, size) for name, is_dir, size, _ in theirs[path]}
            for e in d["entries"]:
                if not comparable(e["name"]): continue
                if e["name"].upper() not in listed:
                    result["faults"].append(f"{'/'.join(path + (e['name'],))}: listed by the FAT room, not by mdir")
                elif listed[e["name"].upper()] != (e["dir"], e["size"]):
                    result["faults"].append(f"{'/'.join(path + (e['name'],))}: listed as {e['dir']}, {e['size']}"
                                            f" where mdir lists {listed[e['name'].upper()]}")
    if result["faults"]:
        kept = os.path.join(work, f"case-{seed}.img")
        shutil.copy(image_path, kept)
        result["faults"] = [f"{f} (damage: {', '.join(log)}; image {kept})" for f in result["faults"]]
    shutil.rmtree(folder, ignore_errors=True)
    return result


BASES = []
STOPPED = ("<stopped>",)  # the dump's mark that it left folders out
MAX_DEPTH = 8  # the deepest folder the dump lists


def main():
    if len(sys.argv) < 2:
        note("usage: bench/fat_vs_mtools.py BUILD [CASES] [JOBS] [SEED]")
        return 2
    build = sys.argv[1]
    cases = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else max(1, (os.cpu_count() or 2) // 2)
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    dump = os.path.join(build, "bench", "fat_dump")
    if not os.access(dump, os.X_OK):
        note(f"no {dump}: build it first")
        return 2
    if not shutil.which("mdir"):
        note("no mtools")
        return 2
    work = tempfile.mkdtemp(prefix="qv-fat-vs-mtools-")
    BASES.extend(make_bases(work))
    print(f"# the FAT room against mtools on {cases} damaged diskette images: files mtools reads cleanly, compared", flush=True)
    with multiprocessing.Pool(jobs) as pool:
        results = pool.map(run_case, [(dump, (seed + i) % len(BASES), seed * 1000003 + i, work) for i in range(cases)],
                           chunksize=8)
    total = lambda key: sum(r[key] for r in results)
    faults = [(r["seed"], f) for r in results for f in r["faults"]]
    refusals = {}
    for r in results:
        for why, n in r["refused"].items(): refusals[why] = refusals.get(why, 0) + n
    refused = sum(refusals.values())
    print(f"{NAME}.cases: {cases} images")
    print(f"{NAME}.mtools_refuses: {total('mtools_refuses')} images")
    print(f"{NAME}.root_ends_inside_a_sector: {total('root_in_part_sector')} images")
    print(f"{NAME}.read_by_media_byte: {total('by_media_byte')} images")
    print(f"{NAME}.files_mtools_reads: {total('files')} files")
    print(f"{NAME}.same_bytes: {total('same')}/{total('files')} = {total('same') / max(total('files'), 1):.2f}")
    print(f"{NAME}.refused_as_damage: {refused}/{total('files')} = {refused / max(total('files'), 1):.2f}")
    for why, n in sorted(refusals.items(), key=lambda kv: -kv[1]):
        print(f"{NAME}.refused.{why.replace(' ', '_')}: {n} files")
    print(f"{NAME}.left_out_by_rule: {total('left_out')} files")
    print(f"{NAME}.names_spelt_otherwise: {total('not_comparable')} files")
    print(f"{NAME}.past_the_dumps_500_folders_or_8_levels: {total('not_reached')} files")
    print(f"{NAME}.differences: {len(faults)} files")
    for case, fault in faults[:20]:
        note(f"case {case}: {fault}")
    if not faults: shutil.rmtree(work, ignore_errors=True)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
