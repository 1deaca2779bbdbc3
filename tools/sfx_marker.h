// The text every qv-sfx stub holds, by which qv-mkdist tells a stub from any
// other program. It is written in two halves: only the stub joins them, so
// no other program of the project holds it whole.
#pragma once

#define QV_SFX_MARKER_HEAD "qv-sfx: the stub of a self-extracting"
#define QV_SFX_MARKER_TAIL " archive, format 1"
#define QV_SFX_MARKER QV_SFX_MARKER_HEAD QV_SFX_MARKER_TAIL
