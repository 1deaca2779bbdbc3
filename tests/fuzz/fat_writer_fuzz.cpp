// The writer of an existing volume on arbitrary disk images: an input of
// more than 16 KB is a whole image; a shorter one is laid over the start of
// a sound 160 KB diskette of our writer's, so that most inputs are nearly
// sound volumes with damage where the fuzzer puts it. Its first byte also
// says after how many writes the writing stops (as a kill would stop it),
// or none.
// A volume the writer takes is one whose every file the oracle (fat_oracle.h)
// reads whole. It makes a directory, files in it and in the root, replaces
// and deletes files that were there; every write lies in the FATs, the root
// directory or the data area; and afterwards, stopped or not, the volume is
// one the writer takes again, the reader still agrees with the oracle on
// it, every earlier file not replaced or deleted has its bytes, a replaced
// one has its old or its new bytes, and a new one is whole or not there
// (and whole when the writing was not stopped). No allocation is larger
// than a few times the image.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "disks/fat/fat_deferred_store.h"
#include "disks/fat/fat_image_writer.h"
#include "disks/fat/fat_store.h"
#include "disks/fat/fat_volume.h"
#include "disks/fat/fat_volume_writer.h"
#include "tests/fuzz/fat_oracle.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using qv::fat::Change;
using qv::fat::Status;
using qv::fat::WriteStatus;
using Bytes = std::vector<std::uint8_t>;
using Path = std::vector<std::string>;

constexpr std::size_t kOverlayLimit = 16 * 1024;

Bytes soundDiskette() {
  qv::fat::ImageSpec spec;
  spec.format = qv::fat::DisketteFormat::k160;
  spec.label = "FUZZ";
  spec.files.push_back(qv::fat::imageFileOf({}, "README.TXT", Bytes(700, 'r')));
  spec.files.push_back(qv::fat::imageFileOf({}, "OLD.DAT", Bytes(3000, 'o')));
  spec.files.push_back(qv::fat::imageFileOf({"SUB"}, "INNER.DAT", Bytes(1500, 'i')));
  return qv::fat::buildImage(spec).bytes;
}

// Takes `limit` writes (all, when none), each checked to lie in
// [from, to), and fails every one after.
class CheckedStore final : public qv::fat::ByteStore {
 public:
  CheckedStore(Bytes& bytes, std::optional<std::size_t> limit) : bytes_(bytes), limit_(limit) {}
  void allowOnly(std::uint64_t from, std::uint64_t to) { from_ = from, to_ = to; }
  std::uint64_t size() const override { return bytes_.size(); }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  }
  bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> in) override {
    FUZZ_CHECK(offset >= from_ && offset <= to_ && in.size() <= to_ - offset,
               "a write of %zu bytes at %llu outside the FATs, the root and the data", in.size(),
               static_cast<unsigned long long>(offset));
    if (limit_ && writes_ >= *limit_) return false;
    ++writes_;
    std::copy(in.begin(), in.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
  }
  bool flush() override { return !limit_ || writes_ < *limit_; }

 private:
  Bytes& bytes_;
  std::optional<std::size_t> limit_;
  std::size_t writes_ = 0;
  std::uint64_t from_ = 0, to_ = 0;
};

// Every file the oracle finds two levels deep, with its bytes; false when
// one cannot be read whole.
bool filesOf(const qv::fuzz::FatOracle& oracle, bool root, std::uint32_t cluster, const std::string& path, int depth,
             std::map<std::string, Bytes>& files) {
  const auto entries = oracle.directory(root, cluster);
  if (!entries) return false;
  for (const auto& e : *entries) {
    if (e.attributes & 0x08) continue;  // a label
    const std::string name = path + "\\" + e.name;
    if (e.isDirectory()) {
      if (depth < 2 && !filesOf(oracle, false, e.firstCluster, name, depth + 1, files)) return false;
      continue;
    }
    const auto bytes = oracle.file(e.firstCluster, e.size);
    if (!bytes) return false;
    files[name] = *bytes;
  }
  return true;
}

qv::fat::FileData dataOf(qv::fat::VolumeWriter& writer, const Bytes& bytes) {
  qv::fat::FileData data = writer.newFile();
  data.write(bytes);
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Bytes sound = soundDiskette();
  Bytes image;
  if (size > kOverlayLimit) {
    image.assign(data, data + size);
  } else {
    image = sound;
    std::copy(data, data + size, image.begin());
  }
  const std::optional<std::size_t> limit =
      size > 0 && data[0] < 0xC0 ? std::optional<std::size_t>(data[0] % 48) : std::nullopt;
  const Bytes before = image;
  qv::fuzz::withinMemoryOf(image.size(), [&] {
    CheckedStore store(image, limit);
    qv::fat::DeferredStore deferred(store);
    qv::fat::Volume::Opened opened = qv::fat::Volume::open(deferred);
    if (opened.status != Status::ok) return;
    qv::fat::Volume& volume = *opened.volume;
    const qv::fat::Geometry& g = volume.geometry();
    store.allowOnly(std::uint64_t{g.firstFatSector()} * g.bytesPerSector,
                    std::min<std::uint64_t>(g.totalBytes(), image.size()));
    qv::fat::VolumeWriter::Opened writer = qv::fat::VolumeWriter::open(volume, deferred);
    if (!writer.writer) {
      FUZZ_CHECK(image == before, "a volume refused (%s) was written", writer.problem.c_str());
      return;
    }
    std::map<std::string, Bytes> earlier;
    FUZZ_CHECK(filesOf(qv::fuzz::FatOracle(before, g), true, 0, "", 0, earlier),
               "a volume taken for writing has a file the oracle cannot read whole");

    qv::fat::VolumeWriter& w = *writer.writer;
    const Bytes made(2500, 'm'), replacement(1200, 'n');
    std::map<std::string, Bytes> expected;  // what each change that went through put there
    std::vector<std::string> deleted, replaced;
    if (w.commit(Change::makeDirectory({}, "NEWDIR", {})) == WriteStatus::ok) {
      if (w.commit(Change::putFile({"NEWDIR"}, "A.BIN", dataOf(w, made), {})) == WriteStatus::ok)
        expected["\\NEWDIR\\A.BIN"] = made;
    }
    // The first two other root files the reader lists: one replaced, one
    // deleted. ROOTNEW.TXT may be there already (it is then replaced too);
    // no two changes of one commit have one name.
    std::vector<qv::fat::Entry> root;
    if (volume.list(Path{}, root) == Status::ok) {
      std::vector<Change> batch;
      batch.push_back(Change::putFile({}, "ROOTNEW.TXT", dataOf(w, made), {}));
      int taken = 0;
      for (const qv::fat::Entry& e : root) {
        if (e.isDirectory() || e.name == "ROOTNEW.TXT" || taken == 2) continue;
        if (taken++ == 0) {
          batch.push_back(Change::putFile({}, e.name, dataOf(w, replacement), {}));
        } else {
          batch.push_back(Change::deleteFile({}, e.name));
        }
      }
      w.commit(batch);
      for (const Change& c : batch) {
        if (c.status != WriteStatus::ok) continue;
        if (c.kind == Change::Kind::deleteFile) deleted.push_back("\\" + c.name);
        if (c.kind == Change::Kind::putFile && (c.name != "ROOTNEW.TXT" || earlier.count("\\ROOTNEW.TXT")))
          replaced.push_back("\\" + c.name);
        if (c.kind == Change::Kind::putFile) expected["\\" + c.name] = c.name == "ROOTNEW.TXT" ? made : replacement;
      }
    }
    const bool finished = w.finish();
    FUZZ_CHECK(finished || limit, "the writing failed without being stopped");

    // The volume as its bytes now are.
    qv::fat::MemoryStore after(image);
    qv::fat::DeferredStore again(after);
    qv::fat::Volume::Opened reopened = qv::fat::Volume::open(again);
    FUZZ_CHECK(reopened.status == Status::ok, "the written volume does not open: %s",
               std::string(qv::fat::statusText(reopened.status)).c_str());
    qv::fuzz::checkVolume(*reopened.volume, image);
    const qv::fat::VolumeWriter::Opened writable = qv::fat::VolumeWriter::open(*reopened.volume, again);
    FUZZ_CHECK(writable.writer.has_value(), "the written volume is refused: %s", writable.problem.c_str());
    std::map<std::string, Bytes> now;
    FUZZ_CHECK(filesOf(qv::fuzz::FatOracle(image, g), true, 0, "", 0, now),
               "the written volume has a file the oracle cannot read whole");
    for (const auto& [name, bytes] : earlier) {
      const auto found = now.find(name);
      const bool gone = std::find(deleted.begin(), deleted.end(), name) != deleted.end();
      const bool changed = std::find(replaced.begin(), replaced.end(), name) != replaced.end();
      if (found == now.end()) {
        FUZZ_CHECK(gone, "%s went", name.c_str());
        continue;
      }
      FUZZ_CHECK(found->second == bytes || (changed && found->second == expected[name]), "%s changed", name.c_str());
    }
    for (const auto& [name, bytes] : expected) {
      const auto found = now.find(name);
      if (found == now.end() && limit) continue;
      FUZZ_CHECK(found != now.end(), "%s was made but is not there", name.c_str());
      const bool wasThere = earlier.count(name) != 0;
      FUZZ_CHECK(found->second == bytes || (wasThere && found->second == earlier[name] && limit),
                 "%s holds other bytes", name.c_str());
    }
  });
  return 0;
}
