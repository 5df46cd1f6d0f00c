// Whether two paths name one file, and the check that no output of a run
// replaces one of its inputs.
#pragma once

#include <string>

namespace egm {

// Whether two paths name one file: the same device and inode once every
// symbolic link is followed, whatever the spelling of the path. False when
// either cannot be examined (a file that does not exist yet is no other).
bool same_file(const std::string &a, const std::string &b);

// Whether two paths name one place for a file: the same file (as
// same_file), or, where one does not exist yet, the same name in the same
// folder once every symbolic link is followed. False when either folder
// cannot be examined.
bool same_place(const std::string &a, const std::string &b);

// The path a symbolic link leads to, link after link (a relative link taken
// from the link's folder); path itself when it is no link. "" after 40
// links (a loop).
std::string link_target(const std::string &path);

// The folder part of a path with its slash ("dir/" of "dir/f.txt"), "" for
// a bare name: what a name written in a file is taken relative to.
std::string folder_of(const std::string &path);

// A file a run reads, for the check that no output replaces it.
struct named_input {
  const char *what;  // "geometry file"
  std::string path;
};

// Returns 0 when the output file at path is none of the inputs (by
// same_file), else 1 after "<what> <path> is the <input what> <input path>:
// ... refused".
int refuse_output_over_input(const char *what, const std::string &path,
                             const named_input *inputs, int count);

// The same by same_place: an output that would create a missing input is
// refused too.
int refuse_output_in_place_of_input(const char *what, const std::string &path,
                                    const named_input *inputs, int count);

}  // namespace egm
