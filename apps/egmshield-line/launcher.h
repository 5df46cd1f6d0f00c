// Whether this process was started by an MPI launcher or a scheduler, told
// by the variables they set in each process's environment. Only then does
// egmshield-line start MPI (whose start alone costs about half a second);
// a run from the shell, or from a script, is one process without it.
#pragma once

#include <functional>
#include <string>

namespace egm {

// The environment as a lookup: the value of a variable, nullptr when unset.
using environment_lookup = std::function<const char *(const char *)>;

// True when any of these is set (to any value, empty included):
//   OMPI_COMM_WORLD_SIZE, OMPI_COMM_WORLD_RANK  Open MPI's mpirun / mpiexec
//   PMIX_RANK                                   any PMIx launcher (prterun,
//                                               srun --mpi=pmix)
//   PMI_RANK, PMI_SIZE                          PMI launchers (MPICH's and
//                                               Intel MPI's Hydra, srun
//                                               --mpi=pmi2)
//   MPI_LOCALNRANKS                             Hydra
// or when SLURM_PROCID is set (a task of srun, or a batch script) and the
// task count SLURM_NTASKS (else SLURM_NPROCS) is not 1: a missed launch of
// many tasks would have each compute the whole route, a needless start of
// MPI only costs its start-up time.
bool started_by_launcher(const environment_lookup &variable);

// started_by_launcher of this process's environment (std::getenv).
bool started_by_launcher();

// How many processes the environment says were started together, with the
// variable that says so ("SLURM_NTASKS=2"): the largest count above 1 of
// OMPI_COMM_WORLD_SIZE, PMI_SIZE, MPI_LOCALNRANKS and, for a task of srun
// (SLURM_PROCID set), SLURM_NTASKS (else SLURM_NPROCS); 1 and "" when none
// names more (a value that is no whole number counts as none). When MPI
// then gives the process no other rank (srun --mpi=none, a launch MPI
// cannot join), each of them would compute the whole route.
struct named_tasks {
  long count = 1;
  std::string said;
};
named_tasks tasks_named(const environment_lookup &variable);
named_tasks tasks_named();

}  // namespace egm
