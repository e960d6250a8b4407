// markdown.cpp: Markdown building blocks (see markdown.h).
#include "markdown.h"

namespace zolka_docs {

// Builds Markdown as plain strings. A Table gathers rows and lays them out only in text(), where
// line() passes every cell through cell(), so callers need not escape table text themselves.
std::string code(std::string_view text) {
  const bool has_backtick = text.find('`') != std::string_view::npos;
  const std::string fence = has_backtick ? "``" : "`";
  // The blanks keep a backtick at either end apart from the fence. Empty text needs them too, as
  // two adjacent backticks do not make a code span.
  const bool pad = has_backtick || text.empty() || text.front() == '`' || text.back() == '`';
  std::string out = fence;
  if (pad) out += ' ';
  out += text;
  if (pad) out += ' ';
  return out + fence;
}

std::string exact_text(std::string_view text) {
  std::string out = code(text);
  if (!text.empty() && text.back() == ' ') out += " (ends in a blank)";
  return out;
}

Table::Table(std::vector<std::string> headers) : headers_(std::move(headers)) {}

void Table::row(std::vector<std::string> cells) {
  // A short row is filled with empty cells; cells beyond the headers are dropped.
  cells.resize(headers_.size());
  rows_.push_back(std::move(cells));
}

namespace {
std::string cell(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A bare bar would end the cell, and a line break the whole row.
    if (c == '|') {
      out += "\\|";
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string line(const std::vector<std::string>& cells) {
  std::string out = "|";
  for (const std::string& c : cells) {
    out += " ";
    out += cell(c);
    out += " |";
  }
  return out + "\n";
}
}  // namespace

std::string Table::text() const {
  std::string out = line(headers_);
  out += "|";
  for (size_t i = 0; i < headers_.size(); ++i) out += "---|";
  out += "\n";
  for (const auto& r : rows_) out += line(r);
  return out;
}

std::string fenced(std::string_view body, std::string_view language) {
  std::string out = "```";
  out += language;
  out += "\n";
  out += body;
  // The closing fence must start a line of its own.
  if (!body.empty() && body.back() != '\n') out += "\n";
  return out + "```\n";
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

}  // namespace zolka_docs
