/*
 * Looks at a process's descriptors through /proc and takes snapshots of files, so that a test can
 * compare the state before and after a session.
 */
#include "support/proc.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "support/files.h"

namespace vol::test {
namespace fs = std::filesystem;

std::multimap<std::string, int> OpenFilesIn(pid_t pid, const std::string& dir) {
  std::multimap<std::string, int> out;
  // The links under /proc hold resolved paths, so dir must be resolved too before the comparison.
  const fs::path canon = fs::canonical(dir);
  const std::string proc = pid == 0 ? "/proc/self" : "/proc/" + std::to_string(pid);
  for (const auto& e : fs::directory_iterator(proc + "/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(e.path(), ec);
    // A descriptor may close between listing and reading, which sets ec. Sockets, pipes and files
    // in subfolders fail the parent test.
    if (ec || target.parent_path() != canon) continue;
    std::ifstream info(proc + "/fdinfo/" + e.path().filename().string());
    std::string word;
    int flags = -1;
    while (info >> word) {
      if (word == "flags:") {
        // The kernel prints the flags in octal, so 0100000 must be read as 32768.
        info >> std::oct >> flags;
        break;
      }
    }
    out.emplace(target.filename().string(), flags);
  }
  return out;
}

FileStamp StampFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  // Reading the bytes can move a file's access time, which is why only the other two times are
  // kept.
  return {true, ReadFile(path), st.st_mtim, st.st_ctim};
}

std::map<std::string, FileStamp> StampFiles(const std::string& dir) {
  std::map<std::string, FileStamp> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    out[e.path().filename().string()] = StampFile(e.path().string());
  }
  return out;
}

}  // namespace vol::test
