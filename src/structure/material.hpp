// Material records: a code and its parameters, turned into the complex
// refractive index n + ik at the run's wavelength.
#pragma once

#include <string>

#include "linalg/dense.hpp"
#include "textio/free_reader.hpp"

namespace rcwa::structure {

using linalg::cplx;

// The file a material record comes from.
enum class record_source { stack_file, sequence_file, eps_fill_file };

// The streams of the files a material record may come from, one per source.
struct material_streams {
    textio::line_source* stack = nullptr;
    textio::line_source* sequence = nullptr;
    textio::line_source* eps_fill = nullptr;
};

// The index n + ik of the next material record of the stream of from, at
// wavelength lambda (micrometres). err_flag: the record cannot be read or gives
// no finite index; neg_k_flag: the material has gain (Im n < 0 or Im n^2 < 0).
void read_nk(cplx& value, double lambda, record_source from, const material_streams& streams,
             bool& err_flag, bool& neg_k_flag);

// How many parameter records follow a material code: 4, 3, 3, 4, 5 for codes
// 2 to 6, 0 for code 1 (an n,k table name follows), -1 for any other code (one
// complex value follows).
int param_count(int code);

// Reads the items that follow code from src, one record each: params[0..] for
// codes 2 to 6, name (260 characters) for code 1, value otherwise. False when
// a record cannot be read or a number is not finite; the items read before
// stay as read.
bool read_items(textio::line_source& src, int code, cplx& value, std::string& name,
                double params[5]);

}  // namespace rcwa::structure
