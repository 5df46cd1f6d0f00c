// Run a function with standard output and standard error sent to files, and
// hand back what it wrote to each (the C streams are flushed around it).
#pragma once

#include <functional>
#include <string>

namespace egm_test {

struct captured {
  std::string out;
  std::string err;
};

captured capture_output(const std::function<void()> &body);

// Run a function with the working directory set to dir, then restore it.
void in_directory(const std::string &dir, const std::function<void()> &body);

}  // namespace egm_test
