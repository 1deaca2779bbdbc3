// All state of one run of the installer.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct InstallState {
  int textFg = 7;
  int textBg = 0;
  std::uint8_t lastKey = 0;
  std::uint8_t driveKey = 0;
  std::uint8_t menuChoice = 0;
  int diskFailures = 0;
  int dirPromptRow = 0;
  bool upgrading = false;
  bool fileFound = false;
  bool driveReady = false;
  std::string distDrive;
  std::string targetDrive;
  std::string installDir;
  std::string dirLevel1;
  std::string dirLevel2;
  std::string dirLevel3;
  std::string indent;
  bool foxprunPresent = false;
  bool foxprortPresent = false;
  std::string diskLabel;
  std::string archiveName;
  bool manualsCopied = false;
  // The run has made or written something on the target: until the
  // completion screen, what it leaves there is a partial installation.
  bool targetChanged = false;
};

enum class StepOutcome { Continue, BackToTargetDrive };

}  // namespace qv
