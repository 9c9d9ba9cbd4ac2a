/*
 * Turns the painters' calls into plain lines of output. Menu, ItemLines, Box and Status just store
 * what they are given, a later call replacing an earlier one, and Flush writes the stored parts in
 * a fixed order and empties them. Page, Prompt and FindPrompt flush first and then write at once,
 * so their text comes after what was painted before it. Copies of the item and boxes last written
 * let Flush skip unchanged ones after the frame is redrawn.
 */
#include "screen/plain.h"

#include "screen/status_line.h"

namespace vol {
namespace {

std::string_view TrimStart(std::string_view s) {
  const size_t at = s.find_first_not_of(' ');
  return at == std::string_view::npos ? std::string_view() : s.substr(at);
}

std::string_view TrimEnd(std::string_view s) {
  const size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

// Indexed by the value of BoxKind, as box_ and last_box_ are, so the order must follow that enum.
constexpr const char* kBoxLabels[3] = {"Name: ", "Keyword: ", "Geo: "};

}  // namespace

void PlainView::Line(std::string_view text) {
  out_.Text(TrimEnd(text));
  out_.EndLine();
}

void PlainView::Menu(std::string_view title, std::span<const std::string> lines) {
  // The last menu painted for a key is the one that stands.
  menu_.emplace();
  menu_->emplace_back(title);
  for (const std::string& l : lines) menu_->push_back(l);
}

void PlainView::ItemLines(std::span<const std::string> lines) {
  item_.emplace(lines.begin(), lines.end());
}

void PlainView::Box(BoxKind box, std::string_view text, std::optional<int> count) {
  std::string line = kBoxLabels[static_cast<int>(box)];
  line += TrimEnd(text);
  if (count) line += ", " + std::to_string(*count) + (*count == 1 ? " item" : " items");
  box_[static_cast<int>(box)] = std::move(line);
}

void PlainView::Page() {
  Flush();
  // Flush has just set this to 0; -1 marks a page that has no line yet. Neither is above 0, so the
  // page's first line gets no empty line before it, whatever its row.
  page_row_ = -1;
}

// After row 3, a line at row 4 follows directly, while one at row 6 gets a single empty line
// before it.
void PlainView::PageLine(int row, std::string_view text) {
  // A gap between a page's lines is one empty line.
  if (page_row_ > 0 && row > page_row_ + 1) out_.EndLine();
  page_row_ = row;
  Line(TrimStart(text));
}

void PlainView::Prompt(std::string_view text) {
  Flush();
  Line(text);
}

// Written without Line, which would trim the blank at the end and close the line that the typed
// text is to go on.
void PlainView::FindPrompt(std::string_view text) {
  Flush();
  out_.Text(text);
  typed_ = 0;
}

// Takes the whole text so far and compares lengths alone: after "AL", "ALC" writes just "C", and
// "AL" again takes one character back.
void PlainView::Typed(std::string_view text) {
  // The text grows at its end or loses characters there.
  if (text.size() < typed_) {
    out_.TakeBack(static_cast<int>(typed_ - text.size()));
  } else if (text.size() > typed_) {
    out_.Text(text.substr(typed_));
  }
  typed_ = text.size();
}

void PlainView::LineDone() {
  out_.EndLine();
  typed_ = 0;
}

void PlainView::Status(std::string_view position, std::string_view note) {
  status_.clear();
  if (!position.empty() && position != last_position_) {
    last_position_ = position;
    status_ = position;
  }
  // The gap goes in only when a position is there before the note, so a note by itself starts the
  // line.
  if (!note.empty()) (status_ += status_.empty() ? "" : kStatusApart) += note;
}

void PlainView::Flush() {
  page_row_ = 0;
  if (menu_) {
    for (const std::string& l : *menu_) Line(l);
    menu_.reset();
  }
  if (item_) {
    // Without a redraw the item is written even if it is the same as before, since a key asked for
    // it. The move is harmless because item_ is reset right after.
    if (!redraw_ || *item_ != last_item_) {
      for (const std::string& l : *item_) Line(l);
      last_item_ = std::move(*item_);
    }
    item_.reset();
  }
  for (size_t b = 0; b < box_.size(); ++b) {
    if (!box_[b]) continue;
    if (!redraw_ || *box_[b] != last_box_[b]) {
      Line(*box_[b]);
      last_box_[b] = std::move(*box_[b]);
    }
    box_[b].reset();
  }
  if (!status_.empty()) Line(status_);
  status_.clear();
  // Skipping unchanged parts holds for one flush after Frame.
  redraw_ = false;
}

}  // namespace vol
