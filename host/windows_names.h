// What Windows makes of a name in a folder: the characters it refuses or
// reads as something else, the dot or blank it drops at the end, and the
// names it keeps for its devices, as Microsoft's naming rules list them.
// The one rule for the Windows stub, qv-mkdist.exe and the DOS layer's
// Windows files; neutral code in standard C alone, which the stub links.
#pragma once

namespace qv {

enum class WindowsNameProblem {
  None,
  Backslash,           // separates folders
  Colon,               // names a drive or a data stream
  Character,           // a control character or one of < > " | ? *
  TrailingDotOrBlank,  // dropped by Windows
  Device,              // CON, NUL, COM1 ...
};

// The first problem Windows has with `name`, one part of a path in UTF-8
// (`length` bytes, at least one).
WindowsNameProblem windowsNameProblem(const char* name, unsigned long length);

// The length of the part of `name` that names a device Windows keeps for
// itself, or 0: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9, LPT0 to
// LPT9 and COM¹, COM², COM³, LPT¹, LPT², LPT³, in any letter case, with
// whatever follows the first dot (NUL.TXT, nul.tar.gz) and blanks before it
// (COM1 .TXT) left out.
unsigned long windowsDeviceLength(const char* name, unsigned long length);

}  // namespace qv
