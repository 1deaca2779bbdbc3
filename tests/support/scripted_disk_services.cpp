#include "tests/support/scripted_disk_services.h"

#include <algorithm>
#include <stdexcept>

#include "dos/dos_listing.h"
#include "dos/dos_name.h"

namespace qv::test {

namespace {

// * matches any run of characters, ? any one; letters in either case.
bool matches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, starAt = std::string_view::npos, resumeAt = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || dosUpper(pattern[p]) == dosUpper(text[t]))) {
      ++p;
      ++t;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      t = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

void ScriptedDiskServices::script(DiskCall call, std::string_view pattern, std::vector<ServiceResult> results) {
  if (results.empty()) throw std::invalid_argument("a script needs at least one result");
  scripts_.push_back(Script{call, std::string(pattern), std::move(results)});
}

ServiceResult ScriptedDiskServices::answer(DiskCall call, std::string_view argument) {
  for (auto it = scripts_.rbegin(); it != scripts_.rend(); ++it) {
    if (it->call != call || !matches(it->pattern, argument)) continue;
    const ServiceResult result = it->results[std::min(it->used, it->results.size() - 1)];
    ++it->used;
    return result;
  }
  return {};
}

void ScriptedDiskServices::runCommand(std::string_view commandLine) {
  note("run ", commandLine);
  if (commandLine.size() == 2 && commandLine[1] == ':') currentDrive_ = dosUpper(commandLine[0]);
}

ServiceResult ScriptedDiskServices::listFiles(std::string_view pattern) {
  note("list ", pattern);
  const ServiceResult result = answer(DiskCall::List, pattern);
  if (console_) {
    console_->endLine();
    if (result.ok()) printListing(pattern);
  }
  return result;
}

ServiceResult ScriptedDiskServices::deleteFiles(std::string_view pattern) {
  note("delete ", pattern);
  return answer(DiskCall::Delete, pattern);
}

ServiceResult ScriptedDiskServices::makeDirectory(std::string_view name) {
  note("md ", name);
  return answer(DiskCall::MakeDirectory, name);
}

ServiceResult ScriptedDiskServices::changeDirectory(std::string_view name) {
  note("cd ", name);
  return answer(DiskCall::ChangeDirectory, name);
}

// One cell for the name the pattern ends with, then the free space, each row
// ended: the form of the DOS layer's listing of one match.
void ScriptedDiskServices::printListing(std::string_view pattern) {
  const std::size_t cut = pattern.find_last_of(":\\");
  const std::string name = dosUpper(cut == std::string_view::npos ? pattern : pattern.substr(cut + 1));
  printDosListing(*console_, {DosEntry{name, name, false}}, freeBytes_);
}

}  // namespace qv::test
