#include "tables/tables_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "base/files.h"
#include "base/format.h"

namespace vol {
namespace {

constexpr std::string_view kMagic{"VDB.TBL\x1a", 8};
constexpr size_t kChecksummedFrom = 20;
constexpr size_t kHeaderBytes = 75;

std::string N(int64_t v) { return std::to_string(v); }

void AppendText(std::string& out, std::string_view text) {
  out += static_cast<char>(text.size());
  out += text;
}

// Reads the fields of a tables file in order; any read past the end marks
// the reader as cut short and yields zeros.
class Fields {
 public:
  explicit Fields(std::string_view bytes, size_t at) : b_(bytes), at_(at) {}
  uint32_t U8() {
    if (at_ >= b_.size()) return Short();
    return static_cast<unsigned char>(b_[at_++]);
  }
  uint32_t U16() { return Take(ReadU16(b_, at_), 2); }
  int32_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() { return static_cast<int32_t>(Take(ReadU32(b_, at_), 4)); }
  // A text of 1 to kLineWidth bytes; false (and nothing read) otherwise.
  bool Text(std::string* out) {
    const uint32_t n = U8();
    if (b_.size() - at_ < n) short_ = true;
    if (short_ || n == 0 || n > static_cast<uint32_t>(kLineWidth)) return false;
    out->assign(b_.substr(at_, n));
    at_ += n;
    return true;
  }
  bool cut_short() const { return short_; }
  size_t at() const { return at_; }

 private:
  uint32_t Short() {
    short_ = true;
    at_ = b_.size();
    return 0;
  }
  template <class T>
  uint32_t Take(std::optional<T> v, size_t n) {
    if (!v) return Short();
    at_ += n;
    return *v;
  }
  std::string_view b_;
  size_t at_;
  bool short_ = false;
};

}  // namespace

uint32_t ContentHash(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // crc32 takes a 32-bit length: long inputs go in pieces.
  constexpr size_t kPiece = size_t{1} << 30;
  for (size_t at = 0; at < bytes.size(); at += kPiece) {
    const size_t n = std::min(kPiece, bytes.size() - at);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), static_cast<uInt>(n));
  }
  return static_cast<uint32_t>(crc);
}

std::string EncodeTablesFile(const TablesView& t,
                             const std::array<std::string_view, kDescribedFiles>& files) {
  std::string o(kMagic);
  AppendU16(o, kTablesFormatVersion);
  AppendU16(o, 0);
  AppendU32(o, 0);  // the length, set below
  AppendU32(o, 0);  // the checksum, set below
  for (std::string_view f : files) {
    AppendU64(o, f.size());
    AppendU32(o, ContentHash(f));
  }
  AppendU16(o, static_cast<uint32_t>(t.keywords.size()));
  AppendU16(o, static_cast<uint32_t>(t.geo.size()));
  AppendU16(o, static_cast<uint32_t>(t.alphabet.size()));
  AppendText(o, t.creation_date);
  for (const auto& r : t.keywords) {
    AppendText(o, r.keyword);
    AppendU16(o, static_cast<uint16_t>(r.first_item));
    AppendU32(o, static_cast<uint32_t>(static_cast<int32_t>(r.continuation)));
  }
  for (const auto& r : t.geo) {
    AppendText(o, r.code);
    AppendU16(o, static_cast<uint16_t>(r.first_item));
  }
  for (const auto& r : t.alphabet) {
    AppendText(o, r.prefix);
    AppendU16(o, static_cast<uint16_t>(r.first_name));
  }
  std::string length;
  AppendU32(length, static_cast<uint32_t>(o.size()));
  o.replace(12, 4, length);
  std::string checksum;
  AppendU32(checksum, ContentHash(std::string_view(o).substr(kChecksummedFrom)));
  o.replace(16, 4, checksum);
  return o;
}

TablesFault DecodeTablesFile(std::string_view b, TablesFile* out, std::string* what) {
  auto damaged = [&](std::string words) {
    *what = "damaged: " + std::move(words);
    return TablesFault::kDamaged;
  };
  if (b.size() < kMagic.size() || b.substr(0, kMagic.size()) != kMagic) {
    return damaged("it does not begin as a tables file does");
  }
  if (b.size() < kHeaderBytes) return damaged("it is cut short (" + N(b.size()) + " bytes)");
  const uint32_t version = *ReadU16(b, 8);
  if (version != kTablesFormatVersion) {
    *what = "format version " + N(version) + ", and this program reads version " +
            N(kTablesFormatVersion);
    return TablesFault::kVersion;
  }
  const uint32_t length = *ReadU32(b, 12);
  if (length != b.size()) {
    return damaged("it is " + N(b.size()) + " bytes long and should be " + N(length));
  }
  if (*ReadU32(b, 16) != ContentHash(b.substr(kChecksummedFrom))) {
    return damaged("its checksum does not match its contents");
  }
  if (*ReadU16(b, 10) != 0) return damaged("its reserved field is not 0");
  TablesFile f;
  f.version = static_cast<int>(version);
  Fields in(b, kChecksummedFrom);
  for (int i = 0; i < kDescribedFiles; ++i) {
    const uint32_t lo = static_cast<uint32_t>(in.I32()), hi = static_cast<uint32_t>(in.I32());
    f.sizes[i] = (static_cast<uint64_t>(hi) << 32) | lo;
    f.hashes[i] = static_cast<uint32_t>(in.I32());
  }
  const int keywords = static_cast<int>(in.U16()), geo = static_cast<int>(in.U16()),
            alphabet = static_cast<int>(in.U16());
  if (keywords > kKeywordCapacity) {
    return damaged(N(keywords) + " keyword rows; the browser has room for " + N(kKeywordCapacity));
  }
  if (geo > kGeoCapacity) {
    return damaged(N(geo) + " geography rows; the browser has room for " + N(kGeoCapacity));
  }
  if (alphabet > kAlphabetCapacity - 1) {
    return damaged(N(alphabet) + " name alphabet rows; the browser has room for " +
                   N(kAlphabetCapacity - 1) + " besides the end row");
  }
  auto bad_text = [&](const std::string& what) {
    return in.cut_short() ? damaged("its rows end past the end of the file")
                          : damaged(what + " is not 1 to " + N(kLineWidth) + " bytes");
  };
  if (!in.Text(&f.tables.creation_date)) return bad_text("its creation date");
  f.tables.keywords.resize(keywords);
  for (int i = 0; i < keywords; ++i) {
    KeywordRow& r = f.tables.keywords[i];
    if (!in.Text(&r.keyword)) return bad_text("keyword row " + N(i + 1));
    r.first_item = in.I16();
    r.continuation = static_cast<float>(in.I32());
  }
  f.tables.geo.resize(geo);
  for (int i = 0; i < geo; ++i) {
    GeoRow& r = f.tables.geo[i];
    if (!in.Text(&r.code)) return bad_text("geography row " + N(i + 1));
    r.first_item = in.I16();
  }
  f.tables.alphabet.resize(alphabet);
  for (int i = 0; i < alphabet; ++i) {
    AlphabetRow& r = f.tables.alphabet[i];
    if (!in.Text(&r.prefix)) return bad_text("name alphabet row " + N(i + 1));
    r.first_name = in.I16();
  }
  if (in.cut_short()) return damaged("its rows end past the end of the file");
  if (in.at() != b.size()) return damaged(N(b.size() - in.at()) + " bytes follow its last row");
  *out = std::move(f);
  what->clear();
  return TablesFault::kNone;
}

TablesFault CompareSizes(const TablesFile& file, const std::array<int64_t, kDescribedFiles>& actual,
                         std::string* what) {
  for (int i = 0; i < kDescribedFiles; ++i) {
    if (actual[i] < 0 || static_cast<uint64_t>(actual[i]) == file.sizes[i]) continue;
    *what = std::string("it was written for a VDB") + kExtensions[i + 1] + " of " +
            N(static_cast<int64_t>(file.sizes[i])) + " bytes, and VDB" + kExtensions[i + 1] +
            " has " + N(actual[i]);
    return TablesFault::kSizes;
  }
  return TablesFault::kNone;
}

bool ReadTablesFile(const std::string& base, TablesFile* out, TablesFault* fault,
                    std::string* what) {
  const std::string path = base + kTablesExtension;
  // Without blocking: a named pipe in the file's place is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    *fault = TablesFault::kUnreadable;
    *what = std::string("cannot be read: ") + std::strerror(errno);
    return true;
  }
  struct stat st {};
  std::string bytes;
  *fault = TablesFault::kNone;
  if (::fstat(fd, &st) != 0) {
    *fault = TablesFault::kUnreadable;
    *what = std::string("cannot be read: ") + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    *fault = TablesFault::kUnreadable;
    *what = "cannot be read: not a regular file";
  } else if (st.st_size > kMaxTablesFileBytes) {
    *fault = TablesFault::kDamaged;
    *what = "damaged: it is " + N(st.st_size) + " bytes long, more than a tables file can be";
  } else {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *fault = TablesFault::kUnreadable;
        *what = std::string("cannot be read: ") + std::strerror(errno);
        break;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
  }
  ::close(fd);
  if (*fault != TablesFault::kNone) return true;
  *fault = DecodeTablesFile(bytes, out, what);
  if (*fault != TablesFault::kNone) return true;
  std::array<int64_t, kDescribedFiles> actual;
  for (int i = 0; i < kDescribedFiles; ++i) {
    struct stat fs {};
    const std::string name = base + kExtensions[i + 1];
    actual[i] = ::stat(name.c_str(), &fs) == 0 && S_ISREG(fs.st_mode) ? fs.st_size : -1;
  }
  *fault = CompareSizes(*out, actual, what);
  return true;
}

std::string TablesRemedy(TablesFault fault) {
  switch (fault) {
    case TablesFault::kVersion:
      return "build the edition again with this program's 'volantis-edition build SOURCE DIR'";
    case TablesFault::kSizes:
      return "the files are not of one build: build the edition again with "
             "'volantis-edition build SOURCE DIR'";
    default:
      return "build the edition again with 'volantis-edition build SOURCE DIR'";
  }
}

bool ChooseTables(const std::string& base, TablesView (*compiled)(), TablesFile* file,
                  TablesView* tables, std::string* message) {
  TablesFault fault = TablesFault::kNone;
  std::string what;
  if (!ReadTablesFile(base, file, &fault, &what)) {
    *tables = compiled();
    return true;
  }
  if (fault != TablesFault::kNone) {
    *message = base + kTablesExtension + ": " + what + "; " + TablesRemedy(fault);
    return false;
  }
  *tables = file->tables.View();
  return true;
}

}  // namespace vol
