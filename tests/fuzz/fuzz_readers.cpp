// Fuzz target for the readers of the configuration, parameter and geometry
// files: the input is split at its first two NUL bytes into the three files'
// contents, each read from memory exactly as the program reads a file. The
// whole input is also read as a ground profile file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "diagnostics/display_name.h"
#include "io/load_inputs.h"
#include "io/profile_file.h"
#include "io/read_names.h"
#include "io/read_numbers.h"
#include "fourteen_conductor/Dqtrans_initialize.h"

namespace {

// The bytes as a stream read from memory; an empty file is /dev/null.
std::FILE *open_bytes(const std::string &bytes) {
  if (bytes.empty()) {
    return std::fopen("/dev/null", "r");
  }
  return fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r");
}

void read_number_file(const std::string &bytes, double *values, int count) {
  std::FILE *f = open_bytes(bytes);
  if (f == nullptr) {
    return;
  }
  egm::number_read_stop stop;
  const int read = egm::read_numbers(f, values, count, &stop);
  std::fclose(f);
  if (read < 0 || read > count || (read < count && !stop.at_end && stop.token.empty()) ||
      stop.token.size() > 64) {
    std::abort();  // a stop must say where it stopped
  }
  (void)egm::display_name(stop.token, 40);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const bool ready = (egm::Dqtrans_initialize(), true);
  (void)ready;
  const std::string input(reinterpret_cast<const char *>(data), size);
  const std::size_t a = input.find('\0');
  const std::size_t b = a == std::string::npos ? a : input.find('\0', a + 1);
  const std::string config = input.substr(0, a);
  const std::string params = a == std::string::npos ? "" : input.substr(a + 1, b - a - 1);
  const std::string geometry = b == std::string::npos ? "" : input.substr(b + 1);

  std::FILE *f = open_bytes(config);
  if (f != nullptr) {
    std::string names[3];
    egm::name_read_stop stop;
    const int found = egm::read_names(f, names, 3, &stop);
    std::fclose(f);
    if (found < 0 || found > 3) {
      std::abort();
    }
    for (int i = 0; i < found; ++i) {
      if (names[i].empty() || names[i].size() > egm::max_name_bytes) {
        std::abort();  // a name is never empty, never beyond the limit
      }
      (void)egm::display_name(names[i]);
    }
  }
  egm::run_inputs in = egm::default_inputs();
  read_number_file(params, in.parameters.data(), 6);
  read_number_file(geometry, in.xy.data(), 28);

  egm::ground_profile p;
  std::string error;
  const bool read = egm::read_profile_text(input, p, error);
  if (read != error.empty() || (read && (!egm::profile_fault(p).empty() ||
                                         p.x.size() > egm::max_profile_points))) {
    std::abort();  // a profile read is a usable one; a refusal says why
  }
  return 0;
}
