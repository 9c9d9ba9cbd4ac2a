/*
 * Gives tests directories that remove themselves, a scoped change of working directory, and
 * whole-file access. The scratch directories are numbered folders below a TempDir held in a
 * function's static variable, made at the first call and removed at normal program exit.
 */
#include "support/files.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace vol::test {
namespace fs = std::filesystem;

TempDir::TempDir(const std::string& parent) {
  const fs::path base = parent.empty() ? fs::temp_directory_path() : fs::path(parent);
  std::string templ = (base / "volantis-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so templ holds the real name afterwards.
  if (!::mkdtemp(templ.data())) throw std::runtime_error("cannot make a directory like " + templ);
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, std::string_view bytes) const {
  const std::string p = File(name);
  fs::create_directories(fs::path(p).parent_path());
  WriteFile(p, bytes);
  return p;
}

namespace {

std::string MemoryTempParent() {
  return ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : fs::temp_directory_path().string();
}

std::string FreshBelow(const TempDir& root, const std::string& name) {
  static int serial = 0;
  // One counter serves both roots; asking for "a" twice gives 1-a and then 2-a.
  const std::string dir = root.File(std::to_string(++serial) + "-" + name);
  fs::create_directories(dir);
  return dir;
}

}  // namespace

std::string ScratchDir(const std::string& name) {
  static const TempDir root;
  return FreshBelow(root, name);
}

std::string MemoryScratchDir(const std::string& name) {
  static const TempDir root(MemoryTempParent());
  return FreshBelow(root, name);
}

// The old directory is saved before the change. If entering dir throws, the destructor does not
// run and there is nothing to undo.
InDirectory::InDirectory(const std::string& dir) : saved_(fs::current_path().string()) {
  fs::current_path(dir);
}

InDirectory::~InDirectory() {
  std::error_code ec;
  fs::current_path(saved_, ec);
  // Going on would resolve later relative paths in the wrong directory.
  if (ec) std::abort();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a failure to write them shows in the check that
  // follows.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace vol::test
