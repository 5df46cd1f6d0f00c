/*
 * Judges from environment variables whether an MPI launcher or Slurm started this process, and how
 * many tasks they name. The lookup is passed in, so the same logic runs on the real environment or
 * on any other source.
 */
#include "apps/egmshield-line/launcher.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace egm {

namespace {

// The variables that an MPI launcher sets in every process it starts.
constexpr const char *launcher_variables[] = {
    "OMPI_COMM_WORLD_SIZE", "OMPI_COMM_WORLD_RANK", "PMIX_RANK", "PMI_RANK", "PMI_SIZE",
    "MPI_LOCALNRANKS",
};

}  // namespace

bool started_by_launcher(const environment_lookup &variable) {
  for (const char *name : launcher_variables) {
    if (variable(name) != nullptr) {
      return true;
    }
  }
  // Slurm counts only with a task number set and a task count other than "1": SLURM_NTASKS=4 gives
  // true, 1 gives false, and no count at all gives true.
  if (variable("SLURM_PROCID") == nullptr) {
    return false;
  }
  const char *tasks = variable("SLURM_NTASKS");
  if (tasks == nullptr) {
    tasks = variable("SLURM_NPROCS");
  }
  return tasks == nullptr || std::strcmp(tasks, "1") != 0;
}

named_tasks tasks_named(const environment_lookup &variable) {
  named_tasks most;
  const auto consider = [&](const char *name) {
    const char *value = variable(name);
    // Requiring a leading digit shuts out empty values and the blanks and signs that strtol would
    // accept.
    if (value == nullptr || *value < '0' || *value > '9') {
      return;
    }
    char *end = nullptr;
    errno = 0;
    const long n = std::strtol(value, &end, 10);
    // The whole value must be a number in range, so "4x" is ignored. The strict comparison keeps
    // the first variable on a tie.
    if (*end == '\0' && errno == 0 && n > most.count) {
      most = {n, std::string(name) + "=" + value};
    }
  };
  for (const char *name : {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE", "MPI_LOCALNRANKS"}) {
    consider(name);
  }
  if (variable("SLURM_PROCID") != nullptr) {
    consider(variable("SLURM_NTASKS") != nullptr ? "SLURM_NTASKS" : "SLURM_NPROCS");
  }
  return most;
}

named_tasks tasks_named() {
  return tasks_named([](const char *name) -> const char * { return std::getenv(name); });
}

bool started_by_launcher() {
  return started_by_launcher([](const char *name) -> const char * { return std::getenv(name); });
}

}  // namespace egm
