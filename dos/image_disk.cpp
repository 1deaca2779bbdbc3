#include "dos/image_disk.h"

#include "dos/dos_name.h"
#include "host/image_file.h"

namespace qv {

namespace {

// The FAT reader reads the host's image file at offsets.
class ImageFileSource final : public fat::ByteSource {
 public:
  explicit ImageFileSource(std::unique_ptr<host::ImageFile> file) : file_(std::move(file)) {}
  std::uint64_t size() const override { return file_->size(); }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override { return file_->readAt(offset, out); }

 private:
  std::unique_ptr<host::ImageFile> file_;
};

DosFault faultOf(fat::Status status) {
  switch (status) {
    case fat::Status::ok:
    case fat::Status::stopped: return DosFault::None;
    case fat::Status::notFound:
    case fat::Status::pathNotFound:
    case fat::Status::notDirectory:
    case fat::Status::isDirectory: return DosFault::PathNotFound;
    case fat::Status::notFat:
    case fat::Status::damaged:
    case fat::Status::readError: break;
  }
  return DosFault::ReadError;
}

bool isVisible(const fat::Entry& entry) {
  if (entry.isHidden() || entry.isSystem()) return false;
  return isValidDosName(entry.name) && dosUpper(entry.name) == entry.name;
}

}  // namespace

std::unique_ptr<ImageDisk> ImageDisk::open(const std::filesystem::path& image, DosFault& fault) {
  std::unique_ptr<ImageDisk> disk(new ImageDisk());
  std::unique_ptr<host::ImageFile> file = host::openImageFile(image);
  if (!file) {
    fault = DosFault::NotReady;
    return nullptr;
  }
  disk->source_ = std::make_unique<ImageFileSource>(std::move(file));
  fat::Volume::Opened opened = fat::Volume::open(*disk->source_);
  if (opened.status != fat::Status::ok || !opened.volume) {
    fault = opened.status == fat::Status::notFat ? DosFault::Unformatted : DosFault::ReadError;
    return nullptr;
  }
  disk->volume_.emplace(std::move(*opened.volume));
  fault = DosFault::None;
  return disk;
}

DosFault ImageDisk::findDirectory(const std::vector<std::string>& dirs) {
  // Each element must be a visible directory of the one before.
  for (std::size_t depth = 0; depth < dirs.size(); ++depth) {
    fat::Entry entry;
    const std::vector<std::string> parent(dirs.begin(), dirs.begin() + static_cast<long>(depth));
    const fat::Status status = volume_->find(parent, dirs[depth], entry);
    if (status != fat::Status::ok) return faultOf(status);
    if (!entry.isDirectory() || !isVisible(entry)) return DosFault::PathNotFound;
  }
  return DosFault::None;
}

DosFault ImageDisk::entries(const std::vector<std::string>& dirs, std::vector<DosEntry>& out) {
  out.clear();
  if (const DosFault fault = findDirectory(dirs); fault != DosFault::None) return fault;
  std::vector<fat::Entry> listed;
  if (const fat::Status status = volume_->list(dirs, listed); status != fat::Status::ok) return faultOf(status);
  for (const fat::Entry& entry : listed)
    if (isVisible(entry)) out.push_back(DosEntry{entry.name, entry.name, entry.isDirectory()});
  return DosFault::None;
}

DosFault ImageDisk::visibleEntry(const std::vector<std::string>& dirs, std::string_view name, fat::Entry& entry) {
  if (const DosFault fault = findDirectory(dirs); fault != DosFault::None) return fault;
  const fat::Status status = volume_->find(dirs, name, entry);
  if (status != fat::Status::ok) return faultOf(status);
  return isVisible(entry) ? DosFault::None : DosFault::PathNotFound;
}

DosFault ImageDisk::readFile(const std::vector<std::string>& dirs, std::string_view name, const fat::ChunkSink& sink) {
  fat::Entry entry;
  if (const DosFault fault = visibleEntry(dirs, name, entry); fault != DosFault::None) return fault;
  if (entry.isDirectory()) return DosFault::PathNotFound;
  return faultOf(volume_->readFile(entry, sink));
}

}  // namespace qv
