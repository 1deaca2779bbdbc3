#include <windows.h>

#include <cstdio>
#include <deque>
#include <string_view>
#include <system_error>
#include <vector>

#include "console/utf8_text.h"
#include "host/host_environment.h"
#include "host/host_paths.h"

namespace qv::host {

namespace fs = std::filesystem;

namespace {

// UTF-16 as UTF-8. An unpaired surrogate, which UTF-8 cannot carry, is
// written as the three bytes its value would have, so that the variable
// that holds it can be named (unreadableText) instead of being changed.
std::string utf8Of(const wchar_t* text) { return utf8OfUtf16(text, wcslen(text)); }

// A variable's value when it is text; null when it is not set, is empty
// or is no text at all.
const char* textValue(const char* const* environment, const std::string& name) {
  const char* value = environmentValue(environment, name);
  return value && *value && unreadableText(value).empty() ? value : nullptr;
}

}  // namespace

// The environment as Windows keeps it, in UTF-16: never the C run-time's
// copy in the ANSI code page, which loses every character outside it. Each
// call takes it as it is now; what an earlier call gave stays valid.
const char* const* processEnvironment() {
  struct Taken {
    std::vector<std::string> entries;
    std::vector<const char*> pointers;
  };
  static std::deque<Taken> taken;
  Taken& now = taken.emplace_back();
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) now.entries.push_back(utf8Of(entry));
    ::FreeEnvironmentStringsW(block);
  }
  for (const std::string& entry : now.entries) now.pointers.push_back(entry.c_str());
  now.pointers.push_back(nullptr);
  return now.pointers.data();
}

std::string unreadableText(std::string_view value) {
  for (std::size_t i = 0; i + 2 < value.size(); ++i) {
    const auto lead = static_cast<unsigned char>(value[i]);
    const auto next = static_cast<unsigned char>(value[i + 1]);
    if (lead != 0xED || next < 0xA0 || next > 0xBF) continue;
    const unsigned code = 0xD000 | ((next & 0x3Fu) << 6) | (static_cast<unsigned char>(value[i + 2]) & 0x3Fu);
    char text[96];
    std::snprintf(text, sizeof text, "holds an unpaired surrogate (U+%04X), which is no character", code);
    return text;
  }
  return {};
}

fs::path homeFolder(const char* const* environment) {
  if (const char* profile = textValue(environment, "USERPROFILE")) return hostPath(profile);
  const char* drive = textValue(environment, "HOMEDRIVE");
  const char* path = textValue(environment, "HOMEPATH");
  if (drive && path) return hostPath(std::string(drive) + path);
  return {};
}

fs::path userDataFolder(const char* const* environment) {
  const char* local = environmentValue(environment, "LOCALAPPDATA");
  // A value that is no text names no folder; the profile's is not taken
  // instead, as it is not the one the user set.
  if (local && *local && !unreadableText(local).empty()) return {};
  if (local && hostPath(local).is_absolute()) return hostPath(local);
  const fs::path home = homeFolder(environment);
  std::error_code ec;
  if (home.empty() || pathKind(home, ec) != PathKind::Folder) return {};
  return home / "AppData" / "Local";
}

MissingDataFolder missingDataFolder(const char* const* environment,
                                    const std::function<std::string(const std::filesystem::path&)>& quoted) {
  for (const char* name : {"LOCALAPPDATA", "USERPROFILE"}) {
    const char* value = environmentValue(environment, name);
    if (value && !unreadableText(value).empty()) return {std::string(name) + " " + unreadableText(value), name};
  }
  const fs::path home = homeFolder(environment);
  return {home.empty() ? "there is no local data folder (LOCALAPPDATA and USERPROFILE are not set)"
                       : "the user profile " + quoted(home) +
                             " (USERPROFILE) does not exist and LOCALAPPDATA "
                             "is not set",
          "LOCALAPPDATA"};
}

std::string shownFolder(const fs::path& folder, const char* const* environment) {
  for (const std::string name : {"LOCALAPPDATA", "USERPROFILE"}) {
    const char* value = textValue(environment, name);
    if (!value) continue;
    // Windows names are one name in any case: C:\Users\Ann is c:\users\ann.
    const fs::path base = hostPath(value).lexically_normal();
    const fs::path whole = folder.lexically_normal();
    fs::path relative;
    auto part = whole.begin();
    const auto end = whole.end();
    bool inside = true;
    for (const fs::path& element : base) {
      if (element.empty()) continue;
      if (part == end || !sameName(*part, element)) {
        inside = false;
        break;
      }
      ++part;
    }
    if (!inside) continue;
    for (; part != end; ++part)
      if (!part->empty()) relative /= *part;
    return "%" + name + "%" + (relative.empty() ? "" : "\\" + pathText(relative.make_preferred()));
  }
  return pathText(folder);
}

// ':' is part of a Windows path (C:\DOS).
char diskListSeparator() { return ';'; }

// cmd keeps the quotes wherever they were typed: around the whole value
// ("C:\a;D:\b") or around each folder ("C:\a";"D:\b").
std::string unquotedFolder(std::string_view folder) {
  std::string out;
  for (const char c : folder)
    if (c != '"') out += c;
  return out;
}

// A drive letter's colon stands second, after the letter: "C:\DOS", "C:".
char foreignDiskSeparator(std::string_view folder) {
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (folder[i] != ':') continue;
    const bool driveLetter =
        i == 1 && ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z'));
    if (!driveLetter) return ':';
  }
  return 0;
}

std::string dataFolderVariables() { return "LOCALAPPDATA"; }

std::string folderMountExample() { return "mount c \"C:\\DOS Games\""; }
std::string floppyMountExample() { return "mount a A:\\ -t floppy"; }

}  // namespace qv::host
