// Material-record and name routines that no step of a run calls (one record
// read or written whole, name length and extensions): kept, built and tested
// apart from the run's structure/material.
#pragma once

#include <string>

#include "structure/material.hpp"

namespace rcwa::structure {

// params: five reals a..e (params[0..4]); name: 260 characters.
void read_nk_record(textio::line_source& stream, int& code, cplx& value, std::string& name,
                    double params[5], bool& err_flag);
// Writes the record as lines appended to out, each ended by '\n'.
void write_nk_record(std::string& out, int code, cplx value, const std::string& name, double a,
                     double b, double c, double d, double e, bool& err_flag);
int name_len(const std::string& name);
void name_add_ext(std::string& name, int n, const std::string& ext);
void name_parse_ext(const std::string& name, std::string& ext, bool& is_r, bool& is_e, bool& is_s,
                    bool& err_flag);

}  // namespace rcwa::structure
