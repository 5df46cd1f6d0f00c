// libFuzzer target: any bytes as a study file. The reader either refuses
// them with a message or gives a study whose values are all within their
// ranges; it never crashes, hangs or leaks.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "io/study_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const std::string path = "/tmp/egm_fuzz_study_" + std::to_string(getpid()) + ".toml";
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    return 0;
  }
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  // The reader's messages go to /dev/null for the call, libFuzzer's own stay.
  std::fflush(stderr);
  const int saved = dup(2);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  egm::study s;
  const int status = egm::read_study_file(path, s);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(null);
  if (status == 0) {
    if (s.conductors.empty() || s.conductors.size() > 64 || !(s.spacing_m > 0.0) ||
        s.count < 1 || !(s.step_kA > 0.0)) {
      std::abort();
    }
    for (const egm::study_conductor &c : s.conductors) {
      if (!std::isfinite(c.x) || !(c.y > 0.0)) {
        std::abort();
      }
    }
  }
  return 0;
}
