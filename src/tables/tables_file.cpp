/*
 * Turns an edition's tables into the bytes of VDB.TBL and back, and decides which tables the
 * browser runs with. Encoding appends the header, rows and sections in order and seals the result
 * with its length and checksum. Decoding goes through the same layout, checks the header fields
 * before the rows and the rows before the sections, and describes the first fault it meets in
 * words. ChooseTables drives the reading side: it reads and decodes the file, compares the
 * recorded sizes with those on disk, and falls back to the compiled-in tables when there is no
 * file.
 */
#include "tables/tables_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/files.h"
#include "base/format.h"
#include "tables/words.h"

namespace vol {
namespace {

constexpr std::string_view kMagic{"VDB.TBL\x1a", 8};
// The checksum starts after the fields that identify the file and after the checksum itself, so it
// can be written in without changing what it covers. The magic, version, reserved field and length
// lie outside it and are each checked on their own.
constexpr size_t kChecksummedFrom = 20;
// The fixed part up to and including the creation date's length byte: 20 + 4 * 12 for the four
// files + 3 * 2 for the row counts + 1 = 75. Once a file is known to have this many bytes, the
// fixed header fields can be read without testing each result.
constexpr size_t kHeaderBytes = 75;

std::string N(int64_t v) { return std::to_string(v); }

// The length goes into a single byte, so the text must be at most 255 bytes; the decoder further
// refuses an empty text and one longer than kLineWidth.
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
  // The cast through int16_t brings the sign back: the bytes FF FF are read as 65535 and become
  // -1.
  int32_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() { return static_cast<int32_t>(Take(ReadU32(b_, at_), 4)); }
  // A text of 1 to kLineWidth bytes; false (and nothing read) otherwise.
  bool Text(std::string* out) {
    const uint32_t n = U8();
    // at_ never passes the end of the bytes, as each read checks before it advances, so this
    // subtraction cannot wrap around.
    if (b_.size() - at_ < n) short_ = true;
    if (short_ || n == 0 || n > static_cast<uint32_t>(kLineWidth)) return false;
    out->assign(b_.substr(at_, n));
    at_ += n;
    return true;
  }
  bool cut_short() const { return short_; }
  size_t at() const { return at_; }

 private:
  // Moving to the end makes the reads that follow fail as well, so a caller may read several
  // numbers and ask cut_short() once afterwards.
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

// The block checksums of section 1 into f, whose sizes are read; "" or what
// is wrong.
std::string DecodeBlockSums(std::string_view b, TablesFile& f) {
  const std::optional<uint32_t> size = ReadU32(b, 0);
  if (!size) return "its block checksums are cut short";
  // A power of two has a single bit set, so size & (size - 1) is 0: 4096 & 4095 is 0, while 6144 &
  // 6143 is 4096. Zero would pass that test too, but the lower bound has already refused it.
  if (*size < kMinBlockBytes || *size > kMaxBlockBytes || (*size & (*size - 1)) != 0) {
    return "its block size " + N(*size) + " is not a power of two from " + N(kMinBlockBytes) +
           " to " + N(kMaxBlockBytes);
  }
  // The number of checksums is worked out from the sizes in the header and compared with the
  // section's length before anything is resized, so a huge recorded size cannot cause a huge
  // allocation. Sizes of 5000, 0, 4096 and 1 with blocks of 4096 need 2 + 0 + 1 + 1 = 4 checksums,
  // 16 bytes.
  uint64_t want = 0;
  for (uint64_t s : f.sizes) want += BlockCount(s, *size);
  if ((b.size() - 4) % 4 != 0 || (b.size() - 4) / 4 != want) {
    return "its block checksums are " + std::to_string(b.size() - 4) +
           " bytes, and the sizes of its files need " + std::to_string(want * 4);
  }
  f.block_size = *size;
  size_t at = 4;
  for (int i = 0; i < kDescribedFiles; ++i) {
    const uint64_t n = BlockCount(f.sizes[i], *size);
    f.blocks[i].resize(static_cast<size_t>(n));
    // One running offset serves all four files, since their checksums follow each other without a
    // gap; the length check above guarantees four bytes for each read.
    for (uint64_t k = 0; k < n; ++k, at += 4) f.blocks[i][k] = *ReadU32(b, at);
  }
  return "";
}

// The sections that follow the rows, from `at` to the end of b, into f; ""
// or what is wrong.
std::string DecodeSections(std::string_view b, size_t at, TablesFile& f) {
  const std::optional<uint32_t> count = ReadU16(b, at);
  if (!count) return "its section count is missing";
  at += 2;
  // Indexed by tag, 1 to 3, with element 0 unused. The test for unknown tags has to come before
  // the lookup, as it is what keeps the index in range.
  bool seen[4] = {false, false, false, false};
  for (uint32_t i = 1; i <= *count; ++i) {
    const std::optional<uint32_t> tag = ReadU16(b, at);
    const std::optional<uint32_t> length = ReadU32(b, at + 2);
    if (!tag || !length) return "section " + N(i) + " of " + N(*count) + " is cut short";
    at += 6;
    // Compared with the bytes that remain rather than by adding the length to the offset, so no
    // sum can overflow. Both header fields were found, so the offset is still within the file.
    if (*length > b.size() - at) {
      return "section " + N(i) + " (tag " + N(*tag) + ") is " + N(*length) +
             " bytes long, and only " + N(static_cast<int64_t>(b.size() - at)) + " follow";
    }
    if (*tag != kBlockSumsSection && *tag != kWordsSection && *tag != kRecordSection) {
      return "section " + N(i) + " has the tag " + N(*tag) + ", which this program does not know";
    }
    if (seen[*tag]) return "section tag " + N(*tag) + " comes twice";
    seen[*tag] = true;
    const std::string_view body = b.substr(at, *length);
    at += *length;
    if (*tag == kBlockSumsSection) {
      // Needs f.sizes, which DecodeTablesFile fills from the header before it comes to the
      // sections.
      std::string fault = DecodeBlockSums(body, f);
      if (!fault.empty()) return fault;
    } else if (*tag == kRecordSection) {
      if (body.size() != 12) {
        return "its record section is " + N(static_cast<int64_t>(body.size())) + " bytes, not 12";
      }
      f.has_record = true;
      f.record_size = *ReadU64(body, 0);
      f.record_hash = *ReadU32(body, 8);
    } else {
      // Texts that would not fit where they are shown are refused here, so
      // that whatever shows them can rely on them.
      EditionWords w;
      std::string why;
      if (!DecodeWords(body, w, why)) return why;
      // The decoded form is dropped once it has passed, and the bytes are kept exactly as they
      // came; WordsOf decodes them again for whoever shows them.
      f.words.assign(body);
    }
  }
  if (at != b.size())
    return N(static_cast<int64_t>(b.size() - at)) + " bytes follow its last section";
  if (!seen[kBlockSumsSection]) return "it has no block checksums";
  return "";
}

// Gives "." when the path cannot be had, for instance because it does not fit in the buffer, so
// the message built from it still names a directory.
std::string CurrentDirectory() {
  std::string buf(4096, '\0');
  if (::getcwd(buf.data(), buf.size()) == nullptr) return ".";
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

}  // namespace

// Rounds up by looking at the remainder instead of adding block_size - 1 first, which could
// overflow for a size near the top of 64 bits. 10000 bytes in blocks of 4096 make 2 full blocks
// and a rest, so 3. A block size of 0, as in a version 1 file, gives no blocks.
uint64_t BlockCount(uint64_t size, uint32_t block_size) {
  return block_size == 0 ? 0 : size / block_size + (size % block_size != 0 ? 1 : 0);
}

// substr shortens the last block to what is left: 5000 bytes are summed as 4096 and 904. Empty
// contents give no checksums, which agrees with BlockCount. The block size must be above 0, or the
// loop would not advance.
std::vector<uint32_t> BlockSums(std::string_view bytes, uint32_t block_size) {
  std::vector<uint32_t> sums;
  sums.reserve(BlockCount(bytes.size(), block_size));
  for (size_t at = 0; at < bytes.size(); at += block_size) {
    sums.push_back(ContentHash(bytes.substr(at, block_size)));
  }
  return sums;
}

TablesView TablesFile::View() const {
  TablesView v = tables.View();
  // Marks the sizes as usable, since CompiledMismatch compares nothing while known is false.
  v.files.known = true;
  v.files.sizes = sizes;
  v.files.hashes = hashes;
  v.files.block_size = block_size;
  for (int i = 0; i < kDescribedFiles; ++i) v.files.blocks[i] = blocks[i];
  v.words = words;
  return v;
}

namespace {

// A tables file's bytes with its length and checksum written in.
std::string Sealed(std::string& o) {
  // Both values replace four zero bytes with four others, so the offsets and the length just
  // measured stay right. The contents must be complete by now, and the caller's string is moved
  // from and not to be used again.
  std::string length;
  AppendU32(length, static_cast<uint32_t>(o.size()));
  o.replace(12, 4, length);
  std::string checksum;
  AppendU32(checksum, ContentHash(std::string_view(o).substr(kChecksummedFrom)));
  o.replace(16, 4, checksum);
  return std::move(o);
}

}  // namespace

// Writes the fields in the order DecodeTablesFile reads them, so a change to one needs the same
// change in the other. Row counts and text lengths are narrowed here without a check; the caller
// must pass tables that fit.
std::string EncodeTablesFile(const TablesView& t,
                             const std::array<std::string_view, kDescribedFiles>& files,
                             std::string_view words, int version, const std::string* record) {
  std::string o(kMagic);
  AppendU16(o, static_cast<uint32_t>(version));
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
    // The float goes through int32_t first because converting a negative float straight to an
    // unsigned type is undefined. A continuation of -5 is stored as FFFFFFFB and read back as -5.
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
  if (version == kOldestTablesFormatVersion) return Sealed(o);
  // This count must equal the number of sections appended below: 1 for the block checksums alone,
  // 2 with words or a record, 3 with both. The decoder would otherwise report a missing section or
  // bytes left over.
  AppendU16(o, 1 + (words.empty() ? 0 : 1) + (record != nullptr ? 1 : 0));
  std::string sums;
  // The block size written here has to be the one BlockSums cuts by, which is its default.
  AppendU32(sums, kBlockBytes);
  for (std::string_view f : files) {
    for (uint32_t sum : BlockSums(f)) AppendU32(sums, sum);
  }
  AppendU16(o, kBlockSumsSection);
  AppendU32(o, static_cast<uint32_t>(sums.size()));
  o += sums;
  if (!words.empty()) {
    AppendU16(o, kWordsSection);
    AppendU32(o, static_cast<uint32_t>(words.size()));
    o += words;
  }
  // The pointer decides, not the size: an empty record file still gets its section, whereas empty
  // words get none.
  if (record != nullptr) {
    AppendU16(o, kRecordSection);
    AppendU32(o, 12);
    AppendU64(o, record->size());
    AppendU32(o, ContentHash(*record));
  }
  return Sealed(o);
}

// Everything is decoded into a local TablesFile and moved to *out at the very end, so on a fault
// *out is left as it was. *what is cleared on success.
TablesFault DecodeTablesFile(std::string_view b, TablesFile* out, std::string* what) {
  auto damaged = [&](std::string words) {
    *what = "damaged: " + std::move(words);
    return TablesFault::kDamaged;
  };
  if (b.size() < kMagic.size() || b.substr(0, kMagic.size()) != kMagic) {
    return damaged("it does not begin as a tables file does");
  }
  if (b.size() < kHeaderBytes) return damaged("it is cut short (" + N(b.size()) + " bytes)");
  // The version is judged before the length and the checksum, so that a file of another format is
  // reported as such, with its own remedy, and not as damaged.
  const uint32_t version = *ReadU16(b, 8);
  if (version < static_cast<uint32_t>(kOldestTablesFormatVersion) ||
      version > static_cast<uint32_t>(kTablesFormatVersion)) {
    *what = "format version " + N(version) + ", and this program reads versions " +
            N(kOldestTablesFormatVersion) + " to " + N(kTablesFormatVersion);
    return TablesFault::kVersion;
  }
  const uint32_t length = *ReadU32(b, 12);
  // Tested ahead of the checksum, so a truncated file is described by its two lengths rather than
  // by a checksum that fails to match.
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
    // The low half comes first in the file, and the two declarators are evaluated in order. A low
    // half of 5 and a high half of 1 give 4294967301.
    const uint32_t lo = static_cast<uint32_t>(in.I32()), hi = static_cast<uint32_t>(in.I32());
    f.sizes[i] = (static_cast<uint64_t>(hi) << 32) | lo;
    f.hashes[i] = static_cast<uint32_t>(in.I32());
  }
  const int keywords = static_cast<int>(in.U16()), geo = static_cast<int>(in.U16()),
            alphabet = static_cast<int>(in.U16());
  // The counts can be as high as 65535, so each is held to its table's capacity before the rows
  // are resized. The loaders in tables.cpp would silently drop the surplus; here it is a fault.
  if (keywords > kKeywordCapacity) {
    return damaged(N(keywords) + " keyword rows; the browser has room for " + N(kKeywordCapacity));
  }
  if (geo > kGeoCapacity) {
    return damaged(N(geo) + " geography rows; the browser has room for " + N(kGeoCapacity));
  }
  // One row fewer than the capacity, because AddAlphabetEndRow appends a row after loading.
  if (alphabet > kAlphabetCapacity - 1) {
    return damaged(N(alphabet) + " name alphabet rows; the browser has room for " +
                   N(kAlphabetCapacity - 1) + " besides the end row");
  }
  // Text() fails both when the file ends and when a length is out of range; cut_short() tells
  // which of the two to report.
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
  // Catches an end that falls inside the numbers after the last text, where the reads yield zeros
  // without failing any row.
  if (in.cut_short()) return damaged("its rows end past the end of the file");
  if (version >= 2) {
    std::string fault = DecodeSections(b, in.at(), f);
    if (!fault.empty()) return damaged(std::move(fault));
  } else if (in.at() != b.size()) {
    return damaged(N(b.size() - in.at()) + " bytes follow its last row");
  }
  *out = std::move(f);
  what->clear();
  return TablesFault::kNone;
}

TablesFault CompareSizes(const TablesFile& file, const std::array<int64_t, kDescribedFiles>& actual,
                         std::string* what) {
  for (int i = 0; i < kDescribedFiles; ++i) {
    // The sign is tested before the cast, since -1 as an unsigned number would differ from any
    // real size. The extensions of the four files start at index 1, hence i + 1.
    if (actual[i] < 0 || static_cast<uint64_t>(actual[i]) == file.sizes[i]) continue;
    *what = std::string("it was written for a VDB") + kExtensions[i + 1] + " of " +
            std::to_string(file.sizes[i]) + " bytes, and VDB" + kExtensions[i + 1] + " has " +
            N(actual[i]);
    return TablesFault::kSizes;
  }
  return TablesFault::kNone;
}

std::array<int64_t, kDescribedFiles> ActualSizes(const std::string& base) {
  std::array<int64_t, kDescribedFiles> actual;
  for (int i = 0; i < kDescribedFiles; ++i) {
    struct stat fs {};
    const std::string name = base + kExtensions[i + 1];
    // stat follows symbolic links, so a link to a regular file gives that file's size; a directory
    // or a device counts as not examined.
    actual[i] = ::stat(name.c_str(), &fs) == 0 && S_ISREG(fs.st_mode) ? fs.st_size : -1;
  }
  return actual;
}

// The return value tells whether there is a tables file at all, not whether it is good: a file
// that cannot be opened, read or decoded gives true with a fault. This keeps a broken file from
// being passed over in favour of the compiled-in tables.
bool ReadTablesFile(const std::string& base, TablesFile* out, TablesFault* fault,
                    std::string* what) {
  const std::string path = base + kTablesExtension;
  // Without blocking: a named pipe in the file's place is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // Saved at once, because the lstat below may overwrite errno.
    const int error = errno;
    struct stat link {};
    // A symbolic link to nothing is a tables file gone astray, not an
    // edition without one.
    if (error == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      *fault = TablesFault::kUnreadable;
      *what = "cannot be read: it is a symbolic link to nothing";
      return true;
    }
    if (error == ENOENT) return false;
    *fault = TablesFault::kUnreadable;
    *what = std::string("cannot be read: ") + std::strerror(error);
    return true;
  }
  struct stat st {};
  std::string bytes;
  *fault = TablesFault::kNone;
  // Asks the open descriptor and not the path, so that the type and size belong to the very file
  // that is read even if the path is replaced meanwhile.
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
    // read may return fewer bytes than asked for, and an interrupted call is simply repeated. If
    // the file has shrunk, 0 ends the loop, and the shorter contents then fail the length check in
    // DecodeTablesFile.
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
  // The sizes are compared only after a successful decoding, as they come from the decoded file.
  // With kSizes, *out is therefore already filled.
  if (*fault != TablesFault::kNone) return true;
  *fault = CompareSizes(*out, ActualSizes(base), what);
  return true;
}

std::string TablesRemedy(TablesFault fault) {
  switch (fault) {
    case TablesFault::kVersion:
      return "build the edition again with this program's 'volantis-edition build SOURCE DIR'";
    case TablesFault::kSizes:
      return "the files are not of one build: build the edition again with "
             "'volantis-edition build SOURCE DIR'";
    case TablesFault::kUnreadable:
      // The file is whole, only out of reach: a new build is not needed.
      return "make it a file this user can read (or put the edition's own VDB.TBL in its "
             "place), then try again";
    // Damaged files end up here.
    default:
      return "build the edition again with 'volantis-edition build SOURCE DIR'";
  }
}

// Reports the first file that differs and skips those that could not be examined. The text is a
// clause meant for the parentheses of ForeignFilesLine.
std::string CompiledMismatch(const FileSums& sums,
                             const std::array<int64_t, kDescribedFiles>& actual) {
  if (!sums.known) return "";
  for (int i = 0; i < kDescribedFiles; ++i) {
    if (actual[i] < 0 || static_cast<uint64_t>(actual[i]) == sums.sizes[i]) continue;
    return std::string("VDB") + kExtensions[i + 1] + " has " + N(actual[i]) +
           " bytes, and that edition's " + std::to_string(sums.sizes[i]);
  }
  return "";
}

std::string ForeignFilesLine(const std::string& dir, const std::string& why) {
  return dir +
         ": it has no VDB.TBL, and its files are not those of the edition compiled into "
         "this program (" +
         why +
         "); restore its VDB.TBL, or build it from its source with "
         "'volantis-edition build SOURCE DIR'";
}

bool ChooseTables(const std::string& base, TablesView (*compiled)(), TablesFile* file,
                  TablesView* tables, std::string* message, const std::string& dir) {
  TablesFault fault = TablesFault::kNone;
  std::string what;
  // Without a tables file the compiled-in tables are stored in *tables before they are compared
  // with the files, so the caller must go by the return value and not by whether *tables was
  // filled.
  if (!ReadTablesFile(base, file, &fault, &what)) {
    *tables = compiled();
    const std::string why = CompiledMismatch(tables->files, ActualSizes(base));
    if (!why.empty()) {
      *message = ForeignFilesLine(dir.empty() ? CurrentDirectory() : dir, why);
      return false;
    }
    return true;
  }
  if (fault != TablesFault::kNone) {
    *message = (dir.empty() ? std::string() : dir + "/") + std::string("VDB") + kTablesExtension +
               ": " + what + "; " + TablesRemedy(fault);
    return false;
  }
  *tables = file->View();
  return true;
}

}  // namespace vol
