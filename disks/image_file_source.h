// An image file on the host as the bytes the image readers read at
// offsets.
#pragma once

#include <memory>

#include "disks/fat/fat_source.h"
#include "host/image_file.h"

namespace qv {

class ImageFileSource final : public fat::ByteSource {
 public:
  explicit ImageFileSource(std::unique_ptr<host::ImageFile> file) : file_(std::move(file)) {}
  std::uint64_t size() const override { return file_->size(); }
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override { return file_->readAt(offset, out); }

 private:
  std::unique_ptr<host::ImageFile> file_;
};

}  // namespace qv
