// volantis-edition build switches OUTDIR from the previous edition to the
// new one in one step: killed or failing at any step of the way, it leaves
// the previous files or the new ones, never a mix, says only what is true,
// and the next build clears what the broken one left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "support.h"

namespace vol::edition {
namespace {

namespace fs = std::filesystem;

const char* kEdition =
    "date: June 1, 1993\n"
    "item\nwhere: NM 87327\nkeywords: CRAFTS\n| ZUNI SILVER GUILD\n| ZUNI NM 87327\n"
    "item\nwhere: none\nkeywords: CRAFTS BOOK\n| BEADWORK FOR BEGINNERS\n"
    "item\nwhere: none\nkeywords: CRAFTS\n| QUILTS\n";

using Tree = std::map<std::string, std::string>;  // relative path -> bytes ("<dir>" for one)

Tree Read(const std::string& dir) {
  Tree t;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    t[rel] = e.is_directory() ? "<dir>" : test::ReadFile(e.path().string());
  }
  return t;
}

// Entries beside OUTDIR other than OUTDIR and the sources.
std::vector<std::string> Leftovers(const std::string& parent) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(parent)) {
    const std::string n = e.path().filename().string();
    if (n != "out" && !n.ends_with(".ved")) v.push_back(n);
  }
  return v;
}

struct Scene {
  std::string parent, out, older, newer;
  Tree old_tree, new_tree;
};

// An OUTDIR holding an edition and files of the user's, and what it holds
// after a complete build of the second source.
Scene Prepare(const std::string& name, bool fresh) {
  Scene s;
  s.parent = test::ScratchDir(name);
  s.out = s.parent + "/out";
  s.older = s.parent + "/older.ved";
  s.newer = s.parent + "/newer.ved";
  test::WriteFile(s.older, kEdition);
  std::string second = kEdition;
  second.replace(second.find("June 1"), 6, "July 4");
  second += "item\nwhere: none\n| ZEBRA CRAFTS\n";
  test::WriteFile(s.newer, second);
  if (!fresh) {
    EXPECT_EQ(test::Run(test::Tool() + " build " + s.older + " " + s.out), 0);
    test::WriteFile(s.out + "/notes.txt", "the user's notes");
    fs::create_directories(s.out + "/docs");
    test::WriteFile(s.out + "/docs/a.txt", "the user's document");
    s.old_tree = Read(s.out);
  }
  EXPECT_EQ(test::Run(test::Tool() + " build " + s.newer + " " + s.parent + "/ref"), 0);
  s.new_tree = Read(s.parent + "/ref");
  if (!fresh) {
    s.new_tree["notes.txt"] = "the user's notes";
    s.new_tree["docs"] = "<dir>";
    s.new_tree["docs/a.txt"] = "the user's document";
  }
  fs::remove_all(s.parent + "/ref");
  return s;
}

bool IsEditionFile(const std::string& rel) {
  return rel.starts_with("VDB.") || rel == "builtin_tables.cpp";
}

Tree EditionFilesOf(const Tree& t) {
  Tree e;
  for (const auto& [rel, bytes] : t) {
    if (IsEditionFile(rel)) e[rel] = bytes;
  }
  return e;
}

// The edition files after a run: the previous ones ("old"), the new ones
// ("new"), no OUTDIR ("none") or a mix ("mixed"). The user's file is always
// in OUTDIR; the user's directory is there or, for a moment after the
// switch, in the directory beside it that the next build moves it back from.
std::string State(const Scene& s) {
  if (!fs::exists(s.out)) return "none";
  const Tree t = Read(s.out);
  if (!s.old_tree.empty()) {
    EXPECT_EQ(t.count("notes.txt"), 1u);
    bool docs = t.count("docs/a.txt") == 1;
    for (const auto& e : fs::directory_iterator(s.parent)) {
      docs = docs || fs::exists(e.path() / "docs/a.txt");
    }
    EXPECT_TRUE(docs) << "the user's directory is lost";
  }
  const Tree e = EditionFilesOf(t);
  if (e == EditionFilesOf(s.new_tree)) return "new";
  if (!s.old_tree.empty() && e == EditionFilesOf(s.old_tree)) return "old";
  return "mixed";
}

std::string Faulty(const std::string& how, int at, const std::string& mark = "/dev/null") {
  return "LD_PRELOAD=" + std::string(VOLANTIS_FAULT_SHIM) + " FAULT_HOW=" + how +
         " FAULT_AT=" + std::to_string(at) + " FAULT_MARK=" + mark + " ";
}

TEST(Switch, AKillAtAnyStepLeavesThePreviousEditionOrTheNewOne) {
  for (bool fresh : {false, true}) {
    SCOPED_TRACE(fresh ? "into a new OUTDIR" : "over an edition");
    Scene s = Prepare(fresh ? "kill-new" : "kill", fresh);
    int at = 1, hidden_kills = 0;
    for (;; ++at) {
      ASSERT_LT(at, 200) << "the build never ends";
      SCOPED_TRACE("killed at step " + std::to_string(at));
      std::string err;
      const int rc = test::Run(
          Faulty("kill", at) + test::Tool() + " build " + s.newer + " " + s.out, nullptr, &err);
      const std::string state = State(s);
      if (rc == 0) {  // past its last step: nothing was killed
        EXPECT_EQ(Read(s.out), s.new_tree);
        EXPECT_EQ(Leftovers(s.parent), std::vector<std::string>{});
        break;
      }
      EXPECT_EQ(rc, 128 + SIGKILL) << err;  // the shell saw it die by the signal
      EXPECT_TRUE(state == (fresh ? "none" : "old") || state == "new") << state;
      // The user's directory out of sight: info and check say where it is.
      std::string said;
      const bool hidden = !fresh && !fs::exists(s.out + "/docs");
      hidden_kills += hidden;
      test::Run(test::Tool() + " info " + s.out, nullptr, &said);
      EXPECT_EQ(said.find("was killed before it moved docs back into it from " + s.parent +
                          "/.out.edition-build-") != std::string::npos,
                hidden)
          << said;
      test::Run(test::Tool() + " check " + s.out, nullptr, &said);
      EXPECT_EQ(said.find("was killed before it moved docs back") != std::string::npos, hidden)
          << said;
      // The next build clears what this one left and gets its own result.
      ASSERT_EQ(test::Run(test::Tool() + " build " + s.newer + " " + s.out), 0);
      EXPECT_EQ(Read(s.out), s.new_tree);
      EXPECT_EQ(Leftovers(s.parent), std::vector<std::string>{});
      if (fresh) {
        fs::remove_all(s.out);
      } else {
        ASSERT_EQ(test::Run(test::Tool() + " build " + s.older + " " + s.out), 0);
        ASSERT_EQ(Read(s.out), s.old_tree);
      }
    }
    EXPECT_GT(at, 8);  // every file's steps were reached
    // Only the kill of the one step that moves it back leaves it out.
    EXPECT_EQ(hidden_kills, fresh ? 0 : 1) << "of " << at - 1 << " kills";
  }
}

TEST(Switch, AFailingStepLeavesThePreviousEditionAndSaysSo) {
  for (bool fresh : {false, true}) {
    SCOPED_TRACE(fresh ? "into a new OUTDIR" : "over an edition");
    Scene s = Prepare(fresh ? "fail-new" : "fail", fresh);
    const std::string mark = s.parent + "/failed.ved";  // not a leftover
    for (int at = 1;; ++at) {
      ASSERT_LT(at, 200) << "the build never ends";
      SCOPED_TRACE("failing at step " + std::to_string(at));
      fs::remove(mark);
      std::string err;
      const int rc =
          test::Run(Faulty("EIO", at, mark) + test::Tool() + " build " + s.newer + " " + s.out,
                    nullptr, &err);
      if (!fs::exists(mark)) {  // past its last step
        EXPECT_EQ(rc, 0) << err;
        EXPECT_EQ(Read(s.out), s.new_tree);
        break;
      }
      const std::string state = State(s);
      if (rc == 0) {
        // A failure that does not stop the build: the new files are in
        // place, and what could not be cleared is named.
        EXPECT_EQ(state, "new");
        if (!err.empty()) {
          EXPECT_NE(err.find("is written; the previous directory is kept as"), std::string::npos)
              << err;
        }
      } else {
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(state, fresh ? "none" : "old");
        EXPECT_NE(err.find("Input/output error"), std::string::npos) << err;
        EXPECT_NE(err.find(fresh ? "; nothing was created\n" : "; " + s.out + " is unchanged\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(Leftovers(s.parent), std::vector<std::string>{});
      }
      ASSERT_EQ(test::Run(test::Tool() + " build " + (fresh ? s.newer : s.older) + " " + s.out), 0);
      EXPECT_EQ(Leftovers(s.parent), std::vector<std::string>{});
      if (fresh) fs::remove_all(s.out);
    }
  }
}

TEST(Switch, ADirectoryWhereAFileGoesIsRefusedBeforeAnythingChanges) {
  Scene s = Prepare("dir-in-place", false);
  fs::remove(s.out + "/VDB.KP");
  fs::create_directories(s.out + "/VDB.KP/inside");
  const Tree before = Read(s.out);
  std::string err;
  EXPECT_EQ(test::Run(test::Tool() + " build " + s.newer + " " + s.out, nullptr, &err), 1);
  EXPECT_EQ(err, "volantis-edition: " + s.out +
                     "/VDB.KP is a directory, where a file of that name is written; "
                     "move it away; " +
                     s.out + " is unchanged\n");
  EXPECT_EQ(Read(s.out), before);
  EXPECT_EQ(Leftovers(s.parent), std::vector<std::string>{});
}

// Built from inside OUTDIR, the tool says that the shell there still sees
// the previous directory.
TEST(Switch, ABuildFromInsideOutdirSaysHowToSeeTheNewFiles) {
  Scene s = Prepare("inside", false);
  std::string err;
  ASSERT_EQ(
      test::Run("cd " + s.out + " && " + test::Tool() + " build " + s.newer + " .", nullptr, &err),
      0);
  EXPECT_EQ(err,
            "volantis-edition: . is written; it is a new directory, so a shell working in "
            "it sees the new files only after changing into it again (cd \"$PWD\")\n");
  EXPECT_EQ(Read(s.out), s.new_tree);
  EXPECT_EQ(Leftovers(s.parent), std::vector<std::string>{});
}

// What lies beside OUTDIR under a name that only begins like a leftover
// (another OUTDIR's, or the user's), or named as one but another user's,
// is left alone.
TEST(Switch, OnlyItsOwnLeftoversAreCleared) {
  Scene s = Prepare("own-leftovers", false);
  const std::string other = s.parent + "/.out.edition-build-ABCDEF.edition-build-123456";
  const std::string mine = s.parent + "/.out.edition-build-notes";
  const std::string theirs = s.parent + "/.out.edition-build-Xy12Zw";
  const bool root = ::geteuid() == 0;
  for (const auto& d : {other, mine, theirs}) {
    if (d == theirs && !root) continue;
    fs::create_directories(d);
    test::WriteFile(d + "/VDB.CDB", "someone else's");
    if (d == theirs) {
      ASSERT_EQ(::chown(d.c_str(), 65534, 65534), 0);
    }
  }
  ASSERT_EQ(test::Run(test::Tool() + " build " + s.newer + " " + s.out), 0);
  EXPECT_EQ(Read(s.out), s.new_tree);
  EXPECT_EQ(test::ReadFile(other + "/VDB.CDB"), "someone else's");
  EXPECT_EQ(test::ReadFile(mine + "/VDB.CDB"), "someone else's");
  if (root) {
    EXPECT_EQ(test::ReadFile(theirs + "/VDB.CDB"), "someone else's");
  }
}

// A killed build's directory that still holds a directory of the user's,
// which cannot go back because OUTDIR has one of that name again, is kept
// with all it holds, and the build says where it is.
TEST(Switch, ALeftoverThatCannotBeClearedIsKeptAndNamed) {
  Scene s = Prepare("kept-leftover", false);
  const std::string left = s.parent + "/.out.edition-build-Ab3xYz";
  fs::create_directories(left + "/docs");
  test::WriteFile(left + "/docs/b.txt", "the user's older document");
  test::WriteFile(left + "/VDB.CDB", "the previous edition's");
  std::string err;
  ASSERT_EQ(test::Run(test::Tool() + " build " + s.newer + " " + s.out, nullptr, &err), 0);
  EXPECT_EQ(Read(s.out), s.new_tree);
  EXPECT_EQ(test::ReadFile(left + "/docs/b.txt"), "the user's older document");
  EXPECT_FALSE(fs::exists(left + "/VDB.CDB"));
  EXPECT_EQ(err, "volantis-edition: " + s.out +
                     " is written; a directory that an earlier build "
                     "left is kept as " +
                     left + ", with what could not go back into " + s.out +
                     "; look through it and remove it\n");
}

// Temporary files that an older version of the tool left in OUTDIR go.
TEST(Switch, TemporaryFilesOfAnOlderBuildAreRemoved) {
  Scene s = Prepare("old-temporaries", false);
  test::WriteFile(s.out + "/.VDB.CDB.tmp.4242", "half");
  test::WriteFile(s.out + "/.builtin_tables.cpp.tmp.17", "half");
  ASSERT_EQ(test::Run(test::Tool() + " build " + s.newer + " " + s.out), 0);
  EXPECT_EQ(Read(s.out), s.new_tree);
}

}  // namespace
}  // namespace vol::edition
