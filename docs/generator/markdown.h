// markdown.h: the few pieces of Markdown the reference pages are made of.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zolka_docs {

// `text` as inline code; a text with a backtick gets a longer fence.
std::string code(std::string_view text);

// An exact result text as inline code, followed by "(ends in a blank)" when
// its last character is a blank, which inline code does not show.
std::string exact_text(std::string_view text);

// A table: a header row, then rows of the same width.  Cell text may hold
// inline Markdown; a "|" in it is escaped.
class Table {
 public:
  explicit Table(std::vector<std::string> headers);
  void row(std::vector<std::string> cells);
  std::string text() const;

 private:
  std::vector<std::string> headers_;
  std::vector<std::vector<std::string>> rows_;
};

// A fenced block of REXX (or plain text, when `language` is empty).
std::string fenced(std::string_view body, std::string_view language);

// The items with `separator` between them.
std::string joined(const std::vector<std::string>& items, std::string_view separator = " ");

}  // namespace zolka_docs
