#include "edition/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "edition/file_io.h"
#include "edition/text.h"  // Printable

namespace vol::edition {
namespace {

constexpr size_t kChunk = size_t{1} << 20;

}  // namespace

TextInput::~TextInput() {
  if (fd_ >= 0) ::close(fd_);
}

bool TextInput::Open(const std::string& path, int64_t limit, const std::string& why,
                     std::string& error) {
  shown_path_ = EscapeBytes(path);
  limit_ = limit;
  why_ = why;
  auto too_long = [&](const std::string& size) {
    return "cannot read " + shown_path_ + ": " + size + "; the format allows at most " +
           std::to_string(limit_) + " bytes (" + why_ + ")";
  };
  // Looked at before it is opened, so that opening a device or a FIFO does
  // nothing; O_NONBLOCK keeps a FIFO swapped in between from blocking.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = "cannot open " + shown_path_ + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "cannot read " + shown_path_ + ": " + NotRegular(st.st_mode);
    return false;
  }
  if (st.st_size > limit) {
    error = too_long(std::to_string(st.st_size) + " bytes");
    return false;
  }
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    error = "cannot open " + shown_path_ + ": " + std::strerror(errno);
    return false;
  }
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "cannot read " + shown_path_ + ": " +
            (S_ISREG(st.st_mode) ? std::strerror(errno) : NotRegular(st.st_mode));
    return false;
  }
  buffer_.resize(kChunk);
  return true;
}

bool TextInput::Refill() {
  // For text in memory fd_ is -1, so the end of the view is the end of input.
  if (fd_ < 0 || !error_.empty()) return false;
  for (;;) {
    const ssize_t r = ::read(fd_, buffer_.data(), buffer_.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      error_ = "cannot read " + shown_path_ + ": " + std::strerror(errno);
      return false;
    }
    if (r == 0) return false;
    read_ += r;
    // The chunk that passes the limit is withheld: with a limit of 1500000, reads of 1048576 and
    // 500000 bytes total 1548576, and only the first is delivered.
    if (read_ > limit_) {
      // A file that grew while it was read.
      error_ = "cannot read " + shown_path_ + ": more than " + std::to_string(limit_) +
               " bytes; the format allows at most " + std::to_string(limit_) + " bytes (" + why_ +
               ")";
      return false;
    }
    view_ = std::string_view(buffer_.data(), static_cast<size_t>(r));
    pos_ = 0;
    return true;
  }
}

void TextInput::SkipByteOrderMark() {
  // Peek loads the first chunk without consuming anything.
  if (Peek() != 0xEF) return;
  // The mark is the first three bytes: they are in the first chunk.
  if (view_.substr(pos_).starts_with("\xEF\xBB\xBF")) pos_ += 3;
}

}  // namespace vol::edition
