// JSON of plain records (platform/json.h): round trips of a record tree, bit-exact floats,
// lenient member handling, integer and type rules, malformed documents, error positions and
// the writer's escaping.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/json.h"
#include "platform/log.h"

namespace {

using brim::fromJson;
using brim::JsonError;
using brim::toJson;

// A record lists its members once, in a fields() template that calls the visitor with each name
// and a reference to the member. Reading and writing both go through this list, and the writer
// puts the members out in the order of the calls.
struct Vec {
  float x = 0;
  float y = 0;
  template <class V>
  void fields(V& v) {
    v("x", x);
    v("y", y);
  }
  bool operator==(const Vec&) const = default;
};

// Holds another record, so that nesting and paths such as items[2].pos.x can be tested.
struct Item {
  std::string name;
  std::int32_t count = 0;
  bool on = false;
  Vec pos;
  template <class V>
  void fields(V& v) {
    v("name", name);
    v("count", count);
    v("on", on);
    v("pos", pos);
  }
  bool operator==(const Item&) const = default;
};

// Covers the kinds of member the tests need: text, numbers, a flag, a nested record, lists and an
// optional. Several defaults are not zero, so a reader that cleared absent members would be
// noticed.
struct Tree {
  std::string title = "untitled";
  std::int32_t level = 1;
  float ratio = 0.5f;
  bool enabled = true;
  Vec origin{2, 3};
  std::vector<Item> items;
  std::vector<float> values;
  std::optional<std::int32_t> maybe;
  std::int64_t big = 0;
  double precise = 0;
  template <class V>
  void fields(V& v) {
    v("title", title);
    v("level", level);
    v("ratio", ratio);
    v("enabled", enabled);
    v("origin", origin);
    v("items", items);
    v("values", values);
    v("maybe", maybe);
    v("big", big);
    v("precise", precise);
  }
  bool operator==(const Tree&) const = default;
};

// Has no operator==, as the tests compare the bits of f: with ==, -0.0 and 0.0 would count as
// equal.
struct OneFloat {
  float f = 0;
  template <class V>
  void fields(V& v) {
    v("f", f);
  }
};

// The defaults of 7 show whether a member was left alone or set to zero.
struct OneInt {
  std::int32_t i = 7;
  std::int64_t l = 7;
  template <class V>
  void fields(V& v) {
    v("i", i);
    v("l", l);
  }
};

struct D {
  double d = 0;
  template <class V>
  void fields(V& v) {
    v("d", d);
  }
};

// Member `name` of `text` as read by nlohmann-json, which keeps "-0" or "5" as an integer.
double otherReader(const std::string& text, const char* name) {
  // The last argument turns exceptions off, so a malformed text gives a discarded value instead of
  // a throw.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  const nlohmann::json& v = j[name];
  // An integer has no negative zero, so "-0" would lose its sign here. That is why the writer is
  // expected to put "-0.0".
  if (v.is_number_integer()) return static_cast<double>(v.get<std::int64_t>());
  return v.get<double>();
}

struct S {
  std::string s;
  template <class V>
  void fields(V& v) {
    v("s", s);
  }
};

// Fills each member with an awkward value: a title with quotes, a backslash, multi-byte UTF-8 and
// control characters, floats without an exact decimal form, an empty name, and integers at the
// ends of their ranges.
Tree sampleTree() {
  Tree t;
  t.title = "Level \"one\" \\ \xC3\xA9\xE6\xB0\xB4\xF0\x9F\x99\x82 tab\there\nnul\x01";
  t.level = -42;
  t.ratio = 0.1f;
  t.enabled = false;
  t.origin = {-1.5f, 1e-7f};
  t.items = {{"glass", 3, true, {1.25f, -2}}, {"", 0, false, {}}, {"tap", 2147483647, true, {1 / 3.f, 7}}};
  t.values = {0.1f, -0.0f, 3.4028235e38f};
  t.maybe = 5;
  // Written as a subtraction because 9223372036854775808 does not fit a long long literal, even
  // with a minus in front.
  t.big = -9223372036854775807LL - 1;
  t.precise = 0.1;
  return t;
}

TEST(Json, RecordTreeRoundTripsFieldByField) {
  Tree original = sampleTree();
  std::string text = toJson(original);
  JsonError error;
  auto back = fromJson<Tree>(text, &error);
  ASSERT_TRUE(back) << error.message << "\n" << text;
  EXPECT_EQ(*back, original);
  // Comparing the texts also catches what == on the records misses, such as the lost sign of the
  // -0.0f in values.
  EXPECT_EQ(toJson(*back), text);
  EXPECT_EQ(text.find_first_of("\n\r\t"), std::string::npos);  // escaped inside the title
  EXPECT_EQ(toJson(Tree{}),  // compact: nothing between tokens
            R"({"title":"untitled","level":1,"ratio":0.5,"enabled":true,"origin":{"x":2,"y":3},)"
            R"("items":[],"values":[],"maybe":null,"big":0,"precise":0})");
}

TEST(Json, WritesShortestFloatsAndReadsThemBackBitExactly) {
  struct Case {
    float value;
    const char* text;
  };
  // The text has as few digits as still give the same float: a third needs eight, the smallest
  // subnormal only one. Whole numbers go without a fraction, apart from negative zero, which would
  // otherwise lose its sign in a reader that takes it for an integer.
  const Case cases[] = {
      {0.1f, "0.1"},
      {1e-7f, "1e-07"},
      {3.4028235e38f, "3.4028235e+38"},
      {-0.0f, "-0.0"},
      {1.0f, "1"},
      {1 / 3.f, "0.33333334"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::min(), "1.1754944e-38"},
      {1e-40f, "1e-40"},
      {16777216.f, "16777216"},
      {-123.456f, "-123.456"},
  };
  for (const Case& c : cases) {
    std::string text = toJson(OneFloat{c.value});
    EXPECT_EQ(text, std::string(R"({"f":)") + c.text + "}");
    auto back = fromJson<OneFloat>(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back->f), std::bit_cast<std::uint32_t>(c.value)) << text;
    // Another reader, which keeps a number without a fraction or exponent as an integer, gets the
    // same number back too.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(otherReader(text, "f"))),
              std::bit_cast<std::uint32_t>(c.value))
        << text;
  }
}

TEST(Json, EveryKindOfFloatRoundTripsBitExactly) {
  // The fixed seed gives the same floats in each run, so a failure can be repeated.
  std::mt19937 rng(1234);
  for (int n = 0; n < 100000; ++n) {
    // Random bits rather than random values spread the samples over all exponents and both signs,
    // subnormals included.
    std::uint32_t bits = rng();
    float f = std::bit_cast<float>(bits);
    // NaN and infinity have no JSON form, so they cannot make the round trip; another test covers
    // how they are written.
    if (!std::isfinite(f)) continue;
    std::string text = toJson(OneFloat{f});
    auto back = fromJson<OneFloat>(text);
    ASSERT_TRUE(back) << text;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(back->f), bits) << text;
  }
}

TEST(Json, FloatFieldsAcceptEveryJsonNumberForm) {
  struct Case {
    const char* text;
    float value;
  };
  // Too small a number becomes zero and keeps its sign. 16777217 lies midway between the floats
  // 16777216 and 16777218 and goes to the even one. 1.000000059604644775390625 is midway between 1
  // and the next float, so the extra digits ending in 1 must tip it up to 1.00000012. The last row
  // lies just below the point where rounding would leave the float range.
  const Case cases[] = {
      {R"({"f":5})", 5.f},           {R"({"f":-5})", -5.f},          {R"({"f":1E2})", 100.f},
      {R"({"f":2.5e-1})", 0.25f},    {R"({"f":1e-50})", 0.f},        {R"({"f":-1e-50})", -0.f},
      {R"({"f":-0.0})", -0.f},       {R"({"f":16777217})", 16777216.f},
      {R"({"f":123456789012345678901234567890})", 1.2345679e29f},
      // Decimals just off a midpoint between two floats, which a detour through double would
      // round onto the midpoint and then to the wrong neighbour.
      {R"({"f":1.000000059604644775390625000001})", 1.00000012f},
      {R"({"f":1.000000178813934326171874999999})", 1.00000012f},
      {R"({"f":3.40282356779733661637539395458142568e38})", 3.4028235e38f},
  };
  for (const Case& c : cases) {
    auto back = fromJson<OneFloat>(c.text);
    ASSERT_TRUE(back) << c.text;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back->f), std::bit_cast<std::uint32_t>(c.value)) << c.text;
  }
}

TEST(Json, DoublesRoundTripBitExactly) {
  // Includes negative zero, the smallest subnormal 5e-324 and a value near the top of the range.
  for (double d : {0.1, -0.0, 1e308, 5e-324, 1.0 / 3, 123456789.123456789}) {
    auto back = fromJson<D>(toJson(D{d}));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back->d), std::bit_cast<std::uint64_t>(d)) << toJson(D{d});
    EXPECT_EQ(std::bit_cast<std::uint64_t>(otherReader(toJson(D{d}), "d")), std::bit_cast<std::uint64_t>(d))
        << toJson(D{d});
  }
}

TEST(Json, AbsentMembersKeepDefaultsAndUnknownOnesAreIgnored) {
  // Unknown members appear at the top level and inside origin, with nested values that the reader
  // has to step over whole.
  auto t = fromJson<Tree>(
      R"({"level":9,"unknown":{"deep":[1,{"x":"y"}],"n":null},"origin":{"y":8,"z":true},)"
      R"("items":[{"name":"a"}],"extra":[[]]})");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->level, 9);
  EXPECT_EQ(t->title, "untitled");
  EXPECT_EQ(t->ratio, 0.5f);
  EXPECT_TRUE(t->enabled);
  // The 2 comes from Tree's initialiser, not from the 0 in Vec: a nested record is read into the
  // object that is already there.
  EXPECT_EQ(t->origin, (Vec{2, 8}));  // x keeps the member's own default
  ASSERT_EQ(t->items.size(), 1u);
  // List elements, in contrast, start out as a default Item.
  EXPECT_EQ(t->items[0], (Item{"a", 0, false, {}}));
  EXPECT_FALSE(t->maybe);

  auto empty = fromJson<Tree>("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, Tree{});
}

TEST(Json, MembersInAnyOrderWithAnyWhiteSpace) {
  // Uses all four JSON white space characters, between tokens and at both ends. The members also
  // come in another order than in fields(), so they must be matched by name.
  auto t = fromJson<Tree>(
      " \r\n\t{ \"items\" :\n[ { \"pos\" : { \"y\" : 2 , \"x\" : 1 } , \"name\" : \"b\" } ] ,\r\n"
      "\t\"maybe\" : null , \"title\":\"t\",\"level\" :3 }\n\n ");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->title, "t");
  EXPECT_EQ(t->level, 3);
  ASSERT_EQ(t->items.size(), 1u);
  EXPECT_EQ(t->items[0].pos, (Vec{1, 2}));
  EXPECT_EQ(t->items[0].name, "b");
  EXPECT_FALSE(t->maybe);
}

TEST(Json, RepeatedMemberLastOneWins) {
  auto t = fromJson<OneInt>(R"({"i":1,"i":2})");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->i, 2);
}

// What counts is the value, not the spelling: 3.0 is whole and accepted, while 1e10 is whole but
// too large for 32 bits and 9.3e18 too large for 64. The rows next to the limits go one past them.
// A null is refused here, though the optional member in Tree takes it.
TEST(Json, IntegerFieldsTakeOnlyWholeNumbersInRange) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t i;
    std::int64_t l;
  };
  const Case cases[] = {
      {R"({"i":3})", true, 3, 7},
      {R"({"i":3.0})", true, 3, 7},
      {R"({"i":-0})", true, 0, 7},
      {R"({"i":-2147483648,"l":-9223372036854775808})", true, INT32_MIN, INT64_MIN},
      {R"({"i":2147483647,"l":9223372036854775807})", true, INT32_MAX, INT64_MAX},
      {R"({"i":2147483648})", false, 0, 0},
      {R"({"i":-2147483649})", false, 0, 0},
      {R"({"l":9223372036854775808})", false, 0, 0},
      {R"({"l":9.3e18})", false, 0, 0},
      {R"({"i":3.5})", false, 0, 0},
      {R"({"i":1e10})", false, 0, 0},
      {R"({"i":"3"})", false, 0, 0},
      {R"({"i":true})", false, 0, 0},
      {R"({"i":null})", false, 0, 0},
      {R"({"i":[3]})", false, 0, 0},
  };
  for (const Case& c : cases) {
    JsonError error;
    auto r = fromJson<OneInt>(c.text, &error);
    ASSERT_EQ(r.has_value(), c.ok) << c.text;
    // The numbers in the failing rows are not compared; those rows only need an error text.
    if (c.ok) {
      EXPECT_EQ(r->i, c.i) << c.text;
      EXPECT_EQ(r->l, c.l) << c.text;
    } else {
      EXPECT_FALSE(error.message.empty()) << c.text;
    }
  }
}

TEST(Json, TypeMismatchNamesTheMemberPath) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The path starts at the root, with list positions counted from zero; an error at the root
  // itself has no path in front. 1e39 is a proper JSON number but lies above the largest float,
  // about 3.4e38.
  const Case cases[] = {
      {R"({"items":[{},{},{"pos":{"x":"a"}}]})", "items[2].pos.x: expected a number"},
      {R"({"values":[1,2,true]})", "values[2]: expected a number"},
      {R"({"items":{}})", "items: expected an array"},
      {R"({"origin":[1,2]})", "origin: expected an object"},
      {R"({"title":5})", "title: expected a string"},
      {R"({"enabled":1})", "enabled: expected true or false"},
      {R"({"level":1.5})", "level: expected a whole number in 32-bit range"},
      {R"({"ratio":1e39})", "ratio: number out of float range"},
      {"[]", "expected an object"},
      {"null", "expected an object"},
      {"\"text\"", "expected an object"},
  };
  for (const Case& c : cases) {
    JsonError error;
    EXPECT_FALSE(fromJson<Tree>(c.text, &error)) << c.text;
    EXPECT_EQ(error.message, c.message) << c.text;
    EXPECT_EQ(error.line, 0u) << c.text;
  }
}

TEST(Json, MalformedDocumentsGiveNoRecord) {
  // Nesting this deep would exhaust the stack of a parser that calls itself for each level without
  // a limit. It is tried unclosed, closed, inside a known member, and with objects in place of
  // arrays.
  const std::string deepOpen(100000, '[');
  const std::string deepClosed = std::string(100000, '[') + std::string(100000, ']');
  const std::string deepObject = [] {
    std::string s;
    for (int i = 0; i < 20000; ++i) s += "{\"a\":";
    s += "1";
    for (int i = 0; i < 20000; ++i) s += "}";
    return s;
  }();
  // The texts with a NUL are built with an explicit length, since a plain C string would end at
  // the NUL. For example, {"title":"a, NUL, b"} is 15 bytes.
  const std::string cases[] = {
      "",
      " \n ",
      "{",
      "}",
      "{\"x\":}",
      "nul",
      "{\"title\":\"abc",
      "{\"title\":\"abc\"",
      "{\"title\":\"abc\",",
      "{\"level\":1,}",
      "{\"level\" 1}",
      "{'level':1}",
      "{level:1}",
      "{\"level\":01}",
      "{\"level\":-}",
      "{\"level\":NaN}",
      "{\"ratio\":Infinity}",
      "{\"ratio\":1e999}",
      "{\"precise\":-1e999}",
      "{}x",
      "{}{}",
      "{/*c*/}",
      deepOpen,
      deepClosed,
      "{\"items\":" + deepClosed + "}",
      deepObject,
      std::string("{\"title\":\"a\0b\"}", 15),
      std::string("{\"level\":1}\0", 12),
      std::string("\0", 1),
      "{\"title\":\"\xFF\"}",
      "{\"title\":\"\xC0\xAF\"}",          // overlong '/'
      "{\"title\":\"\xED\xA0\x80\"}",      // a UTF-16 surrogate in UTF-8
      "{\"title\":\"\xE6\xB0\"}",          // truncated sequence
      "{\"title\":\"\\ud800\"}",           // lone surrogate escape
      "{\"title\":\"\\x41\"}",
      "{\"title\":\"tab\there\"}",         // raw control character
      "\xEF\xBB\xBF\xEF\xBB\xBF{}",        // two byte-order marks
      "\x80{}",
  };
  for (const std::string& text : cases) {
    JsonError error;
    std::optional<Tree> r;
    ASSERT_NO_FATAL_FAILURE(r = fromJson<Tree>(text, &error));
    // Shows only the first 40 characters, as some of these texts are 200000 long.
    EXPECT_FALSE(r) << testing::PrintToString(text.substr(0, 40));
    EXPECT_FALSE(error.message.empty()) << testing::PrintToString(text.substr(0, 40));
    // The position may equal the size, when the text ends too early.
    EXPECT_LE(error.byte, text.size());
    // The message must stay printable ASCII even when the document holds control characters or
    // broken UTF-8, so it can go into a log as it is.
    for (char c : error.message) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << error.message;
  }
}

TEST(Json, MangledDocumentsNeverCrash) {
  const std::string valid = toJson(sampleTree());
  std::mt19937 rng(99);
  // The literal ends with a NUL of its own plus the one the compiler adds. The "sizeof pieces - 1"
  // below drops only the added one, so NUL is among the characters tried.
  const char pieces[] = "{}[]\":,0-1e.5 \\nulltruefalse\x80\xFF\0";
  for (int n = 0; n < 5000; ++n) {
    std::string text = valid;
    // Makes one to four edits per text, each an insertion, a cut of up to eight bytes, or an
    // overwrite.
    for (int edits = 1 + static_cast<int>(rng() % 4); edits > 0; --edits) {
      // The + 1 allows an insertion at the very end and avoids a division by zero if the text is
      // empty. The other two edits skip that position, as there is no character to change.
      std::size_t at = rng() % (text.size() + 1);
      char c = pieces[rng() % (sizeof pieces - 1)];
      switch (rng() % 3) {
        case 0: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
        case 1: if (at < text.size()) text.erase(at, 1 + rng() % 8); break;
        default: if (at < text.size()) text[at] = c; break;
      }
    }
    JsonError error;
    auto r = fromJson<Tree>(text, &error);
    // Either outcome is accepted, because an edit such as a changed digit leaves the document
    // valid. A refusal must come with a message.
    if (r) {
      auto again = fromJson<Tree>(toJson(*r));  // whatever was read writes and reads back
      ASSERT_TRUE(again) << text;
    } else {
      ASSERT_FALSE(error.message.empty()) << text;
    }
  }
}

TEST(Json, SyntaxErrorReportsItsPosition) {
  struct Case {
    std::string text;
    std::size_t byte, line, column;
  };
  const Case cases[] = {
      {"{\"x\":}", 5, 1, 6},
      {"{\n  \"level\": 3,\n  \"title\": }", 27, 3, 12},
      {"{\"level\":1}\n\n  x", 15, 3, 3},
      {"{", 1, 1, 2},  // the end of the text
      {"", 0, 1, 1},
  };
  for (const Case& c : cases) {
    JsonError error;
    EXPECT_FALSE(fromJson<Tree>(c.text, &error));
    EXPECT_EQ(error.byte, c.byte) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_EQ(error.column, c.column) << c.text;
    EXPECT_NE(error.message.find("line " + std::to_string(c.line) + ", column " + std::to_string(c.column)),
              std::string::npos)
        << error.message;
  }

  JsonError deep;
  // The object already takes one level, so the last of the kJsonMaxDepth brackets is the first one
  // too deep. Five bytes come before the brackets, which puts it at 5 + kJsonMaxDepth - 1.
  EXPECT_FALSE(fromJson<Tree>("{\"a\":" + std::string(brim::kJsonMaxDepth, '['), &deep));
  EXPECT_EQ(deep.byte, 5 + brim::kJsonMaxDepth - 1);  // the bracket that goes one level too deep
  EXPECT_NE(deep.message.find("nesting deeper than"), std::string::npos);
}

TEST(Json, WriterEscapesTextsAndKeepsUtf8) {
  EXPECT_EQ(toJson(S{std::string("q\"b\\s/\n\t\x01\x1F\x7F\0z", 13)}),
            R"({"s":"q\"b\\s/\u000a\u0009\u0001\u001f)"
            "\x7F"
            R"(\u0000z"})");
  // Characters of two, three and four bytes, ending with U+10FFFF, the highest code point there
  // is.
  const std::string utf8 = "\xC3\xA9\xE6\xB0\xB4\xF0\x9F\x99\x82\xF4\x8F\xBF\xBF";
  EXPECT_EQ(toJson(S{utf8}), "{\"s\":\"" + utf8 + "\"}");

  brim::log::Capture log;
  // The literal is split because a hex escape swallows the hex digits that follow it: "\xFFb"
  // would be read as one escape. Each bad byte is replaced separately, so the cut-off sequence
  // after c gives two replacement characters.
  std::string bad = toJson(S{"a\xFF" "b\xC0\xAF" "c\xE6\xB0"});
  EXPECT_EQ(bad, "{\"s\":\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD\"}");
  EXPECT_TRUE(log.has("JSON writer: invalid UTF-8 in a text was written as U+FFFD"));
  auto back = fromJson<S>(bad);
  ASSERT_TRUE(back);  // whatever went in, the output reads back
  EXPECT_EQ(back->s, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD");

  auto nul = fromJson<S>(toJson(S{std::string("a\0b", 3)}));
  ASSERT_TRUE(nul);
  EXPECT_EQ(nul->s, std::string("a\0b", 3));
}

TEST(Json, NonFiniteNumbersAreWrittenAsZeroWithAWarning) {
  brim::log::Capture log;
  Tree t;
  t.ratio = std::numeric_limits<float>::quiet_NaN();
  t.values = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  t.precise = std::numeric_limits<double>::quiet_NaN();
  std::string text = toJson(t);
  // The pattern includes the comma after the 0, so a value such as 0.5 would not match.
  EXPECT_NE(text.find(R"("ratio":0,)"), std::string::npos);
  EXPECT_NE(text.find(R"("values":[0,0])"), std::string::npos);
  EXPECT_NE(text.find(R"("precise":0})"), std::string::npos);
  EXPECT_TRUE(log.has("JSON writer: a NaN or infinite number was written as 0"));
  // The text must still be a valid document, which a bare NaN would not be.
  EXPECT_TRUE(fromJson<Tree>(text));
}

TEST(Json, CursorReadsAnyDocument) {
  auto doc = brim::JsonDocument::parse(R"({"a":[1,"two",{"b":false}],"c":null,"a2":-0.5})");
  ASSERT_TRUE(doc);
  brim::JsonIn root = doc->root();
  ASSERT_TRUE(root.isObject());
  ASSERT_EQ(root.size(), 3u);
  // A position counts the members in document order and gives access to their names, while
  // member() looks one up by name.
  EXPECT_EQ(root[1].key(), "c");
  EXPECT_TRUE(root[1].isNull());
  brim::JsonIn a = root.member("a");
  ASSERT_TRUE(a.isArray());
  ASSERT_EQ(a.size(), 3u);
  std::int32_t one = 0;
  std::string two;
  bool b = true;
  EXPECT_TRUE(a[0].read(one));
  EXPECT_EQ(one, 1);
  // A read of the wrong kind returns false and does not convert, so the number 1 is not taken as a
  // text.
  EXPECT_FALSE(a[0].read(two));
  EXPECT_TRUE(a[1].read(two));
  EXPECT_EQ(two, "two");
  EXPECT_TRUE(a[2].member("b").read(b));
  EXPECT_FALSE(b);
  double half = 0;
  EXPECT_TRUE(root.member("a2").read(half));
  EXPECT_EQ(half, -0.5);
  // The same member was just read as a double; -0.5 is not whole, so the integer read refuses it.
  EXPECT_FALSE(root.member("a2").read(one));
  EXPECT_FALSE(root.member("missing").valid());
  // The list has three elements, so index 3 is the first one past the end.
  EXPECT_FALSE(a[3].valid());
  EXPECT_FALSE(a.member("x").valid());
  // Stepping on from an invalid cursor gives another invalid one, so a whole chain can be written
  // without checks and only the final read tells that something was absent.
  EXPECT_FALSE(root.member("missing")[0].member("y").read(one));
}

}  // namespace
