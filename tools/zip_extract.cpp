#include "tools/zip_extract.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>

namespace qv::tools {
namespace {

struct ReaderFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderFree>;
using Writer = std::unique_ptr<archive, WriterFree>;

// Restores the working directory on every way out: libarchive's disk writer
// resolves relative names against the working directory.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& dir) {
    saved_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok_ = saved_ >= 0 && ::chdir(dir.c_str()) == 0;
  }
  ~WorkingDirectory() {
    if (saved_ >= 0) {
      if (::fchdir(saved_) != 0) {
        // Nothing sensible is left to do; the caller is about to report.
      }
      ::close(saved_);
    }
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  bool ok() const { return ok_; }

 private:
  int saved_ = -1;
  bool ok_ = false;
};

// True for a relative name without "." or ".." parts that would climb out.
bool staysInside(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string errorOf(archive* a, const char* otherwise) {
  const char* text = archive_error_string(a);
  return text ? text : otherwise;
}
std::string readerError(archive* a) { return errorOf(a, "unreadable data"); }

// The temporary name a file is written under, beside its real name.
std::string temporaryName(const std::string& name, int serial) {
  std::size_t slash = name.rfind('/');
  std::string dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  return dir + ".qvsfx-" + std::to_string(::getpid()) + "-" + std::to_string(serial) + ".tmp";
}

class Extractor {
 public:
  explicit Extractor(std::ostream& progress) : progress_(progress) {}

  ExtractResult run(const std::filesystem::path& archivePath) {
    Reader reader(archive_read_new());
    Writer writer(archive_write_disk_new());
    if (!reader || !writer) return fail("out of memory");
    archive_read_support_format_zip_seekable(reader.get());
    archive_read_support_filter_none(reader.get());
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                     ARCHIVE_EXTRACT_SAFE_WRITES | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 128 * 1024) != ARCHIVE_OK) {
      // A stub with nothing appended, or an archive cut short (its
      // directory at the end is gone).
      return fail("no readable archive: " + readerError(reader.get()));
    }
    reader_ = reader.get();
    writer_ = writer.get();
    for (;;) {
      archive_entry* entry = nullptr;
      int r = archive_read_next_header(reader_, &entry);
      if (r == ARCHIVE_EOF) break;
      if (r != ARCHIVE_OK) {
        return fail("the archive is damaged: " + readerError(reader_));
      }
      if (!expandEntry(entry)) return result_;
    }
    result_.ok = true;
    return result_;
  }

 private:
  ExtractResult fail(std::string why) {
    result_.ok = false;
    result_.error = std::move(why);
    return result_;
  }

  bool refuse(const std::string& name, const std::string& why) {
    fail(name + ": " + why);
    return false;
  }

  bool expandEntry(archive_entry* entry) {
    const char* rawName = archive_entry_pathname(entry);
    std::string name = rawName ? rawName : "";
    if (!staysInside(name)) {
      return refuse(name, "refused, the name leads outside this folder");
    }
    if (const char* link = archive_entry_hardlink(entry)) {
      if (!staysInside(link)) {
        return refuse(name, "refused, a link that leads outside this folder");
      }
      return writeAsIs(entry, name);
    }
    switch (archive_entry_filetype(entry)) {
      case AE_IFDIR: return writeAsIs(entry, name);
      case AE_IFLNK: {
        const char* target = archive_entry_symlink(entry);
        if (!target || !staysInside(target)) {
          return refuse(name, "refused, a link that leads outside this folder");
        }
        return writeAsIs(entry, name);
      }
      case AE_IFREG: return writeFile(entry, name);
      default: return refuse(name, "refused, not a plain file");
    }
  }

  // Directories and links: nothing to verify, written under their own name.
  bool writeAsIs(archive_entry* entry, const std::string& name) {
    if (archive_write_header(writer_, entry) != ARCHIVE_OK || archive_write_finish_entry(writer_) != ARCHIVE_OK) {
      return refuse(name, errorOf(writer_, "cannot be written"));
    }
    return true;
  }

  bool writeFile(archive_entry* entry, const std::string& name) {
    progress_ << "  Inflating: " << name << std::endl;
    std::string temp = temporaryName(name, ++serial_);
    archive_entry_set_pathname(entry, temp.c_str());
    if (archive_write_header(writer_, entry) != ARCHIVE_OK) {
      std::string why = errorOf(writer_, "cannot be written");
      discard(temp);
      return refuse(name, why);
    }
    std::string why;
    for (;;) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      int r = archive_read_data_block(reader_, &block, &size, &offset);
      if (r == ARCHIVE_EOF) break;
      // A bad CRC comes back as a warning at the end of the data; any answer
      // but OK means the file is not what was packed.
      if (r != ARCHIVE_OK) {
        why = "damaged in the archive: " + readerError(reader_);
        break;
      }
      if (archive_write_data_block(writer_, block, size, offset) != ARCHIVE_OK) {
        why = "cannot be written: " + errorOf(writer_, std::strerror(errno));
        break;
      }
    }
    if (archive_write_finish_entry(writer_) != ARCHIVE_OK && why.empty()) {
      why = "cannot be written: " + errorOf(writer_, "unknown failure");
    }
    if (!why.empty()) {
      discard(temp);
      return refuse(name, why + " (not written)");
    }
    if (std::rename(temp.c_str(), name.c_str()) != 0) {
      why = std::strerror(errno);
      discard(temp);
      return refuse(name, "cannot be put in place: " + why);
    }
    ++result_.filesWritten;
    return true;
  }

  static void discard(const std::string& temp) { ::unlink(temp.c_str()); }

  std::ostream& progress_;
  archive* reader_ = nullptr;
  archive* writer_ = nullptr;
  int serial_ = 0;
  ExtractResult result_;
};

}  // namespace

ExtractResult extractZip(const std::filesystem::path& archivePath, const std::filesystem::path& destination,
                         std::ostream& progress) {
  std::filesystem::path source = std::filesystem::absolute(archivePath);
  WorkingDirectory inside(destination);
  if (!inside.ok()) {
    ExtractResult r;
    r.error = "cannot enter " + destination.string();
    return r;
  }
  return Extractor(progress).run(source);
}

}  // namespace qv::tools
