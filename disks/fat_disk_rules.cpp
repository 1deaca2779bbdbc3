#include "disks/fat_disk_rules.h"

#include "dos/dos_name.h"

namespace qv::fat_disk {

DosFault faultOf(fat::Status status) {
  switch (status) {
    case fat::Status::ok:
    case fat::Status::stopped: return DosFault::None;
    case fat::Status::notFound: return DosFault::FileNotFound;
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

fat::DosStamp stampOf(const host::LocalTime& t) {
  if (t.year < 1980) return fat::DosStamp{};
  if (t.year > 2107) return fat::dosStampOf({2107, 12, 31, 23, 59, 58});
  return fat::dosStampOf({t.year, t.month, t.day, t.hour, t.minute, t.second});
}

host::LocalTime localTimeOf(const fat::Entry& entry) {
  const fat::CivilTime t = fat::civilTimeOf({entry.date, entry.time});
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

}  // namespace qv::fat_disk
