#include "flow/steps.h"

namespace qv {

StepOutcome confirmSelections(InstallState&, Console&) { return StepOutcome::Continue; }

}  // namespace qv
