#pragma once

// Every record a simulated controller holds, field by field, as lines of text: what SIGUSR1 prints.

#include "tools/ctrlsim/controller/SimModel.h"

#include <string>

namespace ctrlsim {

// `name` heads the first line ("controller NAME ..."); every further line is indented.
std::string DumpController(const std::string& name, const SimController& c);

}  // namespace ctrlsim
