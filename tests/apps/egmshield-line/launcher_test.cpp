// Which environments start MPI: those that the launchers and Slurm's srun
// give their processes, and not a shell's, a batch script's of one task, or
// one that merely names MPI; and a run without them never starts MPI.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/egmshield-line/launcher.h"
#include "tests/support/run_program.h"
#include "tests/support/stream_match.h"
#include "tests/support/temp_dir.h"

namespace {

struct environment_case {
  const char *what;
  std::map<std::string, std::string> set;
  bool launched;
  long tasks;  // processes named as started together (tasks_named)
};

// The variables each launcher sets, as their manuals list them (Open MPI's
// mpirun, PMIx, MPICH's Hydra, Slurm's srun and sbatch); the task counts
// are the values of the counting variables set (one task where none is).
const std::vector<environment_case> cases = {
    {"a shell", {{"HOME", "/root"}, {"OMP_NUM_THREADS", "4"}}, false, 1},
    {"Open MPI's mpirun, its world size", {{"OMPI_COMM_WORLD_SIZE", "3"}}, true, 3},
    {"Open MPI's mpirun, its rank", {{"OMPI_COMM_WORLD_RANK", "0"}}, true, 1},
    {"a PMIx launcher", {{"PMIX_RANK", "2"}}, true, 1},
    {"Hydra's rank", {{"PMI_RANK", "1"}}, true, 1},
    {"Hydra's size", {{"PMI_SIZE", "8"}}, true, 8},
    {"Hydra's local ranks", {{"MPI_LOCALNRANKS", "2"}}, true, 2},
    {"a launcher's variable set empty", {{"PMI_RANK", ""}}, true, 1},
    {"Open MPI's settings alone (mpirun's own options)",
     {{"OMPI_MCA_btl", "self,vader"}, {"OMPI_ALLOW_RUN_AS_ROOT", "1"}}, false, 1},
    {"srun -n 64", {{"SLURM_PROCID", "5"}, {"SLURM_NTASKS", "64"}, {"SLURM_JOB_ID", "7"}}, true, 64},
    {"srun -n 1", {{"SLURM_PROCID", "0"}, {"SLURM_NTASKS", "1"}}, false, 1},
    {"an older Slurm's task count", {{"SLURM_PROCID", "0"}, {"SLURM_NPROCS", "4"}}, true, 4},
    {"a task id without a task count", {{"SLURM_PROCID", "0"}}, true, 1},
    {"an allocation's shell (salloc): no task id", {{"SLURM_NTASKS", "64"}, {"SLURM_JOB_ID", "7"}},
     false, 1},
    {"srun --mpi=pmix -n 1", {{"SLURM_PROCID", "0"}, {"SLURM_NTASKS", "1"}, {"PMIX_RANK", "0"}},
     true, 1},
    {"srun --mpi=none -n 2, the second task", {{"SLURM_PROCID", "1"}, {"SLURM_NTASKS", "2"}},
     true, 2},
    {"a count that is no whole number", {{"SLURM_PROCID", "0"}, {"SLURM_NTASKS", "2x"}}, true, 1},
};

TEST(Launcher, EnvironmentsThatStartMpiAndTheTasksTheyName) {
  for (const environment_case &c : cases) {
    const auto lookup = [&](const char *name) -> const char * {
      const auto found = c.set.find(name);
      return found == c.set.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(egm::started_by_launcher(lookup), c.launched) << c.what;
    EXPECT_EQ(egm::tasks_named(lookup).count, c.tasks) << c.what;
  }
}

// Open MPI told to use a transport it does not have (OMPI_MCA_pml) fails
// its start, ending the program; with no launcher's variable set, --help
// and the shipped route do not notice, so MPI is never started.
TEST(Launcher, WithoutALauncherMpiIsNeverStarted) {
  egm_test::temp_dir dir;
  const std::string route = std::string(EGMSHIELD_SOURCE_DIR) + "/examples/route/route.csv";
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"--help"}, {route, "--out", "r.csv", "--quiet"}}) {
    std::vector<std::string> command;
    for (const char *name : {"OMPI_COMM_WORLD_SIZE", "OMPI_COMM_WORLD_RANK", "PMIX_RANK",
                             "PMI_RANK", "PMI_SIZE", "MPI_LOCALNRANKS", "SLURM_PROCID"}) {
      command.insert(command.end(), {"-u", name});
    }
    command.push_back("OMPI_MCA_pml=none-such");
    command.push_back(EGMSHIELD_LINE_EXE);
    command.insert(command.end(), args.begin(), args.end());
    const egm_test::program_result r = egm_test::run_program("/usr/bin/env", command, dir.path());
    EXPECT_EQ(r.status, 0) << args[0] << "\n" << r.err;
    EXPECT_EQ(r.err, "") << args[0];
  }
  EXPECT_TRUE(dir.exists("r.csv"));
}

}  // namespace
