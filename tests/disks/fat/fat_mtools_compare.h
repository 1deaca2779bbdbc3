// The reader held against mtools: mdir's listing, mattrib's attributes and
// mtype's bytes of every directory and file of an image, which may be a
// partition of a hard-disk image ("disk.img@@1048576").
#pragma once

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "disks/fat/fat_time.h"
#include "disks/fat/fat_volume.h"
#include "tests/disks/fat/fat_test_support.h"
#include "tests/support/temp_drive.h"

namespace qv::fat::test_mtools {

using qv::test::Bytes;
using qv::test::mtools;
using qv::test::quoted;
namespace test = qv::test;

struct Listed {
  std::string name;
  bool directory = false;
  std::uint32_t size = 0;
  std::string date, time;
  bool operator==(const Listed&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Listed& l) {
  return out << l.name << (l.directory ? " <DIR>" : " " + std::to_string(l.size)) << " " << l.date << " " << l.time;
}

inline std::string dosPathOf(const std::vector<std::string>& dir, const std::string& name = "") {
  std::string path = "::/";
  for (const auto& d : dir) path += d + "/";
  return path + name;
}

inline std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// mdir -a's entries of one directory, "." and ".." left out.
inline std::vector<Listed> mdirListing(const std::string& image, const std::vector<std::string>& dir) {
  std::istringstream lines(mtools("mdir -a -i " + quoted(image) + " " + quoted(dosPathOf(dir))));
  std::vector<Listed> listed;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Directory for", 0) == 0) {
      inside = true;
      continue;
    }
    if (!inside || line.size() < 12 || line[0] == ' ') continue;
    Listed l;
    const std::string base = trimmed(line.substr(0, 8));
    const std::string ext = trimmed(line.substr(9, 3));
    if (base == "." || base == "..") continue;
    l.name = ext.empty() ? base : base + "." + ext;
    std::istringstream rest(line.substr(12));
    std::string sizeOrDir;
    rest >> sizeOrDir >> l.date >> l.time;
    l.directory = sizeOrDir == "<DIR>";
    if (!l.directory) l.size = static_cast<std::uint32_t>(std::stoul(sizeOrDir));
    listed.push_back(l);
  }
  return listed;
}

inline std::uint64_t mdirFreeBytes(const std::string& image) {
  const std::string out = mtools("mdir -a -i " + quoted(image) + " ::/");
  const auto at = out.find(" bytes free");
  const auto lineStart = out.rfind('\n', at) + 1;
  std::string digits;
  for (char c : out.substr(lineStart, at - lineStart))
    if (c >= '0' && c <= '9') digits += c;
  return std::stoull(digits);
}

inline Listed listedOf(const Entry& e) {
  const CivilTime t = civilTimeOf({e.date, e.time});
  char date[16], time[8];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
  std::snprintf(time, sizeof time, "%d:%02d", t.hour, t.minute);
  return {e.name, e.isDirectory(), e.size, date, time};
}

inline Bytes readWhole(Volume& volume, const std::vector<std::string>& dir, const std::string& name, Status& status) {
  Bytes bytes;
  status = volume.readFile(dir, name, [&](std::span<const std::uint8_t> chunk) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return true;
  });
  return bytes;
}

// Walks every directory of the volume and compares it, its files' bytes
// and attributes with what mtools reads from `image`; returns the number of
// files compared.
inline int compareWithMtools(Volume& volume, const std::string& image, const std::vector<std::string>& dir = {}) {
  std::vector<Entry> entries;
  EXPECT_EQ(volume.list(dir, entries), Status::ok) << dosPathOf(dir);
  std::vector<Listed> ours;
  for (const Entry& e : entries) ours.push_back(listedOf(e));
  EXPECT_EQ(ours, mdirListing(image, dir)) << dosPathOf(dir);
  int files = 0;
  for (const Entry& e : entries) {
    if (e.isDirectory()) {
      std::vector<std::string> sub = dir;
      sub.push_back(e.name);
      files += compareWithMtools(volume, image, sub);
      continue;
    }
    Status status;
    const Bytes bytes = readWhole(volume, dir, e.name, status);
    EXPECT_EQ(status, Status::ok) << e.name;
    const std::string theirs = mtools("mtype -i " + quoted(image) + " " + quoted(dosPathOf(dir, e.name)));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), theirs) << e.name;
    const std::string flags = mtools("mattrib -i " + quoted(image) + " " + quoted(dosPathOf(dir, e.name)));
    const std::string letters = flags.substr(0, flags.find("::"));
    EXPECT_EQ(letters.find('R') != std::string::npos, e.isReadOnly()) << e.name;
    EXPECT_EQ(letters.find('H') != std::string::npos, e.isHidden()) << e.name;
    EXPECT_EQ(letters.find('S') != std::string::npos, e.isSystem()) << e.name;
    ++files;
  }
  return files;
}

// An image with what users' diskettes hold: empty and one-byte files, files
// of whole clusters and many clusters, a fragmented file, a deleted entry, a
// long name, hidden, system and read-only files, folders two deep.
inline void fillWithMtools(const test::TempFolder& tmp, const std::string& image, std::size_t bigSize) {
  const auto host = [&](const std::string& name, std::size_t size, unsigned seed) {
    const Bytes b = test::patterned(size, seed);
    test::writeBytes(tmp / name, b);
    return quoted((tmp / name).string());
  };
  const std::string i = "-i " + quoted(image) + " ";
  mtools("mcopy " + i + host("empty", 0, 1) + " ::EMPTY.TXT");
  mtools("mcopy " + i + host("one", 1, 2) + " ::ONE.BIN");
  mtools("mcopy " + i + host("kb", 1024, 3) + " ::CLUSTER.BIN");
  mtools("mcopy " + i + host("big", bigSize, 4) + " ::BIG.DAT");
  mtools("mcopy " + i + host("f1", 3000, 5) + " ::F1.BIN");
  mtools("mcopy " + i + host("f2", 3000, 6) + " ::F2.BIN");
  mtools("mcopy " + i + host("f3", 100, 7) + " ::F3.BIN");
  mtools("mdel " + i + "::F2.BIN");
  mtools("mcopy " + i + host("frag", 10000, 8) + " ::FRAG.BIN");
  mtools("mcopy " + i + host("long", 700, 9) + " ::LongFileName.txt");
  mtools("mcopy " + i + host("hidden", 50, 10) + " ::HIDDEN.TXT");
  mtools("mcopy " + i + host("sys", 60, 11) + " ::IO.SYS");
  mtools("mattrib " + i + "+r +h ::HIDDEN.TXT");
  mtools("mattrib " + i + "+s +h +r ::IO.SYS");
  mtools("mattrib " + i + "+r ::ONE.BIN");
  mtools("mmd " + i + "::SUB ::SUB/DEEP");
  mtools("mcopy " + i + host("inner", 3000, 12) + " ::SUB/INNER.DAT");
  mtools("mcopy " + i + host("last", 5, 13) + " ::SUB/DEEP/LAST.TXT");
  mtools("mlabel " + i + "::QV_DISK_1");
}

}  // namespace qv::fat::test_mtools
