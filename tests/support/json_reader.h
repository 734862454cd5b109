// A small strict JSON reader for the tests of vldstr's JSON and SARIF reports: it refuses
// anything RFC 8259 does not allow (text that is not UTF-8, control bytes in strings, trailing
// commas, text behind the value), so that a report it reads is one every JSON tool reads.
#ifndef VLDSTRC_TESTS_JSON_READER_H_
#define VLDSTRC_TESTS_JSON_READER_H_

#include <map>
#include <string>
#include <vector>

// One JSON value; `text` holds a string's UTF-8 or a number's spelling.
struct JsonValue {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // The member `name` of an object, or nullptr when it has none (or is no object).
  const JsonValue* member(const std::string& name) const;
};

// Reads `text`, which must hold exactly one JSON value (white space around it allowed); false
// with the offset and reason in `error` when it is no JSON.
bool read_json(const std::string& text, JsonValue* value, std::string* error);

#endif  // VLDSTRC_TESTS_JSON_READER_H_
