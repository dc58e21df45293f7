// Helpers every route group uses: the form reader, integer parsing, file reading, plain-text
// rejections.
#include <httplib.h>

#include <charconv>
#include <fstream>
#include <sstream>

#include "service.h"

namespace brim::service {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one form component ('+' is a space, %XX a byte); nothing on a broken escape.
std::optional<std::string> decodeComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Two characters must follow the percent sign. For "%4" the size is 2 and i is 0, so 0 + 2
      // >= 2 refuses it before text[i + 2] is read.
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // "%2B" gives 2 * 16 + 11 = 43, the byte for '+'.
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// Splits at '&' and the first '=' before decoding, so an encoded "%26" or "%3D" stays part of its
// name or value. Empty pairs are skipped and a name without '=' gets an empty value: "a=1&&b"
// yields a = "1" and b = "".
std::optional<std::map<std::string, std::string>> parseForm(std::string_view body) {
  std::map<std::string, std::string> fields;
  while (!body.empty()) {
    std::size_t amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    auto name = decodeComponent(pair.substr(0, eq));
    auto value = decodeComponent(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (!name || !value || name->empty()) return std::nullopt;
    // Names are compared after decoding, so "a=1&%61=2" counts as the same field twice.
    if (!fields.emplace(std::move(*name), std::move(*value)).second) return std::nullopt;
  }
  return fields;
}

bool isFormRequest(const httplib::Request& request) {
  std::string type = request.get_header_value("Content-Type");
  // Only the start is compared, so a parameter such as "; charset=UTF-8" may follow.
  return type.rfind("application/x-www-form-urlencoded", 0) == 0;
}

std::optional<std::string> readFileUpTo(const std::filesystem::path& file, std::uintmax_t maxBytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  auto size = std::filesystem::file_size(file, ec);
  if (ec || size > maxBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // Catches a file that could not be opened. An empty file passes and gives an empty string.
  if (!in && !in.eof()) return std::nullopt;
  return text.str();
}

void reject(httplib::Response& response, int status, const std::string& reason) {
  response.status = status;
  response.set_content(reason + "\n", "text/plain; charset=utf-8");
}

std::optional<long long> parseInteger(std::string_view text, long long lo, long long hi) {
  // Twenty characters are enough for the longest 64-bit value, "-9223372036854775808".
  if (text.empty() || text.size() > 20) return std::nullopt;
  if (text[0] == '+' || (text[0] == '-' && lo >= 0)) return std::nullopt;
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow sets ec, and trailing characters leave end short of the text's end, so "12a" is
  // refused.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < lo || value > hi) return std::nullopt;
  return value;
}

}  // namespace brim::service
