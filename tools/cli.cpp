/*
 * Builds on CLI11 the parsing, number options and error output that the commands share. runCommand
 * makes an app, lets the command's define declare its options and hands the returned action to
 * parseAndRun, which runs it only after a successful parse. The number options check the text with
 * the same parser that later stores it, so a bad number ends as a usage error before its target
 * changes. Usage text travels inside the app as a UsageFormatter, from which parseAndRun takes it
 * back for error messages.
 */
#include "cli.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>

namespace brim::cli {
namespace {

// Prints the command's own usage lines where CLI11 would print its generated "Usage:" line.
class UsageFormatter final : public CLI::Formatter {
 public:
  explicit UsageFormatter(std::string usage) : usage_(std::move(usage)) {
    if (!usage_.empty() && usage_.back() != '\n') usage_ += '\n';
  }
  std::string make_usage(const CLI::App*, std::string) const override { return usage_; }

 private:
  std::string usage_;
};

// The usage lines alone (without the description that may follow them in the usage text).
std::string usageLines(const std::string& usage) {
  // Leading spaces are skipped before a line is tested, so an indented "brimlet help" line is kept
  // and a line of prose is dropped. If no line matches, the whole text comes back.
  std::string out, line;
  std::istringstream in(usage);
  while (std::getline(in, line)) {
    std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos && (line.compare(first, 6, "usage:") == 0 || line.compare(first, 8, "brimlet ") == 0))
      out += line + "\n";
  }
  return out.empty() ? usage : out;
}

// "brimlet levels info" for the app of `brimlet levels info`.
std::string fullName(const CLI::App* app) {
  // An app made by runCommand has no parent and is already named "brimlet NAME"; under runBrimlet
  // the parent adds the "brimlet". Both give the same words.
  std::string name = app->get_name();
  for (const CLI::App* p = app->get_parent(); p; p = p->get_parent()) name = p->get_name() + " " + name;
  return name;
}

// The app whose arguments were being read when parsing stopped: the deepest chosen sub-command.
const CLI::App* deepest(const CLI::App& app) {
  const CLI::App* at = &app;
  while (!at->get_subcommands().empty()) at = at->get_subcommands().front();
  return at;
}

// A check that accepts what `parse` accepts and names the expected form otherwise.
CLI::Validator numberCheck(std::function<bool(const std::string&)> parse, std::string expected) {
  return CLI::Validator(
      [parse = std::move(parse), expected](std::string& text) -> std::string {
        return parse(text) ? std::string() : "'" + text + "' is not " + expected;
      },
      "", "");
}

std::string shortest(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string rangeText(long long min, long long max) {
  // The widest case is tested first: with the full long long range the next line would print the
  // lowest number as a limit.
  if (min <= std::numeric_limits<int>::min() && max >= std::numeric_limits<int>::max()) return "a whole number";
  if (max == std::numeric_limits<long long>::max()) return "a whole number of " + std::to_string(min) + " or more";
  return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}

}  // namespace

bool parseWhole(const std::string& text, long long& out, long long min, long long max) {
  long long value = 0;
  // from_chars stops at the first character that does not fit, so its end must be the end of the
  // text: "12x" stops after 2 of 3 characters and is refused. out changes only on success.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < min || value > max)
    return false;
  out = value;
  return true;
}

bool parseLevelRange(const std::string& text, int count, int& first, int& last) {
  long long a = 0, b = 0;
  // "4" gives 4 to 4 and "2-5" gives 2 to 5. The first number is the lower bound for the second,
  // so "5-2" fails, and "-3" fails on its empty first half.
  const std::size_t dash = text.find('-');
  const bool ok = dash == std::string::npos
                      ? parseWhole(text, a, 1, count) && (b = a) > 0
                      : parseWhole(text.substr(0, dash), a, 1, count) && parseWhole(text.substr(dash + 1), b, a, count);
  if (!ok) return false;
  first = static_cast<int>(a);
  last = static_cast<int>(b);
  return true;
}

void setUsage(CLI::App& app, const std::string& usage) { app.formatter(std::make_shared<UsageFormatter>(usage)); }

CLI::Option* addInt(CLI::App& app, const std::string& name, long long& out, long long min, long long max,
                    const std::string& description) {
  // out is held by reference and written during the parse, so it must live until then. The result
  // of parseWhole can be ignored because the check below runs first.
  auto* option = app.add_option_function<std::string>(
      name, [&out, min, max](const std::string& text) { parseWhole(text, out, min, max); }, description);
  option->check(numberCheck([min, max](const std::string& t) {
    long long v = 0;
    return parseWhole(t, v, min, max);
  }, rangeText(min, max)));
  return option->type_name("N");
}

CLI::Option* addInt(CLI::App& app, const std::string& name, int& out, int min, int max,
                    const std::string& description) {
  auto* option = app.add_option_function<std::string>(
      name,
      [&out, min, max](const std::string& text) {
        // Narrowed to int only after the range test, so 3000000000 is refused and not wrapped.
        long long v = 0;
        if (parseWhole(text, v, min, max)) out = static_cast<int>(v);
      },
      description);
  option->check(numberCheck([min, max](const std::string& t) {
    long long v = 0;
    return parseWhole(t, v, min, max);
  }, rangeText(min, max)));
  return option->type_name("N");
}

CLI::Option* addFloat(CLI::App& app, const std::string& name, float& out, float above, float max,
                      const std::string& description) {
  auto parse = [above, max](const std::string& text, float& value) {
    // from_chars also reads "inf" and "nan", hence the isfinite test. With above 0 and max 60, "0"
    // is refused and "60" accepted.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc{} && end == text.data() + text.size() && std::isfinite(value) &&
           value > above && value <= max;
  };
  auto* option = app.add_option_function<std::string>(
      name,
      [&out, parse](const std::string& text) {
        float v = 0;
        if (parse(text, v)) out = v;
      },
      description);
  option->check(numberCheck([parse](const std::string& t) {
    float v = 0;
    return parse(t, v);
  }, "a number above " + shortest(above) + " and at most " + shortest(max)));
  return option->type_name("X");
}

int parseAndRun(CLI::App& app, std::vector<std::string> args, const std::function<int()>& run) {
  std::reverse(args.begin(), args.end());  // CLI11 takes the words last first
  try {
    app.parse(args);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp is itself a ParseError, so its handler must come first or --help would end with
    // the usage error status.
    std::cout << app.help() << std::flush;
    return 0;
  } catch (const CLI::ParseError& e) {
    const CLI::App* at = deepest(app);
    auto formatter = std::dynamic_pointer_cast<CLI::Formatter>(at->get_formatter());
    std::cerr << fullName(at) << ": " << e.what() << "\n"
              << (formatter ? usageLines(formatter->make_usage(at, at->get_name())) : std::string()) << std::flush;
    return kUsageError;
  }
  return run ? run() : 0;
}

int runCommand(const Command& command, const std::vector<std::string>& args) {
  CLI::App app(command.summary, "brimlet " + command.name);
  setUsage(app, command.usage);
  Action action = command.define(app);
  return parseAndRun(app, args, action);
}

}  // namespace brim::cli
