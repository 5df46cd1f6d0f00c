// Writing the files a program produces, and checking beforehand that it can.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "io/same_file.h"

namespace egm {

// Write text to the named file, replacing it, checking the write and the
// close. Returns 0, or 1 after "cannot create <what> ..." or "cannot write
// <what> ..." on standard error.
int write_file(const std::string &path, const char *what, const std::string &text);

// Where an output goes: a file, replaced; standard output, asked for as
// "-"; a character device (/dev/null, a terminal), written, never replaced.
enum class output_place { file, standard_output, device };

// The name that asks for standard output.
inline constexpr const char *standard_output_name = "-";

// Where an output named path goes: "-" is standard output, a name that
// leads to a character device (through links too) the device, anything
// else a file.
output_place place_of(const std::string &path);

// An output of a run. A file is written first to a temporary file beside
// its target, hidden and marked as the program's,
// ".<target's name>.egmshield-part-<process id>" (a picture's ending added),
// and renamed onto the target once whole: a killed run never leaves half a file,
// and the file as it was stays until the new one is complete. Through a
// symbolic link the link's target is replaced, the link kept. Standard
// output and a device are staged the same way in the temporary folder
// ($TMPDIR, else /tmp) and copied there whole, together with the files;
// a picture there is a PNG unless the device's name ends in .svg.
struct output_file {
  const char *what = "";      // "results file", "picture"
  std::string path;           // as asked for
  bool picture = false;       // the temporary keeps the ending (.png, .svg)
  output_place place = output_place::file;  // set by check_outputs
  std::string target;         // path with every symbolic link followed
  std::string temporary;      // "" until started
  std::vector<std::string> kept;  // the run's inputs and outputs: never removed
};

// Whether any of the outputs goes to standard output, which then holds it
// alone: a program prints its report or summary only when none does.
bool any_on_standard_output(const std::vector<output_file> &outputs);

// Before any work: every output can be created or replaced (its target is a
// regular file that may be written, or does not exist in a folder that may
// be written in: a block device, a FIFO or a socket is refused), no two
// name one file (by path, link or hard link), and none is one of the inputs
// or would create one; none is standard output or standard error by a
// file's name (by device and inode). A character device must be writable;
// at most one output is "-", and a picture is refused there when standard
// output is a terminal. Fills each place, target and kept. Returns 0, or 1
// after a message.
int check_outputs(std::vector<output_file> &outputs, const std::vector<named_input> &inputs);

// Remove the temporary files of this output that killed runs left beside
// its target: those of a process that no longer runs, and only regular
// files (never a link) that are none of o.kept. For standard output or a
// device, those of standard outputs and devices in the temporary folder,
// of this user's processes that no longer run.
void remove_leftovers(const output_file &o);

// Create the output's temporary file, empty, with the permissions of the
// file it is to replace. Returns 0, or 1 after "cannot create <what> ...".
int start_output(output_file &o);

// Write text to the started output's temporary file, on the disk. Returns
// 0, or 1 after "cannot write <what> ..." (the temporary then removed).
int write_output(output_file &o, const std::string &text);

// The same, the text written piece by piece by write into the open
// temporary file, so that a long text is never held whole; a write that
// fails shows in the file's error indicator and ends as above.
using file_writer = std::function<void(std::FILE *)>;
int write_output(output_file &o, const file_writer &write);

// Have write fill the started output's temporary file, given its path
// (0, or 1 after a message): a picture drawn by its own writer. Its messages
// name the output as asked for, not the temporary. Returns what write does.
int write_output_with(output_file &o, const std::function<int(const std::string &)> &write);

// Remove the output's temporary file, if started.
void discard_output(output_file &o);

// Rename every output onto its target when all of them were staged
// (staged == 0), or copy it to standard output or its device: the outputs
// are replaced together. Otherwise none is
// replaced, the temporaries are removed, and a message says the files were
// kept as they were. A rename that fails is named with the files that were
// and were not replaced. Returns 0, or 1 after a message.
int replace_outputs(std::vector<output_file> &outputs, int staged);

// The claim of one process on a run's outputs, so that two processes never
// write the same files: an exclusive lock (flock) on a hidden file beside
// each file's target, ".<target's name>.egmshield-lock", which holds the
// claiming process's id. A process that finds one locked is refused,
// naming the other. The claims end, the lock files removed, when the
// object goes; a killed process's locks end with it (the system drops
// them), its lock files left to be claimed anew.
class output_claims {
 public:
  output_claims() = default;
  output_claims(const output_claims &) = delete;
  output_claims &operator=(const output_claims &) = delete;
  ~output_claims();

  // Claim every output that is a file (their places and targets filled by
  // check_outputs). Returns 0,
  // or 1 after "<what> <path> is being written by another process (id N)
  // ..." or why a lock file cannot be made, none then held.
  int claim(const std::vector<output_file> &outputs);

 private:
  void release();
  std::vector<std::pair<std::string, int>> held_;  // lock file, its descriptor
};

// Start each output in turn and have fill write its temporary file (0, or
// 1 after a message), up to the first that fails; then replace them
// together (replace_outputs). Returns 0, or 1 after a message.
int stage_and_replace(std::vector<output_file> &outputs,
                      const std::function<int(output_file &)> &fill);

}  // namespace egm
