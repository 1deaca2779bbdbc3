#include "tools/zip_build.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace qv::tools {
namespace {

// 1 March 1994, 12:00 UTC: the date every entry carries.
constexpr std::time_t kEntryTime = 762523200;

la_ssize_t appendToVector(archive*, void* out, const void* data, size_t n) {
  auto* bytes = static_cast<std::vector<char>*>(out);
  const char* p = static_cast<const char*>(data);
  bytes->insert(bytes->end(), p, p + n);
  return static_cast<la_ssize_t>(n);
}

struct WriterFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

std::uint32_t get32(const std::vector<char>& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t get16(const std::vector<char>& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
void put32(std::vector<char>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;

}  // namespace

std::vector<char> buildZip(const std::vector<ZipMember>& members) {
  // The DOS date and time fields are written in local time; fixing the zone
  // keeps the bytes the same on every machine.
  ::setenv("TZ", "UTC", 1);
  ::tzset();

  std::vector<char> out;
  std::unique_ptr<archive, WriterFree> w(archive_write_new());
  if (!w) throw std::runtime_error("out of memory");
  if (archive_write_set_format_zip(w.get()) != ARCHIVE_OK ||
      archive_write_set_options(w.get(), "zip:compression=deflate") != ARCHIVE_OK ||
      archive_write_set_bytes_in_last_block(w.get(), 1) != ARCHIVE_OK ||
      archive_write_open(w.get(), &out, nullptr, appendToVector, nullptr) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(w.get()));
  }
  for (const ZipMember& m : members) {
    std::unique_ptr<archive_entry, EntryFree> e(archive_entry_new());
    archive_entry_set_pathname(e.get(), m.name.c_str());
    archive_entry_set_mtime(e.get(), kEntryTime, 0);
    archive_entry_set_uid(e.get(), 0);
    archive_entry_set_gid(e.get(), 0);
    if (m.directory) {
      archive_entry_set_filetype(e.get(), AE_IFDIR);
      archive_entry_set_perm(e.get(), 0755);
      archive_entry_set_size(e.get(), 0);
    } else {
      archive_entry_set_filetype(e.get(), AE_IFREG);
      archive_entry_set_perm(e.get(), m.executable ? 0755 : 0644);
      archive_entry_set_size(e.get(), static_cast<la_int64_t>(m.contents.size()));
    }
    if (archive_write_header(w.get(), e.get()) != ARCHIVE_OK) {
      throw std::runtime_error(m.name + ": " + archive_error_string(w.get()));
    }
    if (!m.directory && !m.contents.empty() &&
        archive_write_data(w.get(), m.contents.data(), m.contents.size()) !=
            static_cast<la_ssize_t>(m.contents.size())) {
      throw std::runtime_error(m.name + ": " + archive_error_string(w.get()));
    }
  }
  if (archive_write_close(w.get()) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(w.get()));
  }
  return out;
}

bool relocateZip(std::vector<char>& zip, std::uint64_t prefixLength) {
  // The end record is the last 22 bytes when there is no comment, which is
  // how buildZip writes it; look back a little further all the same.
  if (zip.size() < 22) return false;
  std::size_t end = std::string::npos;
  std::size_t lowest = zip.size() > 22 + 65535 ? zip.size() - 22 - 65535 : 0;
  for (std::size_t at = zip.size() - 22 + 1; at-- > lowest;) {
    if (get32(zip, at) == kEndRecord) {
      end = at;
      break;
    }
  }
  if (end == std::string::npos) return false;
  if (end >= 20 && get32(zip, end - 20) == kZip64Locator) return false;
  std::uint16_t count = get16(zip, end + 10);
  std::uint32_t dirSize = get32(zip, end + 12);
  std::uint32_t dirOffset = get32(zip, end + 16);
  if (dirOffset == 0xffffffffu || static_cast<std::uint64_t>(dirOffset) + dirSize > end ||
      static_cast<std::uint64_t>(dirOffset) + prefixLength > 0xfffffffeu) {
    return false;
  }
  std::vector<char> shifted = zip;
  std::size_t at = dirOffset;
  for (std::uint16_t i = 0; i < count; ++i) {
    if (at + 46 > end || get32(zip, at) != kCentralHeader) return false;
    std::uint32_t local = get32(zip, at + 42);
    if (local == 0xffffffffu || local + prefixLength > 0xfffffffeu) return false;
    put32(shifted, at + 42, static_cast<std::uint32_t>(local + prefixLength));
    at += 46 + get16(zip, at + 28) + get16(zip, at + 30) + get16(zip, at + 32);
  }
  put32(shifted, end + 16, static_cast<std::uint32_t>(dirOffset + prefixLength));
  zip.swap(shifted);
  return true;
}

}  // namespace qv::tools
