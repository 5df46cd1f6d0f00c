// Whether two paths name one file: the same device and inode once every
// symbolic link is followed, whatever the spelling of the path. False when
// either cannot be examined (a file that does not exist yet is no other).
#pragma once

#include <string>

namespace egm {

bool same_file(const std::string &a, const std::string &b);

// The folder part of a path with its slash ("dir/" of "dir/f.txt"), "" for
// a bare name: what a name written in a file is taken relative to.
std::string folder_of(const std::string &path);

// A file a run reads, for the check that no output replaces it.
struct named_input {
  const char *what;  // "geometry file"
  std::string path;
};

// Returns 0 when the output file at path is none of the inputs, else 1
// after "<what> <path> is the <input what> <input path>: ... refused".
int refuse_output_over_input(const char *what, const std::string &path,
                             const named_input *inputs, int count);

}  // namespace egm
