// A link from one folder to another for tests of the rule that no link
// leads a DOS drive out of its folder, made the platform's way: a symbolic
// link on POSIX, a junction on Windows; throws when it cannot be made. And
// the removal of a test's folder that follows no link.
#pragma once

#include <filesystem>

namespace qv::test {

void makeFolderLink(const std::filesystem::path& target, const std::filesystem::path& link);

// Removes a folder and all it holds, links as links (what they lead to
// stays), read-only files included; errors are ignored.
void removeTree(const std::filesystem::path& folder);

}  // namespace qv::test
