// What the edition tool writes to: only regular files and directories it
// made or was given as such. A device, a FIFO, a socket or a symbolic link
// at an output path is refused in words and left as it was; a command never
// writes what it reads; only its own temporaries are removed; a replaced
// file or directory keeps its owner, group, mode and ACL.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "support.h"

namespace vol::edition {
namespace {

namespace fs = std::filesystem;

const std::string kCsv =
    "name,street,city,state,zip,date\n"
    "PIONEER VALLEY ADULT LEARNING CENTER,14 KELLOGG AVE,AMHERST,MA,01002,June 1 1993\n";
const std::string kVed =
    "date: June 1, 1993\n"
    "item\nwhere: NM 87327\nkeywords: CRAFTS\n| ZUNI SILVER GUILD\n| ZUNI NM 87327\n";

// What is at a path, as far as a write could change it: its kind, its
// device numbers, the target of a link, the bytes of a file, the names of
// a directory.
std::string Snapshot(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "nothing";
  std::string s = std::to_string(st.st_mode) + " " + std::to_string(st.st_rdev) + " ";
  if (S_ISLNK(st.st_mode)) return s + "-> " + fs::read_symlink(path).string();
  if (S_ISREG(st.st_mode)) return s + test::ReadFile(path);
  if (S_ISDIR(st.st_mode)) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    for (const auto& n : names) s += n + " ";
  }
  return s;
}

std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::copy(path.begin(), path.end(), addr.sun_path);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
}

struct PathCase {
  const char* what;
  // Makes what stands at the output path `at` in the directory `dir`.
  std::function<void(const std::string& dir, const std::string& at)> make;
  // The command line, with DIR for the directory and AT for the path.
  const char* command;
  int status;
  const char* says;  // on the standard error ("" for nothing), AT for the path
  bool root_only = false;
};

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) {
    s.replace(at, from.size(), to);
  }
  return s;
}

// Nothing: the path is left free.
void MakeNothing(const std::string&, const std::string&) {}

// A character device, as /dev/null.
void MakeDevice(const std::string&, const std::string& at) {
  ASSERT_EQ(::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << at;  // as /dev/null
}

// A FIFO.
void MakeFifo(const std::string&, const std::string& at) {
  ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
}

// A socket.
void MakeSocketAt(const std::string&, const std::string& at) { MakeSocket(at); }

// A symbolic link to a file of the user's.
void MakeLinkToFile(const std::string& dir, const std::string& at) {
  test::WriteFile(dir + "/target.ved", "the user's own file\n");
  fs::create_symlink("target.ved", at);
}

// A symbolic link to a directory of the user's.
void MakeLinkToDirectory(const std::string& dir, const std::string& at) {
  fs::create_directory(dir + "/target");
  test::WriteFile(dir + "/target/notes.txt", "the user's own file\n");
  fs::create_directory_symlink("target", at);
}

// A symbolic link that names nothing.
void MakeLinkToNothing(const std::string&, const std::string& at) {
  fs::create_symlink("gone", at);
}

// An edition whose VDB.KP is a symbolic link to a file of the user's.
void MakeEditionWithLinkedFile(const std::string& dir, const std::string& at) {
  ASSERT_EQ(test::Run(test::Tool() + " build " + dir + "/s.ved " + at), 0);
  fs::remove(at + "/VDB.KP");
  test::WriteFile(dir + "/shared.KP", "the user's own file\n");
  fs::create_symlink("../shared.KP", at + "/VDB.KP");
}

// The cases, each with what it makes at the output path.
std::vector<PathCase> PathCases() {
  return {
      {"import -o a device", MakeDevice, "import DIR/s.csv -o AT", 1,
       "AT is a character device, not a regular file; nothing was written to it; to send the "
       "source there, let import write it to the standard output (no -o, or -o -) and redirect "
       "that: > AT\n",
       true},
      {"import -o a FIFO", MakeFifo, "import DIR/s.csv -o AT", 1,
       "AT is a FIFO, not a regular file; nothing was written to it"},
      {"import -o a socket", MakeSocketAt, "import DIR/s.csv -o AT", 1,
       "AT is a socket, not a regular file; nothing was written to it\n"},
      {"import -o a link to a file", MakeLinkToFile, "import DIR/s.csv -o AT", 1,
       "AT is a symbolic link (to target.ved); it is not written through or replaced: name the "
       "file itself, or remove the link\n"},
      {"import -o a link to a directory", MakeLinkToDirectory, "import DIR/s.csv -o AT", 1,
       "AT is a symbolic link (to target); it is not written through or replaced"},
      {"import -o a link to nothing", MakeLinkToNothing, "import DIR/s.csv -o AT", 1,
       "AT is a symbolic link (to gone), which names nothing; it is not written through"},
      {"import -o a directory", [](auto&, auto& at) { fs::create_directory(at); },
       "import DIR/s.csv -o AT", 1, "AT is a directory, not a regular file; nothing was written"},
      {"import -o the spreadsheet", MakeNothing, "import DIR/s.csv -o DIR/s.csv", 1,
       "DIR/s.csv is the spreadsheet being read; write the source to another file\n"},
      {"import -o the words file", MakeNothing, "import DIR/s.csv -o DIR/s.words", 1,
       "DIR/s.words is the words file read with the spreadsheet; write the source to another "
       "file\n"},
      {"import -o -", MakeNothing, "import DIR/s.csv -o -", 0, ""},
      {"build into a link to a directory", MakeLinkToDirectory, "build DIR/s.ved AT", 1,
       "AT is a symbolic link (to target); it is not written through or replaced: name the "
       "directory itself, or remove the link; AT is unchanged\n"},
      {"build into a FIFO", MakeFifo, "build DIR/s.ved AT", 1,
       "cannot use the output directory AT: a FIFO, not a directory; AT is unchanged\n"},
      {"build into a device", MakeDevice, "build DIR/s.ved AT", 1,
       "cannot use the output directory AT: a character device, not a directory", true},
      {"build over an edition whose VDB.KP is a link", MakeEditionWithLinkedFile,
       "build DIR/s.ved AT", 1,
       "AT/VDB.KP is a symbolic link, where a file of that name is written; move it away; AT is "
       "unchanged\n"},
      {"build --tables-cpp the source", MakeNothing,
       "build DIR/s.ved DIR/out --tables-cpp DIR/s.ved", 1,
       "--tables-cpp: DIR/s.ved is the source being read; name another file\n"
       "volantis-edition: nothing was written; nothing was created\n"},
      {"build --tables-cpp the source through another path", MakeNothing,
       "build DIR/s.ved DIR/out --tables-cpp DIR/./s.ved", 1, "is the source being read"},
      {"build --tables-cpp a file of the edition", MakeNothing,
       "build DIR/s.ved DIR/out --tables-cpp DIR/out/VDB.TBL", 1,
       "--tables-cpp: DIR/out/VDB.TBL is a file of the edition itself; name another file\n"},
      {"build --tables-cpp a device", MakeDevice, "build DIR/s.ved DIR/out --tables-cpp AT", 1,
       "--tables-cpp: AT is a character device, not a regular file; nothing was written to it\n",
       true},
      {"build --tables-cpp a link", MakeLinkToFile, "build DIR/s.ved DIR/out --tables-cpp AT", 1,
       "--tables-cpp: AT is a symbolic link (to target.ved); it is not written through"},
      {"build from a source that is a file of the edition", MakeNothing,
       "build DIR/ed/VDB.TBL DIR/ed", 1,
       "volantis-edition: DIR/ed/VDB.TBL is read by this build, and the edition it writes into "
       "DIR/ed has a file of that name; move it, or write the edition to another directory\n"},
      {"book to a device", MakeDevice, "book DIR/ed AT", 1,
       "AT is a character device, not a regular file; nothing was written to it", true},
      {"book to a FIFO", MakeFifo, "book DIR/ed AT", 1,
       "AT is a FIFO, not a regular file; nothing was written to it"},
      {"book to a link to a file", MakeLinkToFile, "book DIR/ed AT", 1,
       "AT is a symbolic link (to target.ved); it is not written through"},
      {"book to a directory", [](auto&, auto& at) { fs::create_directory(at); }, "book DIR/ed AT",
       1, "AT is a directory, not a regular file; nothing was written to it"},
      {"book to a file of the edition", MakeNothing, "book DIR/ed DIR/ed/VDB.RP", 1,
       "DIR/ed/VDB.RP is a file of the edition"},
      {"book over the source", MakeNothing, "book DIR/ed DIR/s.ved", 1,
       "DIR/s.ved exists and is not a PDF; the book replaces only a PDF"},
      {"site into the edition", MakeNothing, "site DIR/ed DIR/./ed", 1,
       "volantis-edition: DIR/./ed is the edition being read; write the web edition to another "
       "directory\n"},
      {"site into a link to a directory", MakeLinkToDirectory, "site DIR/ed AT", 1,
       "AT is a symbolic link (to target); it is not written through or replaced: name the "
       "directory itself, or remove the link; AT is unchanged\n"},
  };
}

// One case: the command, with what was at its output path, refused as
// said, and nothing in the directory changed.
void CheckPathCase(const PathCase& c) {
  const std::string dir = test::ScratchDir("paths");
  test::WriteFile(dir + "/s.csv", kCsv);
  test::WriteFile(dir + "/s.words", "credit\n> THE GUILD\n");
  test::WriteFile(dir + "/s.ved", kVed);
  ASSERT_EQ(test::Run(test::Tool() + " build " + dir + "/s.ved " + dir + "/ed"), 0);
  const std::string at = dir + "/at";
  c.make(dir, at);
  if (::testing::Test::HasFatalFailure()) return;
  std::vector<std::string> before_names = NamesIn(dir);
  std::map<std::string, std::string> before;
  for (const auto& n : before_names) before[n] = Snapshot(dir + "/" + n);
  if (fs::is_directory(at)) {
    for (const auto& n : NamesIn(at)) before["at/" + n] = Snapshot(at + "/" + n);
  }
  std::string out, err;
  const std::string cmd = Replace(Replace(c.command, "DIR", dir), "AT", at);
  EXPECT_EQ(test::Run("timeout 20 " + test::Tool() + " " + cmd, &out, &err), c.status) << err;
  const std::string says = Replace(Replace(c.says, "DIR", dir), "AT", at);
  if (says.empty()) {
    EXPECT_EQ(err, "");
  } else {
    EXPECT_NE(err.find(says), std::string::npos) << err;
  }
  // Nothing there changed, and nothing was added beside it.
  EXPECT_EQ(NamesIn(dir), before_names);
  for (const auto& [n, snap] : before) EXPECT_EQ(Snapshot(dir + "/" + n), snap) << n;
  if (c.status == 0) {
    EXPECT_NE(out.find("| PIONEER VALLEY ADULT LEARNING CENTER\n"), std::string::npos) << out;
  }
}

TEST(OutputPaths, WhatIsNotARegularFileOrIsReadIsRefusedAndLeftAsItWas) {
  for (const auto& c : PathCases()) {
    SCOPED_TRACE(c.what);
    if (c.root_only && ::geteuid() != 0) continue;  // mknod needs root
    CheckPathCase(c);
    if (HasFatalFailure()) return;
  }
}

// A file beside the output whose name only looks like a temporary (the
// old pattern ".NAME." and six letters or digits, or the tool's own with
// a checksum that is not of its contents, or another user's) is the user's.
TEST(OutputPaths, OnlyItsOwnTemporariesAreRemoved) {
  const std::string dir = test::ScratchDir("temporaries");
  test::WriteFile(dir + "/one.csv", kCsv);
  fs::create_directory(dir + "/d");
  test::WriteFile(dir + "/d/.items.ved.backup", "keep\n");
  test::WriteFile(dir + "/d/.items.ved.Ab12Cd", "keep\n");
  test::WriteFile(dir + "/d/.items.ved.volantis-edition-00000000-Ab12Cd", "keep\n");
  // "keep\n" has the CRC-32 a5ce2f53: as the tool names its own, but not
  // made by this user.
  const std::string foreign = dir + "/d/.items.ved.volantis-edition-a5ce2f53-Ab12Cd";
  test::WriteFile(foreign, "keep\n");
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  }
  // Its own, left by a run that was killed: removed.
  const std::string own = dir + "/d/.items.ved.volantis-edition-a5ce2f53-Zz9Yy8";
  test::WriteFile(own, "keep\n");
  ASSERT_EQ(test::Run(test::Tool() + " import " + dir + "/one.csv -o " + dir + "/d/items.ved"), 0);
  EXPECT_EQ(test::ReadFile(dir + "/d/.items.ved.backup"), "keep\n");
  EXPECT_EQ(test::ReadFile(dir + "/d/.items.ved.Ab12Cd"), "keep\n");
  EXPECT_EQ(test::ReadFile(dir + "/d/.items.ved.volantis-edition-00000000-Ab12Cd"), "keep\n");
  EXPECT_EQ(fs::exists(foreign), root);
  EXPECT_FALSE(fs::exists(own));
  EXPECT_NE(test::ReadFile(dir + "/d/items.ved").find("| AMHERST MA 01002\n"), std::string::npos);
}

// An access ACL that gives user 4242 read and execute, as the kernel keeps
// it (version 2, then tag, permissions and id of each entry).
std::string AclBytes() {
  std::string b;
  auto u16 = [&](uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
  auto u32 = [&](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
  u32(2);
  const uint32_t none = 0xFFFFFFFF;
  const struct {
    uint16_t tag, perm;
    uint32_t id;
  } entries[] = {{1, 7, none}, {2, 5, 4242}, {4, 5, none}, {0x10, 5, none}, {0x20, 0, none}};
  for (const auto& e : entries) {
    u16(e.tag);
    u16(e.perm);
    u32(e.id);
  }
  return b;
}

std::string Acl(const std::string& path) {
  std::string v(4096, '\0');
  const ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", v.data(), v.size());
  return n < 0 ? "" : v.substr(0, static_cast<size_t>(n));
}

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  std::string acl;
  bool operator==(const Owner&) const = default;
};

Owner OwnerOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_uid, st.st_gid, st.st_mode & 07777, Acl(path)};
}

// Run as root, build and site give the directory they replace, and import
// the file it replaces, the owner, group, mode and ACL it had.
TEST(OutputPaths, AReplacedDirectoryOrFileKeepsItsOwnerGroupModeAndAcl) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to nobody";
  const std::string dir = test::ScratchDir("owners");
  test::WriteFile(dir + "/s.ved", kVed);
  test::WriteFile(dir + "/s.csv", kCsv);
  ASSERT_EQ(test::Run(test::Tool() + " build " + dir + "/s.ved " + dir + "/ed"), 0);
  const std::string probe = dir + "/probe";
  test::WriteFile(probe, "");
  const bool acls = ::setxattr(probe.c_str(), "system.posix_acl_access", AclBytes().data(),
                               AclBytes().size(), 0) == 0;
  for (const char* what : {"build", "site", "import"}) {
    SCOPED_TRACE(what);
    const std::string out = dir + "/" + what;
    const std::string w = what;
    if (w == "import") {
      test::WriteFile(out, "an older source\n");
    } else {
      fs::create_directory(out);
      test::WriteFile(out + "/notes.txt", "the owner's own\n");
    }
    ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);  // nobody:nogroup
    ASSERT_EQ(::chmod(out.c_str(), w == "import" ? 0640 : 02750), 0);
    if (acls) {
      ASSERT_EQ(::setxattr(out.c_str(), "system.posix_acl_access", AclBytes().data(),
                           AclBytes().size(), 0),
                0);
    }
    const Owner before = OwnerOf(out);
    // With the ACL, the group's bits are its mask.
    ASSERT_EQ(before.mode, w == "import" ? (acls ? 0750u : 0640u) : 02750u);
    const std::string cmd = w == "build"  ? "build " + dir + "/s.ved " + out
                            : w == "site" ? "site " + dir + "/ed " + out
                                          : "import " + dir + "/s.csv -o " + out;
    std::string err;
    ASSERT_EQ(test::Run(test::Tool() + " " + cmd, nullptr, &err), 0) << err;
    EXPECT_EQ(OwnerOf(out), before);
    EXPECT_EQ(acls, !OwnerOf(out).acl.empty());
    if (w != "import") {
      EXPECT_EQ(test::ReadFile(out + "/notes.txt"), "the owner's own\n");
      // The owner can write there again: a second run keeps it too.
      ASSERT_EQ(test::Run(test::Tool() + " " + cmd), 0);
      EXPECT_EQ(OwnerOf(out), before);
    }
  }
  // An edition file that is replaced keeps its own owner and mode.
  const std::string kp = dir + "/build/VDB.KP";
  ASSERT_EQ(::chown(kp.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(kp.c_str(), 0604), 0);
  ASSERT_EQ(test::Run(test::Tool() + " build " + dir + "/s.ved " + dir + "/build"), 0);
  EXPECT_EQ(OwnerOf(kp), (Owner{65534, 65534, 0604, ""}));
}

// One who may not give the new directory its owner is refused, and
// nothing changes.
TEST(OutputPaths, AnOwnerThatCannotBeKeptIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the tool as nobody";
  test::TempDir parent;
  const std::string dir = parent.path() + "/shared";
  fs::create_directory(dir);
  ASSERT_EQ(::chmod(parent.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);  // anyone may write in it
  test::WriteFile(dir + "/s.ved", kVed);
  const std::string out = dir + "/out";
  fs::create_directory(out);
  ASSERT_EQ(::chmod(out.c_str(), 0777), 0);  // root's, and anyone may write in it
  test::WriteFile(out + "/notes.txt", "root's own\n");
  const std::string before = Snapshot(out);
  const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  std::string err;
  EXPECT_EQ(test::Run(as_nobody + test::Tool() + " build " + dir + "/s.ved " + out, nullptr, &err),
            1);
  EXPECT_NE(err.find("volantis-edition: cannot put a new directory in place of " + out +
                     ": cannot give it the owner and group of the one it replaces (root:root "
                     "(0:0)): Operation not permitted; " +
                     out + " is unchanged\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(Snapshot(out), before);
  EXPECT_EQ(OwnerOf(out).uid, 0u);
  std::vector<std::string> names = NamesIn(dir);
  EXPECT_EQ(names, (std::vector<std::string>{"out", "s.ved"}));  // nothing left beside it
}

}  // namespace
}  // namespace vol::edition
