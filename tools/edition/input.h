// Reading a source or a spreadsheet a piece at a time, so that what is
// kept in memory is what the edition holds, never the whole file.
//
//   TextInput in;
//   if (!in.Open(path, limit, "why that limit", error)) ...
//   for (int c; (c = in.Get()) >= 0;) ...
//   if (!in.error().empty()) ...   // a read that failed, or a file too long
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vol::edition {

class TextInput {
 public:
  TextInput() = default;
  // The whole text, already in memory (it must outlive the input).
  explicit TextInput(std::string_view text) : view_(text) {}
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;
  ~TextInput();

  // Opens the regular file at `path` (a directory, a FIFO or a device is
  // refused without blocking on it), to be read up to `limit`; false with
  // the reason in `error`. A file longer than `limit` bytes is refused, with
  // `why` (the reason for the limit) in the message.
  bool Open(const std::string& path, int64_t limit, const std::string& why, std::string& error);

  // The next byte, or -1 at the end and after a failed read.
  int Get() {
    if (pos_ == view_.size() && !Refill()) return -1;
    return static_cast<unsigned char>(view_[pos_++]);
  }
  int Peek() {
    if (pos_ == view_.size() && !Refill()) return -1;
    return static_cast<unsigned char>(view_[pos_]);
  }
  // Skips a UTF-8 byte-order mark at the start of the text.
  void SkipByteOrderMark();

  // Empty, or why reading ended before the end of the file.
  const std::string& error() const { return error_; }

 private:
  bool Refill();

  std::string_view view_;
  size_t pos_ = 0;
  int fd_ = -1;
  std::string buffer_;
  std::string shown_path_;
  int64_t limit_ = 0;
  std::string why_;
  int64_t read_ = 0;
  std::string error_;
};

}  // namespace vol::edition
