// JSON of plain records: a reader and a compact writer.
//
// A record is a plain struct that lists its fields once, in declaration order, in a `fields`
// template that both the reader and the writer visit:
//
//   struct Vector2D {
//     float x = 0;
//     float y = 0;
//     template <class V> void fields(V& v) { v("x", x); v("y", y); }
//   };
//
// `fields` is deliberately a single non-const template: the reader hands it a visitor that
// stores into the members, the writer calls it through a const_cast with a visitor that only
// reads them. So a record lists its members exactly once.
//
// Field types: std::int32_t (int), std::int64_t, float, double, bool, std::string, nested
// records, std::vector<T> and std::optional<T> of any of these.
//
// Reading (`fromJson`): members are found by name in any order (the last one wins when a name
// repeats); an absent member leaves the field at its default; unknown members are ignored; any
// JSON white space is accepted. A member of the wrong JSON type makes the whole document "no
// record": the result is empty and the error names the member path ("levelInfo[3].pos.x:
// expected a number"). An integer field takes only a whole number in its range (3 and 3.0, not
// 3.5 nor 1e10); a float field takes any number in float range (too small a number becomes 0 or
// a denormal). Malformed text (truncated, garbage, a wrong root type, nesting deeper than
// kJsonMaxDepth, a number beyond double range, invalid UTF-8, NUL bytes) also gives an empty
// result. Reading never throws and never logs: the caller writes its own log line.
//
// Writing (`toJson`): compact (no spaces or line breaks), members in declaration order, floats
// and doubles in the shortest form that reads back to the same value (std::to_chars: `1`, `0.1`,
// `1e-07`), except negative zero, written `-0.0` so that readers which take `-0` for the integer 0
// get the same number back; texts with `"`, `\` and control characters escaped (`\u00XX`), UTF-8 passed
// through. JSON has no NaN or infinity: such a value is written as 0 with a warning in the log;
// invalid UTF-8 in a text is written as U+FFFD with a warning, so the output always reads back.
// An empty std::optional is written as null (and reads back empty).
//
// Backed by nlohmann-json's SAX parser feeding a compact tree of our own; the library stays in
// json.cpp. Thread-safe: no shared state.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace brim {

/// Documents nested deeper than this (arrays and objects) are refused as malformed.
inline constexpr std::size_t kJsonMaxDepth = 512;

/// Why a document gave no record. `byte` (0-based), `line` and `column` (1-based) locate a
/// syntax error; for a type mismatch they are 0 and the message names the member path.
struct JsonError {
  std::string message;  ///< what was wrong, in words
  std::size_t byte = 0;  ///< offset of a syntax error in the text, 0-based
  std::size_t line = 0, column = 0;  ///< place of a syntax error, 1-based
};

namespace detail {
struct JsonTree;
}

/// A read-only cursor on one value of a parsed document; cheap to copy. Valid only while the
/// JsonDocument it came from lives. An invalid cursor (absent member, index out of range) reads
/// as nothing: every typed read on it returns false.
class JsonIn {
 public:
  /// The JSON kinds of value.
  enum class Kind { None, Null, Bool, Number, String, Array, Object };

  JsonIn() = default;
  /// Whether the cursor points at a value.
  bool valid() const { return tree_ != nullptr; }
  /// The kind of the value (None for an invalid cursor).
  Kind kind() const;
  /// Whether the value is an object.
  bool isObject() const { return kind() == Kind::Object; }
  /// Whether the value is an array.
  bool isArray() const { return kind() == Kind::Array; }
  /// Whether the value is null.
  bool isNull() const { return kind() == Kind::Null; }

  /// The member with this name (the last one when the name repeats); invalid when absent or
  /// when this is not an object.
  JsonIn member(std::string_view name) const;
  /// Number of elements of an array or members of an object; 0 otherwise.
  std::size_t size() const;
  /// Element i of an array, or member i of an object in document order; invalid when out of range.
  JsonIn operator[](std::size_t i) const;
  /// The member name of a value reached through an object's operator[]; empty otherwise.
  std::string_view key() const;

  /// Typed reads: true and the value on a match, false (out untouched) on a type mismatch.
  bool read(std::int32_t& out) const;
  /// A whole number in int64 range.
  bool read(std::int64_t& out) const;
  /// Any number in float range, rounded once from its decimal text.
  bool read(float& out) const;
  /// Any number.
  bool read(double& out) const;
  /// true or false.
  bool read(bool& out) const;
  /// A string, as UTF-8 bytes.
  bool read(std::string& out) const;

 private:
  friend class JsonDocument;
  JsonIn(const detail::JsonTree* tree, std::uint32_t index) : tree_(tree), index_(index) {}
  const detail::JsonTree* tree_ = nullptr;
  std::uint32_t index_ = 0;
};

/// A parsed JSON document; owns the values that its JsonIn cursors point at. Move-only.
class JsonDocument {
 public:
  /// Parses text; empty (with `error` filled when given) on malformed text. Never throws.
  static std::optional<JsonDocument> parse(std::string_view text, JsonError* error = nullptr);
  /// Takes over another document's values; cursors into them stay valid.
  JsonDocument(JsonDocument&&) noexcept;
  /// Takes over another document's values; this one's are freed.
  JsonDocument& operator=(JsonDocument&&) noexcept;
  ~JsonDocument();
  /// The root value.
  JsonIn root() const;

 private:
  JsonDocument();
  std::unique_ptr<detail::JsonTree> tree_;
};

namespace detail {

/// Collects what went wrong while records are read: the member path, innermost first.
struct ReadContext {
  std::vector<std::string> path;  // reversed: "x", "pos", "[3]", "levelInfo"
  std::string what;               // e.g. "expected a number"
  void expected(const char* text) { what = text; }
  /// "levelInfo[3].pos.x: expected a number".
  std::string message() const;
};

/// Accepts any field: used to recognise record types.
struct FieldProbe {
  template <class F>
  void operator()(std::string_view, F&) {}
};

}  // namespace detail

/// A type that lists its fields with `template <class V> void fields(V&)`.
template <class T>
concept JsonRecord = std::is_class_v<T> && requires(T& t, detail::FieldProbe& p) { t.fields(p); };

namespace detail {

template <class T>
inline constexpr bool kUnsupportedJsonType = false;

// Scalars (json.cpp). Each returns false and sets ctx.what on a mismatch.
bool readValue(JsonIn in, std::int32_t& out, ReadContext& ctx);
bool readValue(JsonIn in, std::int64_t& out, ReadContext& ctx);
bool readValue(JsonIn in, float& out, ReadContext& ctx);
bool readValue(JsonIn in, double& out, ReadContext& ctx);
bool readValue(JsonIn in, bool& out, ReadContext& ctx);
bool readValue(JsonIn in, std::string& out, ReadContext& ctx);

void writeValue(std::string& out, std::int32_t v);
void writeValue(std::string& out, std::int64_t v);
void writeValue(std::string& out, float v);
void writeValue(std::string& out, double v);
void writeValue(std::string& out, bool v);
void writeValue(std::string& out, std::string_view v);
inline void writeValue(std::string& out, const std::string& v) { writeValue(out, std::string_view(v)); }
/// Appends `"name":`.
void writeKey(std::string& out, std::string_view name);

template <class T>
bool readValue(JsonIn, T&, ReadContext&) {
  static_assert(kUnsupportedJsonType<T>, "this field type has no JSON form");
  return false;
}
template <class T>
void writeValue(std::string&, const T&) {
  static_assert(kUnsupportedJsonType<T>, "this field type has no JSON form");
}

// Every overload is declared before any is defined, so each one finds all the others by
// ordinary lookup (records and vectors of records nest in any order).
template <class T>
bool readValue(JsonIn in, std::vector<T>& out, ReadContext& ctx);
template <class T>
bool readValue(JsonIn in, std::optional<T>& out, ReadContext& ctx);
template <JsonRecord T>
bool readValue(JsonIn in, T& out, ReadContext& ctx);
template <class T>
void writeValue(std::string& out, const std::vector<T>& v);
template <class T>
void writeValue(std::string& out, const std::optional<T>& v);
template <JsonRecord T>
void writeValue(std::string& out, const T& record);

template <class T>
bool readValue(JsonIn in, std::vector<T>& out, ReadContext& ctx) {
  if (!in.isArray()) {
    ctx.expected("expected an array");
    return false;
  }
  std::size_t n = in.size();
  std::vector<T> items;
  items.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    T item{};
    if (!readValue(in[i], item, ctx)) {
      const std::string index = std::to_string(i);
      ctx.path.push_back("[" + index + "]");
      return false;
    }
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return true;
}

template <class T>
bool readValue(JsonIn in, std::optional<T>& out, ReadContext& ctx) {
  if (in.isNull()) {
    out.reset();
    return true;
  }
  T value{};
  if (!readValue(in, value, ctx)) return false;
  out = std::move(value);
  return true;
}

/// Visits a record's fields and fills them from the members of one JSON object.
struct ReadVisitor {
  JsonIn object;
  ReadContext& ctx;
  bool ok = true;
  template <class F>
  void operator()(std::string_view name, F& field) {
    if (!ok) return;
    JsonIn m = object.member(name);
    if (!m.valid()) return;  // absent: keep the default
    if (!readValue(m, field, ctx)) {
      ok = false;
      ctx.path.emplace_back(name);
    }
  }
};

template <JsonRecord T>
bool readValue(JsonIn in, T& out, ReadContext& ctx) {
  if (!in.isObject()) {
    ctx.expected("expected an object");
    return false;
  }
  ReadVisitor v{in, ctx};
  out.fields(v);
  return v.ok;
}

template <class T>
void writeValue(std::string& out, const std::vector<T>& v) {
  out += '[';
  bool first = true;
  for (const T& item : v) {
    if (!first) out += ',';
    first = false;
    writeValue(out, item);
  }
  out += ']';
}

template <class T>
void writeValue(std::string& out, const std::optional<T>& v) {
  if (v) {
    writeValue(out, *v);
  } else {
    out += "null";
  }
}

/// Visits a record's fields and appends them as members of one JSON object.
struct WriteVisitor {
  std::string& out;
  bool first = true;
  template <class F>
  void operator()(std::string_view name, const F& field) {
    if (!first) out += ',';
    first = false;
    writeKey(out, name);
    writeValue(out, field);
  }
};

template <JsonRecord T>
void writeValue(std::string& out, const T& record) {
  out += '{';
  WriteVisitor v{out};
  const_cast<T&>(record).fields(v);  // the write visitor only reads the members
  out += '}';
}

/// Parses text and hands the root to `read`; catches allocation failures. Fills `error`.
bool readDocument(std::string_view text, JsonError* error, void* out,
                  bool (*read)(JsonIn root, void* out, ReadContext& ctx));

}  // namespace detail

/// Reads a value (usually a record) from JSON text; empty on malformed text or a type mismatch,
/// with `error` filled when given. Never throws.
template <class T>
std::optional<T> fromJson(std::string_view text, JsonError* error = nullptr) {
  std::optional<T> result;
  auto read = [](JsonIn root, void* out, detail::ReadContext& ctx) {
    auto& slot = *static_cast<std::optional<T>*>(out);
    slot.emplace();
    return detail::readValue(root, *slot, ctx);
  };
  if (!detail::readDocument(text, error, &result, read)) return std::nullopt;
  return result;
}

/// Writes a value (usually a record) as compact JSON text.
template <class T>
std::string toJson(const T& value) {
  std::string out;
  detail::writeValue(out, value);
  return out;
}

}  // namespace brim
