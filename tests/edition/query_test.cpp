// volantis-edition query: every selector against what the sample's source
// says of its items, their combination, each format, the exit statuses and
// hostile arguments; a query without selectors is the export itself.
#include "edition/query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "base/text_order.h"
#include "support.h"

namespace vol::edition {
namespace {

using test::Sample;

// One word for the shell.
std::string Sh(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string Query(const std::string& dir, const std::vector<std::string>& args) {
  std::string cmd = test::Tool() + " query " + Sh(dir);
  for (const auto& a : args) cmd += " " + Sh(a);
  return cmd;
}

struct Answer {
  int status = -1;
  std::vector<int> items;  // in the order written
  nlohmann::json json;
  std::string err;
};

// The query's answer as JSON: its items in the order written.
Answer Ask(const std::string& dir, std::vector<std::string> args) {
  args.push_back("--format=json");
  Answer a;
  std::string out;
  a.status = test::Run(Query(dir, args), &out, &a.err);
  if (a.status == 0) {
    a.json = nlohmann::json::parse(out);
    for (const auto& it : a.json["items"]) a.items.push_back(it["item"].get<int>());
  } else if (a.status == 1) {
    EXPECT_TRUE(nlohmann::json::parse(out)["items"].empty()) << out;
  } else {
    EXPECT_EQ(out, "");
  }
  return a;
}

// Items 1..n of the sample for which `pred` holds, in storage order.
std::vector<int> Where(const std::function<bool(const Item&)>& pred) {
  std::vector<int> out;
  const auto& items = Sample::Get().ed.items;
  for (size_t i = 0; i < items.size(); ++i) {
    if (pred(items[i])) out.push_back(static_cast<int>(i + 1));
  }
  return out;
}

bool HasKeywordBeginning(const Item& it, const std::string& text) {
  return std::any_of(it.keywords.begin(), it.keywords.end(),
                     [&](const std::string& k) { return BeginsWith(k, text); });
}

class QuerySample : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_SAMPLE_EDITION();
    ASSERT_TRUE(Sample::Get().diag.empty());
  }
  std::string dir = test::EditionDir();
};

TEST_F(QuerySample, WithoutSelectorsItIsTheExportInEveryFormat) {
  for (const std::string& dir : {test::EditionDir(), std::string(VOLANTIS_SCALE_DIR)}) {
    for (const char* format : {"text", "json", "csv", "ved", "vcard", "count"}) {
      SCOPED_TRACE(dir + " " + format);
      std::string exported, queried;
      ASSERT_EQ(test::Run(test::Tool() + " export " + Sh(dir) + " --format " + format, &exported),
                0);
      ASSERT_EQ(test::Run(Query(dir, {"--format", format}), &queried), 0);
      EXPECT_TRUE(exported == queried) << "the query of every item differs from the export";
    }
  }
}

TEST_F(QuerySample, EverySelectorChoosesWhatTheSourceSays) {
  const Edition& ed = Sample::Get().ed;
  struct Case {
    std::vector<std::string> args;
    std::function<bool(const Item&)> pred;
  };
  const std::vector<Case> cases = {
      // Folded as the finds fold what is typed: capitals, blanks trimmed.
      {{"--name", "  pio "}, [](const Item& it) { return it.name.starts_with("PIO"); }},
      {{"--name", "N"}, [](const Item& it) { return it.name.starts_with("N"); }},
      {{"--name", "NATIONAL"}, [](const Item& it) { return it.name.starts_with("NATIONAL"); }},
      {{"--keyword", "abuse"}, [](const Item& it) { return HasKeywordBeginning(it, "ABUSE"); }},
      {{"--keyword", "ABUSE/"}, [](const Item& it) { return HasKeywordBeginning(it, "ABUSE/"); }},
      {{"--keyword", "9"}, [](const Item& it) { return HasKeywordBeginning(it, "9"); }},
      {{"--keyword", "ZUNI-PUEBLO"},
       [](const Item& it) { return HasKeywordBeginning(it, "ZUNI-PUEBLO"); }},
      {{"--state", "ny"},
       [](const Item& it) { return it.where.kind == Location::kUs && it.where.state == "NY"; }},
      {{"--state", "AK"},
       [](const Item& it) { return it.where.kind == Location::kUs && it.where.state == "AK"; }},
      {{"--scf", "100"},
       [](const Item& it) { return it.where.kind == Location::kUs && it.where.Scf() == "100"; }},
      {{"--zip", "9"},
       [](const Item& it) { return it.where.kind == Location::kUs && it.where.zip[0] == '9'; }},
      {{"--zip", "100"},
       [](const Item& it) { return it.where.kind == Location::kUs && it.where.Scf() == "100"; }},
      {{"--zip", "1002"},
       [](const Item& it) {
         return it.where.kind == Location::kUs && it.where.zip.starts_with("1002");
       }},
      {{"--zip", "02114"},
       [](const Item& it) {
         return it.where.kind == Location::kUs && it.where.zip.starts_with("02114");
       }},
      {{"--no-address"}, [](const Item& it) { return it.where.kind == Location::kNone; }},
      {{"--item", "17"}, [&](const Item& it) { return &it == &ed.items[16]; }},
      {{"--name-number", "17"},
       [&](const Item& it) { return &it == &ed.items[ed.name_order[16] - 1]; }},
      // Selectors combine with AND.
      {{"--keyword", "FOOD", "--state", "ME"},
       [](const Item& it) { return HasKeywordBeginning(it, "FOOD") && it.where.state == "ME"; }},
      {{"--name", "N", "--keyword", "9209", "--no-address"},
       [](const Item& it) {
         return it.name.starts_with("N") && HasKeywordBeginning(it, "9209") &&
                it.where.kind == Location::kNone;
       }},
      {{"--state", "MA", "--item", "3"}, [&](const Item& it) { return &it == &ed.items[2]; }},
      {{"--state", "MA", "--item", "300"}, [](const Item&) { return false; }},
      {{"--name", "A", "--name", "AL"}, [](const Item& it) { return it.name.starts_with("AL"); }},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const std::vector<int> want = Where(c.pred);
    const Answer a = Ask(dir, c.args);
    EXPECT_EQ(a.status, want.empty() ? 1 : 0) << a.err;
    EXPECT_EQ(a.items, want);
  }
  // The country's row is the last location row: like the GEO box it counts
  // on to the last item, the items without an address included.
  const Answer thai = Ask(dir, {"--country", "thailand"});
  EXPECT_EQ(thai.items, Where([](const Item& it) { return it.where.kind != Location::kUs; }));
}

TEST_F(QuerySample, NameOrderIsTheNameOrderFile) {
  const Edition& ed = Sample::Get().ed;
  const Answer a = Ask(dir, {"--keyword", "9", "--order", "name"});
  ASSERT_EQ(a.status, 0);
  std::vector<int> want;
  for (int m : ed.name_order) {
    if (HasKeywordBeginning(ed.items[m - 1], "9")) want.push_back(m);
  }
  EXPECT_EQ(a.items, want);
  int last = 0;
  for (const auto& it : a.json["items"]) {
    EXPECT_GT(it["name_number"].get<int>(), last);
    last = it["name_number"].get<int>();
  }
}

TEST_F(QuerySample, TextMatchesWordsAtTheStartOfWordsOfTheLines) {
  struct Case {
    std::string text;
    std::function<bool(const std::string&)> line;  // some line of the item holds it
  };
  auto holds = [](std::string needle) {
    return [needle](const std::string& l) {
      for (size_t p = l.find(needle); p != std::string::npos; p = l.find(needle, p + 1)) {
        if (p == 0 || !std::isalnum(static_cast<unsigned char>(l[p - 1]))) return true;
      }
      return false;
    };
  };
  const std::vector<Case> cases = {
      {"555-0137", holds("555-0137")},  // after the "-" of 413-555-0137
      {"halibut", holds("HALIBUT")},    // small letters fold to capitals
      {"ALIBUT", holds("ALIBUT")},      // not inside a word: no item
      {"01002", holds("01002")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<int> want = Where([&](const Item& it) {
      for (const auto& l : ItemLines(it.text)) {
        if (c.line(l)) return true;
      }
      return false;
    });
    const Answer a = Ask(dir, {"--text", c.text});
    EXPECT_EQ(a.items, want);
    EXPECT_EQ(a.status, want.empty() ? 1 : 0);
  }
  // Every word must be there, on any line.
  const Answer both = Ask(dir, {"--text", "halibut  homer"});
  const Answer one = Ask(dir, {"--text", "halibut"});
  ASSERT_EQ(both.status, 0);
  EXPECT_LT(both.items.size(), one.items.size());
  for (int m : both.items) {
    const std::string& t = Sample::Get().ed.items[m - 1].text;
    EXPECT_NE(t.find("HOMER"), std::string::npos) << m;
  }
}

TEST(QueryFolding, AccentsFoldToThePlainCapital) {
  // Letters with and without accents, in small letters and capitals.
  EXPECT_EQ(FoldForText('e'), 'E');
  EXPECT_EQ(FoldForText(0x82), 'E');   // é
  EXPECT_EQ(FoldForText(0x90), 'E');   // É
  EXPECT_EQ(FoldForText(0xA4), 'N');   // ñ
  EXPECT_EQ(FoldForText(0x87), 'C');   // ç
  EXPECT_EQ(FoldForText(0x91), 0x92);  // æ to Æ: no plain letter
  EXPECT_EQ(FoldForText(0xE1), 0xE1);  // ß stays
  EXPECT_EQ(FoldForText('-'), '-');
  EXPECT_TRUE(LinesHoldWord({"CAFE ROYAL"}, "CAFE"));
  EXPECT_TRUE(LinesHoldWord({"(CAFE)"}, "CAFE"));
  EXPECT_FALSE(LinesHoldWord({"DECAFE"}, "CAFE"));
  EXPECT_FALSE(LinesHoldWord({"CAF", "E"}, "CAFE"));   // not across lines
  EXPECT_TRUE(LinesHoldWord({"DECAF CAFE"}, "CAFE"));  // the second place counts
}

// A small edition of its own: a line in small letters, names that begin
// with others. (An item text holds no accented letter, and names are in
// capitals: the accents and the small letters come from what is typed.)
class QuerySmall : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stored in this order (ZIP order, then no address).
    const std::string source =
        "date: January 1, 2000\n"
        "item\nwhere: NH 03101\nkeywords: BOOKS\n| CAFETERIA BOOKS\n| MANCHESTER NH 03101\n"
        "item\nwhere: ME 04101\nkeywords: FOOD-BANK FOOD\n| CAFE DU PORT\n"
        "| open late, by the harbour\n| 1 FORE ST\n| PORTLAND ME 04101\n| 207-555-0101\n"
        "item\nwhere: ME 04102\nkeywords: FOOD\n| CAFE\n| 2 FORE ST\n| PORTLAND ME 04102\n"
        "item\nwhere: none\nkeywords: BOOKS FOOD-BANK\n| ZED PRESS\n| NO ADDRESS\n";
    test::WriteFile(src.path() + "/small.ved", source);
    std::string err;
    ASSERT_EQ(test::Run(test::Tool() + " build " + Sh(src.path() + "/small.ved") + " " +
                            Sh(work.path() + "/ed"),
                        nullptr, &err),
              0)
        << err;
    dir = work.path() + "/ed";
  }
  test::TempDir src, work;
  std::string dir;
};

TEST_F(QuerySmall, TextFoldsAccentsAndSmallLettersNameAsTheFind) {
  // --text: "café" is CAFE, and so is the start of "CAFETERIA"; small
  // letters in the item fold too.
  EXPECT_EQ(Ask(dir, {"--text", "caf\xc3\xa9"}).items, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Ask(dir, {"--text", "cafe du"}).items, (std::vector<int>{2}));
  EXPECT_EQ(Ask(dir, {"--text", "HARBOUR late"}).items, (std::vector<int>{2}));
  EXPECT_EQ(Ask(dir, {"--text", "ARBOUR"}).status, 1);
  // --name folds as the NAME find: capitals (é to É, not E), blanks trimmed.
  EXPECT_EQ(Ask(dir, {"--name", " cafe "}).items, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Ask(dir, {"--name", "cafe d"}).items, (std::vector<int>{2}));
  EXPECT_EQ(Ask(dir, {"--name", "caf\xc3\xa9"}).status, 1);
  EXPECT_EQ(Ask(dir, {"--name", "c", "--order", "name"}).items, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(Ask(dir, {"--keyword", "food"}).items, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(Ask(dir, {"--keyword", "food-", "--state", "me"}).items, (std::vector<int>{2}));
  EXPECT_EQ(Ask(dir, {"--no-address"}).items, (std::vector<int>{4}));
  EXPECT_EQ(Ask(dir, {"--zip", "0410"}).items, (std::vector<int>{2, 3}));
  EXPECT_EQ(Ask(dir, {"--zip", "04102"}).items, (std::vector<int>{3}));
  EXPECT_EQ(Ask(dir, {"--name", "zz"}).status, 1);
  EXPECT_EQ(Ask(dir, {"--order", "name"}).items, (std::vector<int>{3, 2, 1, 4}));
}

// The text format writes the items alone: the same edition with a title,
// a credit line and a publisher page answers with the very same bytes, and
// with nothing at all when no item is chosen. The words stay where they
// belong: export --format words, and json beside the items.
TEST_F(QuerySmall, TextFormatWritesTheItemsAloneWhateverTheEditionsOwnWords) {
  const std::string source = test::ReadFile(src.path() + "/small.ved");
  test::WriteFile(src.path() + "/titled.ved",
                  "title\n>   THE SMALL GUIDE\n> OF CAFES\n>   2000\n"
                  "credit\n> The Guild of Cafes, 2000\npage ordering\n>\n>   Order it.\n" +
                      source);
  const std::string titled = work.path() + "/titled";
  ASSERT_EQ(test::Run(test::Tool() + " build " + Sh(src.path() + "/titled.ved") + " " + Sh(titled)),
            0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--keyword", "FOOD"}, {"--state", "ME", "--order", "name"}}) {
    std::string plain, with_words;
    ASSERT_EQ(test::Run(Query(dir, args), &plain), 0);
    ASSERT_EQ(test::Run(Query(titled, args), &with_words), 0);
    EXPECT_EQ(with_words, plain);
    EXPECT_EQ(with_words.rfind("item ", 0), 0u) << with_words;
  }
  std::string none = "unset";
  EXPECT_EQ(test::Run(Query(titled, {"--name", "ZZ"}), &none), 1);
  EXPECT_EQ(none, "");
  std::string words, json;
  ASSERT_EQ(test::Run(test::Tool() + " export " + Sh(titled) + " --format words", &words), 0);
  EXPECT_NE(words.find("The Guild of Cafes, 2000"), std::string::npos) << words;
  ASSERT_EQ(test::Run(Query(titled, {"--state", "NH", "--format", "json"}), &json), 0);
  EXPECT_EQ(nlohmann::json::parse(json)["words"]["credit"], "The Guild of Cafes, 2000");
}

TEST_F(QuerySmall, TextFormatSaysWhichKeywordsMatched) {
  std::string out;
  ASSERT_EQ(test::Run(Query(dir, {"--keyword", "FOOD"}), &out), 0);
  EXPECT_NE(out.find("item 2 (name 2): CAFE DU PORT\n  location: ME 04101 (SCF 041)\n"
                     "  keywords: FOOD FOOD-BANK\n  matched: FOOD FOOD-BANK\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  keywords: BOOKS FOOD-BANK\n  matched: FOOD-BANK\n"), std::string::npos)
      << out;
  ASSERT_EQ(test::Run(Query(dir, {"--state", "NH"}), &out), 0);
  EXPECT_EQ(out.find("matched:"), std::string::npos) << out;
}

TEST_F(QuerySmall, EachFormat) {
  std::string out;
  ASSERT_EQ(test::Run(Query(dir, {"--keyword", "FOOD", "--format", "count"}), &out), 0);
  EXPECT_EQ(out, "3\n");
  ASSERT_EQ(test::Run(Query(dir, {"--name", "ZZ", "--format", "count"}), &out), 1);
  EXPECT_EQ(out, "0\n");
  ASSERT_EQ(test::Run(Query(dir, {"--keyword", "BOOKS", "--format", "csv"}), &out), 0);
  EXPECT_EQ(out.substr(0, out.find("\r\n")),
            "item,name_number,name,location,state,scf,zip,country,keywords,lines,date");
  EXPECT_NE(out.find("\r\n1,3,CAFETERIA BOOKS,us,NH,031,03101,,BOOKS,"), std::string::npos) << out;
  EXPECT_NE(out.find("\r\n4,4,ZED PRESS,none,"), std::string::npos) << out;
  const Answer j = Ask(dir, {"--item", "4"});
  ASSERT_EQ(j.items, (std::vector<int>{4}));
  EXPECT_EQ(j.json["items"][0]["keywords"], nlohmann::json({"BOOKS", "FOOD-BANK"}));
  EXPECT_EQ(j.json["items"][0]["location"]["kind"], "none");
}

TEST_F(QuerySmall, VedOfASelectionBuildsASmallerEdition) {
  std::string ved;
  ASSERT_EQ(test::Run(Query(dir, {"--state", "ME", "--format", "ved"}), &ved), 0);
  test::WriteFile(work.path() + "/part.ved", ved);
  std::string err;
  ASSERT_EQ(test::Run(test::Tool() + " build " + Sh(work.path() + "/part.ved") + " " +
                          Sh(work.path() + "/part"),
                      nullptr, &err),
            0)
      << err;
  EXPECT_EQ(test::Run(test::Tool() + " check " + Sh(work.path() + "/part")), 0);
  // The same items, names, lines and locations, numbered anew; keywords of
  // the chosen items only.
  const Answer whole = Ask(dir, {"--state", "ME"});
  const Answer part = Ask(work.path() + "/part", {});
  ASSERT_EQ(part.items, (std::vector<int>{1, 2}));
  for (size_t i = 0; i < 2; ++i) {
    for (const char* field : {"name", "lines", "keywords", "location"}) {
      EXPECT_EQ(part.json["items"][i][field], whole.json["items"][i][field]) << i << field;
    }
  }
  std::string info;
  ASSERT_EQ(test::Run(test::Tool() + " info " + Sh(work.path() + "/part"), &info), 0);
  EXPECT_NE(info.find("items:            2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("keywords:         2\n"), std::string::npos) << info;  // no BOOKS
}

TEST_F(QuerySmall, ExitStatusAndHostileArguments) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;  // part of stderr
  };
  const std::vector<Case> cases = {
      {{"--name", "CAFE"}, 0, ""},
      {{"--name", "QQ"}, 1, ""},
      {{"--item", "99"}, 1, ""},
      {{"--name", ""}, 2, "option '--name' needs a text: it is empty"},
      {{"--text", "   "}, 2, "option '--text' needs a text: it holds only blanks"},
      {{"--keyword", "A\x1b[2J"}, 2, "the text 'A\\x1B[2J' holds a control character (\\x1B)"},
      {{"--name", "\x7f"}, 2, "a control character (\\x7F)"},
      {{"--name", "\xff\xfe"}, 2, "is not UTF-8 (the byte \\xFF)"},
      {{"--name", "\xe2\x82\xac"}, 2, "U+20AC, which no entry can hold"},
      {{"--item", "0"}, 2, "option '--item' needs a number of 1 or more, not '0'"},
      {{"--name-number", "-3"}, 2, "needs a number of 1 or more, not '-3'"},
      {{"--item", "1x"}, 2, "not '1x'"},
      {{"--state", "MAINE"}, 2, "two-letter code"},
      {{"--scf", "04"}, 2, "three digits"},
      {{"--zip", "04101-12345"}, 2, "the start of a ZIP code"},
      {{"--zip", "ab"}, 2, "the start of a ZIP code"},
      {{"--country", "US"}, 2, "a country's name"},
      {{"--name"}, 2, "option '--name' needs a text"},
      {{"--format", "xml\x1b"}, 2, "unknown export format 'xml\\x1B'"},
      {{"--order", "random"}, 2, "unknown order 'random'"},
      {{"--bogus\x07"}, 2, "unknown option '--bogus\\x07'"},
      {{"extra"}, 2, "'query' takes one DIR"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    std::string out, err;
    // In the C locale, where a message quotes every byte beyond ASCII escaped.
    EXPECT_EQ(test::Run("LC_ALL=C " + Query(dir, c.args), &out, &err), c.status);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    if (c.status == 2) {
      EXPECT_EQ(out, "");
      EXPECT_EQ(err.rfind("volantis-edition: ", 0), 0u) << err;
    }
    for (char ch : err) {
      const auto b = static_cast<unsigned char>(ch);
      // No control byte; a printable character may stay where the locale
      // is UTF-8.
      EXPECT_TRUE(b == '\n' || (b >= 32 && b != 127)) << "a control byte reached stderr: " << err;
    }
  }
}

// An answer that cannot be written, an edition that is missing or damaged:
// trouble, status 2, said in one line and with nothing on the output.
TEST_F(QuerySmall, TroubleWithTheOutputOrTheEdition) {
  // An answer that cannot be written is trouble, whether an item was found
  // or none was.
  for (const char* name : {"CAFE", "QQ"}) {
    std::string out, err;
    EXPECT_EQ(test::Run("(" + Query(dir, {"--name", name, "--format", "count"}) + " >/dev/full)",
                        &out, &err),
              2)
        << name;
    EXPECT_EQ(err, "volantis-edition: cannot write the standard output: No space left on device\n");
  }
  // No DIR; a DIR that is no edition; a damaged tables file.
  std::string out, err;
  EXPECT_EQ(test::Run(test::Tool() + " query --name A", &out, &err), 2);
  EXPECT_NE(err.find("'query' takes one DIR"), std::string::npos) << err;
  EXPECT_EQ(test::Run(Query(work.path() + "/missing", {"--name", "A"}), &out, &err), 2);
  EXPECT_NE(err.find("cannot read the edition in"), std::string::npos) << err;
  EXPECT_EQ(test::Run(Query(src.path(), {"--name", "A"}), &out, &err), 2);
  EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
  // A damaged block of an item read, as the browser finds it.
  std::string cdb = test::ReadFile(dir + "/VDB.CDB");
  cdb[10] ^= 0x01;
  test::WriteFile(dir + "/VDB.CDB", cdb);
  EXPECT_EQ(test::Run(Query(dir, {"--item", "1"}), &out, &err), 2);
  EXPECT_NE(err.find("VDB.CDB is damaged"), std::string::npos) << err;
  EXPECT_EQ(out, "");
  cdb[10] ^= 0x01;
  test::WriteFile(dir + "/VDB.CDB", cdb);
  std::string tbl = test::ReadFile(dir + "/VDB.TBL");
  // Without its VDB.TBL the files are not the compiled-in edition's.
  std::filesystem::remove(dir + "/VDB.TBL");
  EXPECT_EQ(test::Run(Query(dir, {"--name", "A"}), &out, &err), 2);
  EXPECT_NE(err.find("its files are not those of the edition compiled"), std::string::npos) << err;
  tbl[tbl.size() - 3] ^= 0x55;
  test::WriteFile(dir + "/VDB.TBL", tbl);
  EXPECT_EQ(test::Run(Query(dir, {"--name", "A"}), &out, &err), 2);
  EXPECT_NE(err.find("VDB.TBL"), std::string::npos) << err;
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace vol::edition
