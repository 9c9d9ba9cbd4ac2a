#include "support/edition.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <sstream>

#include "db/database.h"
#include "db/names.h"
#include "app/mainloop.h"
#include "base/text_order.h"
#include "tables/tables.h"

namespace vol::test {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "volantis-test-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string Int32Le(const std::vector<int32_t>& values) {
  std::string out;
  for (int32_t v : values) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  }
  return out;
}

std::string Int16Le(const std::vector<int16_t>& values) {
  std::string out;
  for (int16_t v : values) {
    auto u = static_cast<uint16_t>(v);
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

EditionFiles MakeEdition(const std::vector<std::string>& texts,
                         const std::vector<int16_t>& postings) {
  EditionFiles f;
  std::vector<int32_t> offsets;
  for (const auto& t : texts) {
    offsets.push_back(static_cast<int32_t>(f.cdb.size() + 1));
    f.cdb += t;
  }
  f.rp = Int32Le(offsets);
  std::vector<int16_t> order(texts.size());
  std::iota(order.begin(), order.end(), int16_t{1});
  std::stable_sort(order.begin(), order.end(), [&](int16_t a, int16_t b) {
    return SortsBefore(ExtractName(texts[a - 1]), ExtractName(texts[b - 1]));
  });
  f.np = Int16Le(order);
  f.kp = Int16Le(postings);
  return f;
}

void WriteEdition(const std::string& dir, const EditionFiles& files) {
  WriteBytes(dir + "/VDB.CDB", files.cdb);
  WriteBytes(dir + "/VDB.RP", files.rp);
  WriteBytes(dir + "/VDB.KP", files.kp);
  WriteBytes(dir + "/VDB.NP", files.np);
}

void Headless::Open(const std::string& dir) {
  s.base_name = dir + "/VDB";
  BuildKeyTable(s);
  OpenDatabase(s);
}

void Headless::OpenWith(const std::string& dir, const std::vector<KeywordRow>& keywords,
                        const std::vector<GeoRow>& geo,
                        const std::vector<AlphabetRow>& alphabet) {
  Open(dir);
  LoadKeywordTableFrom(s, keywords);
  LoadGeoTableFrom(s, geo);
  LoadNameAlphabetFrom(s, alphabet);
  AddAlphabetEndRow(s);
  s.current_name = 1;
}

std::string F(int n) { return std::string{'\0', static_cast<char>(58 + n)}; }
const std::string kEnter = "\r";
const std::string kEsc = "\x1b";
const std::string kBksp = "\b";
const std::string kLeft = std::string{'\0', 75};

void Headless::Keys(const std::vector<std::string>& keys) {
  for (const auto& k : keys) {
    if (k.size() >= 2 && k.front() == '\'' && k.back() == '\'') {
      for (char c : k.substr(1, k.size() - 2)) device.Push(std::string(1, c));
    } else if (k == "Enter") {
      device.Push(kEnter);
    } else if (k == "Esc") {
      device.Push(kEsc);
    } else if (k == "Bksp") {
      device.Push(kBksp);
    } else if (k == "Left") {
      device.Push(kLeft);
    } else if (k.size() >= 2 && k[0] == 'F') {
      device.Push(F(std::stoi(k.substr(1))));
    } else {
      throw std::invalid_argument("unknown key " + k);
    }
  }
}

std::string ReadScreenFile(const std::string& name) {
  std::ifstream in(std::string(VOLANTIS_SCREENS_DIR) + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

::testing::AssertionResult ScreenMatches(const std::string& dump, const std::string& name) {
  const std::string path = std::string(VOLANTIS_SCREENS_DIR) + "/" + name;
  if (std::getenv("VOLANTIS_UPDATE_SCREENS")) {
    WriteBytes(path, dump);
    return ::testing::AssertionSuccess();
  }
  const std::string expected = ReadScreenFile(name);
  if (expected.empty()) return ::testing::AssertionFailure() << "no expected screen " << path;
  if (expected == dump) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "screen differs from " << path << "\n--- expected\n"
                                       << expected << "--- actual\n"
                                       << dump;
}

}  // namespace vol::test
