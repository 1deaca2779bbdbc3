// A setup error as qv-install tells it before the screen starts, for the
// tables of setup_errors_test.cpp and its POSIX companion: one setup as a
// user makes it, and the messages main would print for it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/arguments.h"
#include "app/run_setup.h"
#include "app/unattended.h"
#include "host/host_environment.h"
#include "tests/support/temp_drive.h"

namespace qv::test {

// One setup as a user makes it. In every text, {name} stands for the path
// of `name` in the case's temporary folder and {sep} for the separator of
// the disks of a removable drive (':', ';' on Windows), {foreign} for the
// other platform's.
struct SetupCase {
  const char* what;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  // Files made first: a path ending in '/' is a folder; a file's content.
  std::vector<std::pair<std::string, std::string>> files;
  // Where qv-install is started.
  std::string start;
  // The message starts with the cause, and goes on to say what to do.
  std::string cause;
  std::string whatToDo;
};

inline std::ostream& operator<<(std::ostream& out, const SetupCase& c) { return out << c.what; }

// The messages of one setup, as main prints them: a refused argument, or
// every problem of the drives and the answers, or a recording that cannot
// start.
class SetupErrors : public ::testing::TestWithParam<SetupCase> {
 protected:
  std::string expand(const std::string& text) const {
    std::string out;
    static const std::regex placeholder(R"(\{([^}]*)\})");
    std::sregex_iterator it(text.begin(), text.end(), placeholder), end;
    std::size_t at = 0;
    for (; it != end; ++it) {
      out += text.substr(at, static_cast<std::size_t>(it->position()) - at);
      const std::string name = (*it)[1];
      if (name == "sep")
        out += host::diskListSeparator();
      else if (name == "foreign")  // the other platform's separator
        out += host::diskListSeparator() == ':' ? ';' : ':';
      else
        out += (t / name).make_preferred().string();
      at = static_cast<std::size_t>(it->position() + it->length());
    }
    return out + text.substr(at);
  }

  std::vector<std::string> messages(const SetupCase& c) {
    for (const auto& [path, content] : c.files) {
      if (path.ends_with('/'))
        t.folder(path);
      else
        t.file(path, expand(content));
    }
    std::vector<std::string> args{"qv-install"}, env;
    for (const std::string& a : c.arguments) args.push_back(expand(a));
    for (const std::string& e : c.environment) env.push_back(expand(e));
    std::vector<const char*> argv, envp;
    for (const std::string& a : args) argv.push_back(a.c_str());
    for (const std::string& e : env) envp.push_back(e.c_str());
    envp.push_back(nullptr);

    const Arguments arguments = parseArguments(static_cast<int>(argv.size()), argv.data());
    if (arguments.action == Arguments::Action::Usage) return {arguments.refusal};
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(t.folder(c.start));
    std::vector<std::string> problems;
    Unattended unattended(arguments);
    const std::unique_ptr<DosMachine> machine = setUpRun(arguments, envp.data(), unattended, problems);
    std::string error;
    if (machine && !unattended.startRecording(error)) problems.push_back(error);
    std::filesystem::current_path(before);
    return problems;
  }

  TempFolder t;
};

}  // namespace qv::test
