// The pass cache's temporary folder, from its making to its removal.
//
// The folder is made inside the output folder when the first file of the
// cache is, and named after the process that made it
// (".star290-cache-<process id>-<random>"). It is taken away, with all it
// holds, when the cache ends; a run that was killed could not do so, and the
// next run in the same output folder takes away the folders whose process is
// gone, and those of this process that an earlier run could not take away
// (a process runs one conversion at a time).
#pragma once

#include <string>

namespace star290 {

class cache_folder {
 public:
  // Takes away the folders in `parent` that runs no longer running left.
  explicit cache_folder(std::string parent);
  ~cache_folder();  // takes the folder away, with everything in it
  cache_folder(const cache_folder&) = delete;
  cache_folder& operator=(const cache_folder&) = delete;

  // The path of the file `name` in the folder, made first when it is not
  // there yet; a failure to make it throws io_error naming the folder.
  std::string file_path(const std::string& name);

 private:
  std::string parent_;
  std::string path_;  // empty until made
};

}  // namespace star290
