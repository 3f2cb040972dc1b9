#pragma once
// Helper modes of the suite's program that both back ends run for real in
// a second process: "--exit <code>" and "--hold-mutex <name> <release>".
#include <string>
#include <vector>

namespace conformance {

bool run_common_helper(const std::vector<std::string>& arguments, int* exit_code);

}  // namespace conformance
