#include "platform/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace brim {
namespace detail {

// One value of a parsed document. Strings, member names and the decimal text of non-integer
// numbers live in the tree's arena; the children of an array or object are contiguous.
enum class NodeKind : std::uint8_t { Null, Bool, Int, UInt, Float, String, Array, Object };

struct Node {
  NodeKind kind = NodeKind::Null;
  bool boolean = false;
  std::uint32_t keyOff = 0, keyLen = 0;  // member name, for members of an object
  std::uint32_t a = 0, b = 0;            // String/Float: arena text; Array/Object: first child, count
  union {
    std::int64_t i;
    std::uint64_t u;
    double d = 0;
  };
};

struct JsonTree {
  std::vector<Node> nodes;
  std::string arena;
  std::uint32_t root = 0;

  std::string_view text(std::uint32_t off, std::uint32_t len) const {
    return std::string_view(arena.data() + off, len);
  }
};

namespace {

// Builds a JsonTree from nlohmann's SAX events. Values are collected on `pending` until their
// container closes; then the container's children move, contiguous, to the final node list.
class TreeBuilder {
 public:
  using json = nlohmann::json;

  explicit TreeBuilder(JsonTree& tree) : tree_(tree) {}

  bool null() { return push(Node{}); }
  bool boolean(bool v) {
    Node n;
    n.kind = NodeKind::Bool;
    n.boolean = v;
    return push(n);
  }
  bool number_integer(json::number_integer_t v) {
    // The lexer reports only numbers written with a minus sign here, so 0 is "-0": keep it as
    // a float so that its sign survives into float fields.
    if (v == 0) return pushFloat(-0.0, "-0");
    Node n;
    n.kind = NodeKind::Int;
    n.i = v;
    return push(n);
  }
  bool number_unsigned(json::number_unsigned_t v) {
    Node n;
    n.kind = NodeKind::UInt;
    n.u = v;
    return push(n);
  }
  bool number_float(json::number_float_t v, const json::string_t& text) { return pushFloat(v, text); }
  bool string(json::string_t& v) {
    Node n;
    n.kind = NodeKind::String;
    n.a = append(v);
    n.b = static_cast<std::uint32_t>(v.size());
    return push(n);
  }
  bool binary(json::binary_t&) { return false; }  // not produced by the JSON lexer
  bool key(json::string_t& v) {
    keyOff_ = append(v);
    keyLen_ = static_cast<std::uint32_t>(v.size());
    return true;
  }
  bool start_object(std::size_t) { return open(NodeKind::Object); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(NodeKind::Array); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    errorPosition = position;
    errorText = e.what();
    return false;
  }

  /// After a successful parse: places the root.
  void finish() {
    tree_.nodes.push_back(pending_.back());
    tree_.root = static_cast<std::uint32_t>(tree_.nodes.size() - 1);
  }

  bool tooDeep = false;
  std::size_t errorPosition = 0;
  std::string errorText;

 private:
  std::uint32_t append(std::string_view s) {
    auto off = static_cast<std::uint32_t>(tree_.arena.size());
    tree_.arena.append(s);
    return off;
  }
  bool pushFloat(double v, std::string_view text) {
    Node n;
    n.kind = NodeKind::Float;
    n.d = v;
    n.a = append(text);
    n.b = static_cast<std::uint32_t>(text.size());
    return push(n);
  }
  bool push(Node n) {
    n.keyOff = keyOff_;
    n.keyLen = keyLen_;
    keyOff_ = keyLen_ = 0;
    pending_.push_back(n);
    return true;
  }
  bool open(NodeKind kind) {
    if (open_.size() >= kJsonMaxDepth) {
      tooDeep = true;
      return false;
    }
    Node n;
    n.kind = kind;
    push(n);
    open_.push_back(pending_.size() - 1);
    return true;
  }
  bool close() {
    std::size_t at = open_.back();
    open_.pop_back();
    Node& c = pending_[at];
    c.a = static_cast<std::uint32_t>(tree_.nodes.size());
    c.b = static_cast<std::uint32_t>(pending_.size() - at - 1);
    tree_.nodes.insert(tree_.nodes.end(), pending_.begin() + static_cast<std::ptrdiff_t>(at + 1),
                       pending_.end());
    pending_.resize(at + 1);
    return true;
  }

  JsonTree& tree_;
  std::vector<Node> pending_;
  std::vector<std::size_t> open_;  // positions in pending_ of the containers still open
  std::uint32_t keyOff_ = 0, keyLen_ = 0;
};

// Keeps log lines and messages plain ASCII whatever bytes the document held.
std::string asciiOnly(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || u < 0x20) c = '?';
  }
  return out;
}

void locate(std::string_view text, std::size_t byte, JsonError& error) {
  error.byte = std::min(byte, text.size());
  error.line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < error.byte; ++i) {
    if (text[i] == '\n') {
      ++error.line;
      lineStart = i + 1;
    }
  }
  error.column = error.byte - lineStart + 1;
}

// Where nesting first goes deeper than the limit (outside strings).
std::size_t depthErrorByte(std::string_view text) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kJsonMaxDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return text.size();
}

const Node* node(const JsonTree* tree, std::uint32_t index) {
  return tree ? &tree->nodes[index] : nullptr;
}

// A whole number in [lo, hi]; doubles must be integral and inside the range.
bool wholeNumber(const Node* n, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
  if (!n) return false;
  switch (n->kind) {
    case NodeKind::Int:
      if (n->i < lo || n->i > hi) return false;
      out = n->i;
      return true;
    case NodeKind::UInt:
      if (n->u > static_cast<std::uint64_t>(hi)) return false;
      out = static_cast<std::int64_t>(n->u);
      return true;
    case NodeKind::Float: {
      double d = n->d;
      // 2^63 is exactly representable; every double below it converts without overflow.
      if (!(d == std::trunc(d)) || d < static_cast<double>(lo) || d >= 9223372036854775808.0) return false;
      auto v = static_cast<std::int64_t>(d);
      if (v > hi) return false;
      out = v;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

std::string ReadContext::message() const {
  std::string out;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (!out.empty() && (*it)[0] != '[') out += '.';
    out += *it;
  }
  if (out.empty()) return what;
  return asciiOnly(out) + ": " + what;
}

}  // namespace detail

using detail::Node;
using detail::NodeKind;

// --- JsonIn -------------------------------------------------------------------------------------

JsonIn::Kind JsonIn::kind() const {
  const Node* n = detail::node(tree_, index_);
  if (!n) return Kind::None;
  switch (n->kind) {
    case NodeKind::Null: return Kind::Null;
    case NodeKind::Bool: return Kind::Bool;
    case NodeKind::Int:
    case NodeKind::UInt:
    case NodeKind::Float: return Kind::Number;
    case NodeKind::String: return Kind::String;
    case NodeKind::Array: return Kind::Array;
    case NodeKind::Object: return Kind::Object;
  }
  return Kind::None;
}

JsonIn JsonIn::member(std::string_view name) const {
  const Node* n = detail::node(tree_, index_);
  if (!n || n->kind != NodeKind::Object) return {};
  const char* arena = tree_->arena.data();
  for (std::uint32_t j = n->b; j > 0; --j) {
    std::uint32_t child = n->a + j - 1;
    const Node& m = tree_->nodes[child];
    if (m.keyLen == name.size() && std::memcmp(arena + m.keyOff, name.data(), name.size()) == 0) {
      return JsonIn(tree_, child);
    }
  }
  return {};
}

std::size_t JsonIn::size() const {
  const Node* n = detail::node(tree_, index_);
  if (!n || (n->kind != NodeKind::Array && n->kind != NodeKind::Object)) return 0;
  return n->b;
}

JsonIn JsonIn::operator[](std::size_t i) const {
  if (i >= size()) return {};
  return JsonIn(tree_, tree_->nodes[index_].a + static_cast<std::uint32_t>(i));
}

std::string_view JsonIn::key() const {
  const Node* n = detail::node(tree_, index_);
  if (!n) return {};
  return tree_->text(n->keyOff, n->keyLen);
}

bool JsonIn::read(std::int32_t& out) const {
  std::int64_t v = 0;
  if (!detail::wholeNumber(detail::node(tree_, index_), std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max(), v)) {
    return false;
  }
  out = static_cast<std::int32_t>(v);
  return true;
}

bool JsonIn::read(std::int64_t& out) const {
  return detail::wholeNumber(detail::node(tree_, index_), std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::int64_t>::max(), out);
}

bool JsonIn::read(float& out) const {
  const Node* n = detail::node(tree_, index_);
  if (!n) return false;
  switch (n->kind) {
    case NodeKind::Int: out = static_cast<float>(n->i); return true;
    case NodeKind::UInt: out = static_cast<float>(n->u); return true;
    case NodeKind::Float: {
      // The double is the decimal rounded once. Rounding it again to float gives the float
      // nearest the decimal unless the double sits exactly on a midpoint between two floats
      // (midpoints are doubles, so rounding to double can land on one but never cross one);
      // that rare tie, and values beyond float range, are read again from the decimal text.
      double d = n->d;
      if (std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())) {
        auto f = static_cast<float>(d);
        if (static_cast<double>(f) == d) {
          out = f;
          return true;
        }
        float g = std::nextafter(f, static_cast<float>(d) < d ? std::numeric_limits<float>::infinity()
                                                              : -std::numeric_limits<float>::infinity());
        if ((static_cast<double>(f) + static_cast<double>(g)) / 2 != d) {
          out = f;
          return true;
        }
      }
      std::string_view text = tree_->text(n->a, n->b);
      float v = 0;
      auto r = std::from_chars(text.data(), text.data() + text.size(), v);
      if (r.ec == std::errc() && r.ptr == text.data() + text.size()) {
        out = v;
        return true;
      }
      if (r.ec == std::errc::result_out_of_range && std::fabs(n->d) < 1.0) {
        out = static_cast<float>(n->d);  // below the smallest float: 0 (signed) or a denormal
        return true;
      }
      return false;  // beyond float range
    }
    default: return false;
  }
}

bool JsonIn::read(double& out) const {
  const Node* n = detail::node(tree_, index_);
  if (!n) return false;
  switch (n->kind) {
    case NodeKind::Int: out = static_cast<double>(n->i); return true;
    case NodeKind::UInt: out = static_cast<double>(n->u); return true;
    case NodeKind::Float: out = n->d; return true;
    default: return false;
  }
}

bool JsonIn::read(bool& out) const {
  const Node* n = detail::node(tree_, index_);
  if (!n || n->kind != NodeKind::Bool) return false;
  out = n->boolean;
  return true;
}

bool JsonIn::read(std::string& out) const {
  const Node* n = detail::node(tree_, index_);
  if (!n || n->kind != NodeKind::String) return false;
  out.assign(tree_->text(n->a, n->b));
  return true;
}

// --- JsonDocument -------------------------------------------------------------------------------

JsonDocument::JsonDocument() : tree_(std::make_unique<detail::JsonTree>()) {}
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;
JsonDocument::~JsonDocument() = default;

JsonIn JsonDocument::root() const { return JsonIn(tree_.get(), tree_->root); }

std::optional<JsonDocument> JsonDocument::parse(std::string_view text, JsonError* error) {
  auto fail = [&](std::string message, std::size_t byte) -> std::optional<JsonDocument> {
    if (error) {
      *error = JsonError{};
      error->message = std::move(message);
      detail::locate(text, byte, *error);
    }
    return std::nullopt;
  };
  // Offsets in the tree are 32-bit; no document of the game comes near this.
  if (text.size() >= (std::size_t{1} << 31)) return fail("document too large", 0);
  // nlohmann's lexer takes a NUL byte for the end of the input and would ignore what follows;
  // JSON text never holds one (inside strings it must be escaped).
  if (const void* nul = text.empty() ? nullptr : std::memchr(text.data(), 0, text.size())) {
    auto byte = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
    JsonError where;
    detail::locate(text, byte, where);
    return fail("syntax error at line " + std::to_string(where.line) + ", column " +
                    std::to_string(where.column) + ": NUL byte in the text",
                byte);
  }
  try {
    JsonDocument doc;
    doc.tree_->arena.reserve(text.size() / 2);
    doc.tree_->nodes.reserve(text.size() / 16 + 4);
    detail::TreeBuilder builder(*doc.tree_);
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder)) {
      if (builder.tooDeep) {
        return fail("nesting deeper than " + std::to_string(kJsonMaxDepth) + " levels",
                    detail::depthErrorByte(text));
      }
      // nlohmann counts the characters read, the offending one included.
      std::size_t byte = builder.errorPosition > 0 ? builder.errorPosition - 1 : 0;
      std::string what = builder.errorText;
      if (auto at = what.find("] "); at != std::string::npos) what.erase(0, at + 2);
      if (what.rfind("parse error", 0) == 0) {
        if (auto at = what.find(": "); at != std::string::npos) what.erase(0, at + 2);
      }
      JsonError where;
      detail::locate(text, byte, where);
      return fail("syntax error at line " + std::to_string(where.line) + ", column " +
                      std::to_string(where.column) + ": " + detail::asciiOnly(what),
                  byte);
    }
    builder.finish();
    return doc;
  } catch (const std::bad_alloc&) {
    return fail("out of memory while parsing", 0);
  } catch (const std::exception& e) {
    return fail("cannot parse: " + detail::asciiOnly(e.what()), 0);
  }
}

namespace detail {

bool readDocument(std::string_view text, JsonError* error, void* out,
                  bool (*read)(JsonIn root, void* out, ReadContext& ctx)) {
  try {
    auto doc = JsonDocument::parse(text, error);
    if (!doc) return false;
    ReadContext ctx;
    if (!read(doc->root(), out, ctx)) {
      if (error) {
        *error = JsonError{};
        error->message = ctx.message();
      }
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    if (error) {
      *error = JsonError{};
      error->message = std::string("cannot read the document: ") + asciiOnly(e.what());
    }
    return false;
  }
}

// --- typed reads with their mismatch texts ------------------------------------------------------

bool readValue(JsonIn in, std::int32_t& out, ReadContext& ctx) {
  if (in.read(out)) return true;
  ctx.expected(in.kind() == JsonIn::Kind::Number ? "expected a whole number in 32-bit range"
                                                 : "expected an integer");
  return false;
}

bool readValue(JsonIn in, std::int64_t& out, ReadContext& ctx) {
  if (in.read(out)) return true;
  ctx.expected(in.kind() == JsonIn::Kind::Number ? "expected a whole number in 64-bit range"
                                                 : "expected an integer");
  return false;
}

bool readValue(JsonIn in, float& out, ReadContext& ctx) {
  if (in.read(out)) return true;
  ctx.expected(in.kind() == JsonIn::Kind::Number ? "number out of float range" : "expected a number");
  return false;
}

bool readValue(JsonIn in, double& out, ReadContext& ctx) {
  if (in.read(out)) return true;
  ctx.expected("expected a number");
  return false;
}

bool readValue(JsonIn in, bool& out, ReadContext& ctx) {
  if (in.read(out)) return true;
  ctx.expected("expected true or false");
  return false;
}

bool readValue(JsonIn in, std::string& out, ReadContext& ctx) {
  if (in.read(out)) return true;
  ctx.expected("expected a string");
  return false;
}

// --- writer -------------------------------------------------------------------------------------

namespace {

template <class Number>
void appendNumber(std::string& out, Number v) {
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

template <class Real>
void appendReal(std::string& out, Real v) {
  if (!std::isfinite(v)) {
    log::warn("JSON writer: a NaN or infinite number was written as 0");
    out += '0';
    return;
  }
  // Negative zero as "-0.0": a reader that takes "-0" for the integer 0 would lose its sign.
  if (v == 0 && std::signbit(v)) {
    out += "-0.0";
    return;
  }
  appendNumber(out, v);  // shortest form that reads back to the same value
}

// Length of the valid UTF-8 sequence starting at s[i] (lead byte >= 0x80), or 0 when invalid.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  auto at = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  auto cont = [](unsigned c) { return (c & 0xC0) == 0x80; };
  unsigned c0 = at(0), c1 = at(1);
  if (c0 >= 0xC2 && c0 <= 0xDF) return cont(c1) ? 2 : 0;
  if (c0 >= 0xE0 && c0 <= 0xEF) {
    unsigned lo = c0 == 0xE0 ? 0xA0 : 0x80, hi = c0 == 0xED ? 0x9F : 0xBF;
    return (c1 >= lo && c1 <= hi && cont(at(2))) ? 3 : 0;
  }
  if (c0 >= 0xF0 && c0 <= 0xF4) {
    unsigned lo = c0 == 0xF0 ? 0x90 : 0x80, hi = c0 == 0xF4 ? 0x8F : 0xBF;
    return (c1 >= lo && c1 <= hi && cont(at(2)) && cont(at(3))) ? 4 : 0;
  }
  return 0;
}

}  // namespace

void writeValue(std::string& out, std::int32_t v) { appendNumber(out, v); }
void writeValue(std::string& out, std::int64_t v) { appendNumber(out, v); }
void writeValue(std::string& out, float v) { appendReal(out, v); }
void writeValue(std::string& out, double v) { appendReal(out, v); }
void writeValue(std::string& out, bool v) { out += v ? "true" : "false"; }

void writeValue(std::string& out, std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  bool replaced = false;
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      if (std::size_t n = utf8Length(s, i)) {
        i += n;
        continue;
      }
    }
    out.append(s.data() + run, i - run);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not valid UTF-8
      replaced = true;
    }
    run = ++i;
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
  if (replaced) log::warn("JSON writer: invalid UTF-8 in a text was written as U+FFFD");
}

void writeKey(std::string& out, std::string_view name) {
  writeValue(out, name);
  out += ':';
}

}  // namespace detail
}  // namespace brim
