// Setup errors of what only POSIX hosts have: a device named as an answers
// file, as a mount file and as a drive's folder.
#include "tests/app/setup_errors.h"

namespace qv::test {
namespace {

INSTANTIATE_TEST_SUITE_P(Devices, SetupErrors,
                         ::testing::Values(SetupCase{"a device as the answers file",
                                                     {"--replay", "/dev/null"},
                                                     {"DOSDRIVE_A={dist}", "DOSDRIVE_C={c}"},
                                                     {{"dist/", ""}, {"c/", ""}},
                                                     "dist",
                                                     "/dev/null cannot be read (it is a device)",
                                                     "name the file that qv-install --record wrote"},
                                           SetupCase{"a device as the mount file",
                                                     {"--mounts", "/dev/null"},
                                                     {},
                                                     {{"dist/", ""}},
                                                     "dist",
                                                     "/dev/null cannot be read (it is a device)",
                                                     "name the emulator's configuration file"},
                                           SetupCase{"a device as a fixed drive's folder",
                                                     {},
                                                     {"DOSDRIVE_A={dist}", "DOSDRIVE_C=/dev/null"},
                                                     {{"dist/", ""}},
                                                     "dist",
                                                     "DOSDRIVE_C: /dev/null is neither a folder nor a disk image",
                                                     "name a folder or an image file"}));

}  // namespace
}  // namespace qv::test
