// The project-file routine that no step of a run calls: kept, built and
// tested apart from the run's run/project_file.
#pragma once

#include "run/project_file.hpp"

namespace rcwa::run {

// Both in one call (no step of a run calls it: the run checks the block
// before it writes anything).
void write_project_file(const run_setup& s, const stack_state& stack);

}  // namespace rcwa::run
