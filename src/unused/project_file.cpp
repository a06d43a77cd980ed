/*
 * Builds the stack's project block and writes it in one call.
 */
#include "unused/project_file.hpp"

namespace rcwa::run {

void write_project_file(const run_setup& s, const stack_state& stack) {
    bool finite = true;
    write_project_block(s, project_block(s, stack, finite));
}

}  // namespace rcwa::run
