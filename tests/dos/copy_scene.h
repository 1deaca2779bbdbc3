// The scene of the COPY tests: a few files on C: and A: of a fresh machine.
#pragma once

#include <string>

#include "tests/dos/interpreter_fixture.h"

namespace qv::test {

inline const std::string kOne = "        1 file(s) copied";
inline const std::string kNone = "        0 file(s) copied";

inline void addFiles(DosScene& scene) {
  scene.file("C", "SRC.TXT", "source");
  scene.file("C", "DIR/OLD.TXT", "old");
  scene.file("C", "PLAIN", "plain file");
  scene.file("A", "QV_FILES.DOC", "files");
  scene.file("A", "QV_FEATU.DOC", "features");
}

class CopyTest : public InterpreterTest {
 protected:
  CopyTest() { addFiles(*this); }
};

}  // namespace qv::test
