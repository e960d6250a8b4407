// json_reader.h: a strict reader of JSON text for tests that check what
// kxqm prints with --json: it refuses anything that is not one well-formed
// JSON value, and gives back the value to look into.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kxqm::test {

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;  // strings, UTF-8
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // The member key of an object; a null value when there is none.
  const JsonValue& operator[](const std::string& key) const;
  const JsonValue& operator[](std::size_t index) const;
};

// Reads text as exactly one JSON value (blanks around it allowed); false
// with a note in *error on anything else.
bool read_json(const std::string& text, JsonValue* out, std::string* error);

}  // namespace kxqm::test
