// json_reader.cpp: a strict recursive-descent JSON reader (see the header).
#include "json_reader.h"

#include <cstdlib>

namespace kxqm::test {

namespace {

// Both operator[] return a reference to this one, so it has to outlive every call. Lookups can be
// chained through it: a missing member yields a value whose own members are missing too.
const JsonValue kNull;

// All methods share the cursor i_: each starts at the first character of its item and, on success,
// leaves the cursor just behind it. The text is held by reference and must outlive the Reader.
class Reader {
 public:
  explicit Reader(const std::string& text) : s_(text) {}

  bool document(JsonValue* out) {
    blanks();
    if (!value(out, 0)) return false;
    blanks();
    return at_end() || problem("text after the value");
  }
  const std::string& error() const { return error_; }

 private:
  bool at_end() const { return i_ >= s_.size(); }
  // The '\0' at the end matches no token, so callers can compare without checking for the end
  // first.
  char peek() const { return at_end() ? '\0' : s_[i_]; }
  // Keeps only the first message, so the innermost cause survives when callers report their own on
  // the way out. The offset is where the cursor stands, which can be just past the offending
  // character.
  bool problem(const std::string& what) {
    if (error_.empty()) error_ = what + " at offset " + std::to_string(i_);
    return false;
  }
  void blanks() {
    while (!at_end() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  // Does not look at what follows the word: in "truex" the caller trips over the x.
  bool literal(const char* word) {
    for (std::size_t k = 0; word[k]; ++k, ++i_)
      if (peek() != word[k]) return problem(std::string("expected ") + word);
    return true;
  }

  // The outermost value has depth 0, so depth 64 is still read and 65 refused, which bounds the
  // recursion.
  bool value(JsonValue* out, int depth) {
    if (depth > 64) return problem("nesting too deep");
    switch (peek()) {
      case '{':
        return object(out, depth);
      case '[':
        return array(out, depth);
      case '"':
        out->kind = JsonValue::Kind::kString;
        return string(&out->text);
      case 't':
        out->kind = JsonValue::Kind::kBool;
        out->boolean = true;
        return literal("true");
      case 'f':
        out->kind = JsonValue::Kind::kBool;
        // The boolean is left at its default, which works because out is a newly made value on
        // each path here; null likewise leaves the kind untouched.
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number(out);
    }
  }

  bool object(JsonValue* out, int depth) {
    out->kind = JsonValue::Kind::kObject;
    ++i_;
    blanks();
    if (peek() == '}') return ++i_, true;
    for (;;) {
      std::string key;
      blanks();
      // After a comma a name is required, so {"a":1,} is refused. If string() failed, its own
      // message stands.
      if (peek() != '"' || !string(&key)) return problem("expected a member name");
      blanks();
      if (peek() != ':') return problem("expected ':'");
      ++i_;
      blanks();
      if (out->members.count(key)) return problem("member '" + key + "' twice");
      if (!value(&out->members[key], depth + 1)) return false;
      blanks();
      if (peek() == '}') return ++i_, true;
      if (peek() != ',') return problem("expected ',' or '}'");
      ++i_;
    }
  }

  bool array(JsonValue* out, int depth) {
    out->kind = JsonValue::Kind::kArray;
    ++i_;
    blanks();
    if (peek() == ']') return ++i_, true;
    for (;;) {
      blanks();
      // The element is added first and filled in place; nested values grow its own items, so the
      // reference stays valid. In [1,] value() meets the ']' and fails.
      out->items.emplace_back();
      if (!value(&out->items.back(), depth + 1)) return false;
      blanks();
      if (peek() == ']') return ++i_, true;
      if (peek() != ',') return problem("expected ',' or ']'");
      ++i_;
    }
  }

  bool hex4(unsigned* out) {
    // The cursor never passes the end, so the subtraction cannot wrap.
    if (s_.size() - i_ < 4) return problem("short \\u escape");
    *out = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s_[i_++];
      // 16 marks a character that is no hex digit.
      unsigned d = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                   : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                   : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                          : 16u;
      if (d == 16) return problem("bad \\u escape");
      *out = *out * 16 + d;
    }
    return true;
  }

  // Expects a code point that is no surrogate and at most 0x10ffff. For example 0xe9 becomes 0xc3
  // (0xc0 | 3) and 0xa9 (0x80 | 0x29).
  static void append_utf8(std::string* s, unsigned cp) {
    if (cp < 0x80) {
      *s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      *s += static_cast<char>(0xc0 | (cp >> 6));
      *s += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
      *s += static_cast<char>(0xe0 | (cp >> 12));
      *s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      *s += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
      *s += static_cast<char>(0xf0 | (cp >> 18));
      *s += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
      *s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      *s += static_cast<char>(0x80 | (cp & 0x3f));
    }
  }

  // The rest of a UTF-8 sequence whose lead byte was just read; JSON
  // text must be well-formed UTF-8 (overlong forms and surrogates refused).
  bool utf8_rest(unsigned char lead, std::string* out) {
    // A stray continuation byte, or a lead of 0xf8 and above, gives -1.
    int extra = (lead & 0xe0) == 0xc0   ? 1
                : (lead & 0xf0) == 0xe0 ? 2
                : (lead & 0xf8) == 0xf0 ? 3
                                        : -1;
    if (extra < 0 || s_.size() - i_ < static_cast<std::size_t>(extra)) return problem("bad UTF-8");
    // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 further bytes.
    unsigned cp = lead & (0x3fu >> extra);
    *out += static_cast<char>(lead);
    for (int k = 0; k < extra; ++k) {
      const unsigned char b = static_cast<unsigned char>(s_[i_++]);
      if ((b & 0xc0) != 0x80) return problem("bad UTF-8");
      cp = (cp << 6) | (b & 0x3f);
      *out += static_cast<char>(b);
    }
    // The smallest code point that needs each length. The bytes 0xc0 0xaf decode to 0x2f, below
    // 0x80, and are refused as overlong.
    const unsigned least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
      return problem("bad UTF-8");
    return true;
  }

  // Appends the decoded text to out without clearing it, and may leave part of it there on
  // failure.
  bool string(std::string* out) {
    ++i_;  // the opening quote
    for (;;) {
      if (at_end()) return problem("unterminated string");
      const unsigned char c = static_cast<unsigned char>(s_[i_++]);
      if (c == '"') return true;
      if (c < 0x20) return problem("raw control character in a string");
      if (c >= 0x80) {
        if (!utf8_rest(c, out)) return false;
        continue;
      }
      if (c != '\\') {
        *out += static_cast<char>(c);
        continue;
      }
      if (at_end()) return problem("unterminated escape");
      const char e = s_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          *out += e;
          break;
        case 'b':
          *out += '\b';
          break;
        case 'f':
          *out += '\f';
          break;
        case 'n':
          *out += '\n';
          break;
        case 'r':
          *out += '\r';
          break;
        case 't':
          *out += '\t';
          break;
        case 'u': {
          unsigned cp = 0;
          if (!hex4(&cp)) return false;
          if (cp >= 0xd800 && cp <= 0xdbff) {
            unsigned low = 0;
            if (s_.compare(i_, 2, "\\u") != 0) return problem("lone surrogate");
            i_ += 2;
            if (!hex4(&low) || low < 0xdc00 || low > 0xdfff) return problem("bad surrogate pair");
            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
          } else if (cp >= 0xdc00 && cp <= 0xdfff) {
            return problem("lone surrogate");
          }
          append_utf8(out, cp);
          break;
        }
        default:
          return problem("unknown escape");
      }
    }
  }

  // Checks the grammar by hand because strtod accepts more than JSON does, such as hex, "inf" or a
  // leading '+'; it only gets the piece that matched.
  bool number(JsonValue* out) {
    const std::size_t start = i_;
    auto digits = [&] {
      std::size_t from = i_;
      while (peek() >= '0' && peek() <= '9') ++i_;
      return i_ > from;
    };
    if (peek() == '-') ++i_;
    // A leading zero stands alone: in 012 the number ends after the 0, and the caller refuses the
    // 1.
    if (peek() == '0') {
      ++i_;
    } else if (!digits()) {
      return problem("expected a value");
    }
    if (peek() == '.') {
      ++i_;
      if (!digits()) return problem("expected digits after '.'");
    }
    if (peek() == 'e' || peek() == 'E') {
      ++i_;
      if (peek() == '+' || peek() == '-') ++i_;
      if (!digits()) return problem("expected an exponent");
    }
    out->kind = JsonValue::Kind::kNumber;
    out->number = std::strtod(s_.substr(start, i_ - start).c_str(), nullptr);
    return true;
  }

  const std::string& s_;
  std::size_t i_ = 0;
  std::string error_;
};

}  // namespace

// A value that is no object has no members, so it too answers with kNull instead of failing.
const JsonValue& JsonValue::operator[](const std::string& key) const {
  auto it = members.find(key);
  return it == members.end() ? kNull : it->second;
}

const JsonValue& JsonValue::operator[](std::size_t index) const {
  return index < items.size() ? items[index] : kNull;
}

bool read_json(const std::string& text, JsonValue* out, std::string* error) {
  Reader r(text);
  *out = JsonValue();
  // On failure out may hold the part read so far; error is written only then.
  if (r.document(out)) return true;
  *error = r.error();
  return false;
}

}  // namespace kxqm::test
