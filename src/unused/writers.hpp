// The result-record writer that no step of a run calls (an order record of one
// value): kept, built and tested apart from the run's run/writers.
#pragma once

#include "run/writers.hpp"

namespace rcwa::run {

// No step of a run calls write_order_one; it stays built and tested.
void write_order_one(platform::out_file& out, int i_format, double par_value, int i2, int i1,
                     double value, bool& err_flag);

}  // namespace rcwa::run
