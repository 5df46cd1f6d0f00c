#include "apps/egmshield-line/launcher.h"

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
  if (variable("SLURM_PROCID") == nullptr) {
    return false;
  }
  const char *tasks = variable("SLURM_NTASKS");
  if (tasks == nullptr) {
    tasks = variable("SLURM_NPROCS");
  }
  return tasks == nullptr || std::strcmp(tasks, "1") != 0;
}

bool started_by_launcher() {
  return started_by_launcher([](const char *name) -> const char * { return std::getenv(name); });
}

}  // namespace egm
