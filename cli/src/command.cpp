/*
 * Turns a command line into one subcommand call and an exit status, and holds the helpers
 * subcommands use to read options and lay out output. Registrar objects fill a shared registry;
 * runMain matches the leading words against it, answers help requests itself, and otherwise passes
 * the remaining arguments to the command's run function. Options::parse splits those into named
 * values, and the option readers check them, throwing UsageError on bad input. runMain turns
 * exceptions into a message, or a JSON error document when --json was given, so registration has
 * to be finished before it is called.
 */
#include "command.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/time-scales.hpp"
#include "kirav/runtime/json-text.hpp"

#ifndef KIRAV_VERSION
#define KIRAV_VERSION "unknown"  // the build defines it; targets compiling this file alone may not
#endif

namespace kirav::cli {
namespace {

// Status for a well-formed command that failed while running, as opposed to kExitUsage for a
// wrongly worded call.
constexpr int kExitFailure = 2;
constexpr int kExitUsage = 64;
constexpr size_t kMaxArgumentBytes = 4096;  // a longer argument is a usage error, not a crash

// The vector is a function-local static so that it exists at the first push_back. Static Registrar
// objects in different source files are built in no fixed order, and a plain global might still be
// unconstructed then.
std::vector<Command>& registry() {
  static std::vector<Command> commands;
  return commands;
}

// The returned pointer points into the registry vector, so a later registration may invalidate it.
// Null means that no command has exactly this path; a group such as "time" may still exist.
const Command* findCommand(std::string_view path) {
  for (const auto& c : registry())
    if (c.path == path) return &c;
  return nullptr;
}

// Children of `prefix` (a group like "time", or "" for the top) with their summaries.
std::vector<std::pair<std::string, std::string>> childrenOf(std::string_view prefix) {
  // Groups are not stored anywhere; they are derived from the command paths. With prefix "time",
  // the path "time delta-t" yields "delta-t"; with an empty prefix it yields "time", a group with
  // an empty summary. An empty result means that nothing lies below the prefix, which runMain uses
  // to tell a group from an unknown word.
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& c : registry()) {
    std::string_view rest = c.path;
    if (!prefix.empty()) {
      // The space test keeps the match on whole words, so "time" does not claim a path like "timer
      // x". The size test comes first because it guards the index, and it also keeps a command
      // from being its own child.
      if (!rest.starts_with(prefix) || rest.size() <= prefix.size() || rest[prefix.size()] != ' ') continue;
      rest.remove_prefix(prefix.size() + 1);
    }
    std::string_view head = rest.substr(0, rest.find(' '));
    bool isGroup = head.size() != rest.size();
    std::string summary = isGroup ? "" : std::string(c.summary);
    // Several commands in one group share a first word and must give one entry. If that word is
    // also a command itself, its summary fills the entry, whichever was registered first.
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == head; });
    if (it == out.end())
      out.emplace_back(std::string(head), summary);
    else if (!isGroup)
      it->second = summary;
  }
  std::sort(out.begin(), out.end());
  return out;
}

void printGroupHelp(std::ostream& out, std::string_view prefix) {
  out << "Usage: kirav " << (prefix.empty() ? "" : std::string(prefix) + " ") << "<command> [options]\n\n";
  if (prefix.empty())
    out << "kirav.sh from the terminal: the almanac, positions and charts, computed on this machine.\n\n";
  out << "Commands:\n";
  for (const auto& [name, summary] : childrenOf(prefix)) {
    out << "  " << name;
    // Summaries line up after a 14-column name field: "chart" gets 9 spaces, and a name of 14 or
    // more characters gets one.
    if (!summary.empty()) out << std::string(name.size() < 14 ? 14 - name.size() : 1, ' ') << summary;
    out << "\n";
  }
  out << "\nEvery command takes --help (or 'kirav help COMMAND'), and --json to print its answer as one JSON\n"
         "document. kirav --version prints the version.\n";
}

// A JSON error goes to `out`, where a caller reading the answer will find it; plain text goes to
// `err`. The "code" key is left out when `code` is empty.
void printError(std::ostream& out, std::ostream& err, bool json, std::string_view name, std::string_view code,
                std::string_view message) {
  if (json) {
    nlohmann::ordered_json e;
    e["error"]["name"] = name;
    if (!code.empty()) e["error"]["code"] = code;
    e["error"]["message"] = message;
    printJson(out, e);
  } else {
    err << message << "\n";
  }
}

// Older spellings of options, read as today's names so existing scripts keep working.
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"zone", "tz"}, {"tz-offset", "tz"}, {"language", "lang"}};

}  // namespace

std::optional<double> elevationOption(const Options& o, std::string_view name) {
  const auto m = o.number(name);
  // NaN and the infinities are no height either.
  if (m && !(std::isfinite(*m) && *m <= 9000))
    throw UsageError("Option --" + std::string(name) + " must be metres from -500 to 9000, got " +
                     o.get(name)->substr(0, 40) + ".");
  return m;
}

// Changes just A to Z and ignores the locale, so the bytes of multi-byte UTF-8 characters pass
// through unaltered.
std::string lowerAscii(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string listChoices(std::span<const std::string_view> choices) {
  std::string s;
  for (auto c : choices) s += (s.empty() ? "" : ", ") + std::string(c);
  return s;
}

void refuseChoice(std::string_view option, std::string_view value, std::span<const std::string_view> choices,
                  std::string_view noun) {
  throw UsageError("Unknown " + std::string(noun) + " '" + std::string(value.substr(0, 60)) + "' for --" +
                   std::string(option) + ". Choices: " + listChoices(choices) + ".");
}

std::optional<std::string> choiceOption(const Options& o, std::string_view option,
                                        std::span<const std::string_view> choices, std::string_view noun,
                                        bool anyCase) {
  // An absent option gives nullopt, so the caller picks the default. A match returns the spelling
  // from `choices`, not the user's, so later comparisons can be exact.
  const auto v = o.get(option);
  if (!v) return std::nullopt;
  const std::string key = anyCase ? lowerAscii(*v) : *v;
  for (auto c : choices)
    if ((anyCase ? lowerAscii(c) : std::string(c)) == key) return std::string(c);
  refuseChoice(option, *v, choices, noun);
}

// The command is copied, but its string_views are not owned: the texts they refer to must live as
// long as the registry, as string literals do.
Registrar::Registrar(Command command) { registry().push_back(command); }

const std::vector<Command>& registeredCommands() { return registry(); }

int wholeOption(const Options& o, std::string_view name, int lo, int hi, std::string_view what) {
  // Calling require first gives an absent option its own "Missing option" error and makes the
  // dereference of number() below sound.
  const std::string text = o.require(name);
  const double v = *o.number(name);
  // The range is tested before the cast, because converting a double that does not fit an int is
  // undefined. NaN fails the first comparison. With 1 to 12, "3.5" is refused since the cast gives
  // 3, while "1e1" is accepted as 10.
  if (!(v >= lo && v <= hi && static_cast<int>(v) == v))
    throw UsageError("Option --" + std::string(name) + " must be " + std::string(what) + ", got " + text.substr(0, 40) +
                     ".");
  return static_cast<int>(v);
}

int outputColumns() {
  if (const char* text = std::getenv("COLUMNS")) {
    int n = 0;
    const auto r = std::from_chars(text, text + std::strlen(text), n);
    // The whole variable must be a number: "80x" leaves r.ptr on the "x" and is ignored. A
    // rejected value falls through to the terminal's width instead of raising an error.
    if (r.ec == std::errc() && *r.ptr == '\0' && n >= 40 && n <= 1000) return n;
  }
  winsize size{};
  if (::isatty(STDOUT_FILENO) == 1 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 40)
    return size.ws_col;
  return 100;
}

std::string wrapLine(std::string_view line, std::size_t indent) {
  const auto width = static_cast<std::size_t>(outputColumns());
  // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so a two-byte letter takes
  // one column. Double-width and combining characters are counted as one each.
  const auto columns = [](std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  std::string out;
  std::size_t used = 0;
  bool lineStart = true;
  while (!line.empty()) {
    // Searching from index 1 lets each word keep the space before it: "ab cd" splits into "ab" and
    // " cd". The pieces joined again give the original line, so runs of spaces survive where no
    // break falls.
    const std::size_t space = line.find(' ', 1);
    const std::string_view word = line.substr(0, space);
    // The first word is placed even if it is too wide, which avoids an empty first line. A piece
    // one column wide, such as a lone space, does not start a new line.
    if (!lineStart && used + columns(word) > width && columns(word) > 1) {
      out += "\n" + std::string(indent, ' ');
      used = indent;
      // The leading spaces are dropped after a break, as the indent takes their place. A piece of
      // nothing but spaces becomes empty.
      const std::string_view bare = word.substr(
          word.find_first_not_of(' ') == std::string_view::npos ? word.size() : word.find_first_not_of(' '));
      out += bare;
      used += columns(bare);
    } else {
      out += word;
      used += columns(word);
    }
    lineStart = false;
    line.remove_prefix(word.size());
  }
  return out + "\n";
}

std::string_view versionText() { return KIRAV_VERSION; }

std::vector<UsageOption> usageOptions(std::string_view usage) {
  usage = usage.substr(0, usage.find("\n\n"));
  const auto optionChar = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; };
  std::vector<UsageOption> out;
  for (std::size_t at = usage.find("--"); at != std::string_view::npos; at = usage.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < usage.size() && optionChar(usage[end])) ++end;
    UsageOption o{std::string(usage.substr(at + 2, end - at - 2)), {}};
    // An empty name comes from dashes not followed by an option character. For a repeated option
    // the first mention decides the choices.
    if (o.name.empty() || std::any_of(out.begin(), out.end(), [&](const auto& e) { return e.name == o.name; }))
      continue;
    // "--node mean|true" gives the choices "mean" and "true". An upper-case placeholder stops the
    // scan at once, and a value without an inner bar lists no choices.
    if (end < usage.size() && usage[end] == ' ') {
      std::size_t stop = end + 1;
      while (stop < usage.size() && (optionChar(usage[stop]) || usage[stop] == '|')) ++stop;
      const std::string_view value = usage.substr(end + 1, stop - end - 1);
      if (value.find('|') != std::string_view::npos && !value.starts_with('|') && !value.ends_with('|'))
        for (std::size_t s = 0; s <= value.size();) {
          const std::size_t bar = std::min(value.find('|', s), value.size());
          o.choices.emplace_back(value.substr(s, bar - s));
          // Stepping past the bar ends the loop after the last choice: there `bar` equals
          // value.size(), so `s` becomes one more than the size.
          s = bar + 1;
        }
    }
    out.push_back(std::move(o));
  }
  return out;
}

Options Options::parse(std::span<const std::string> args, std::initializer_list<std::string_view> flags) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      o.json_ = true;
    } else if (a == "--help" || a == "-h") {
      o.help_ = true;
    } else if (a.starts_with("--") && a.size() > 2) {
      std::string name = a.substr(2);
      std::string value;
      // The "=" form is looked at first, so "--name=" gives an empty value and "--name=--x" can
      // carry a value that starts with dashes.
      if (auto eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
      } else if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
        value = "true";
      } else {
        // "--at --json" is a forgotten value, not a date called "--json".
        if (i + 1 >= args.size() || args[i + 1].starts_with("--"))
          throw UsageError("Option --" + name + " needs a value.");
        // Just a double dash is refused as a value, so negative numbers work: "--elevation -5"
        // stores "-5". The increment keeps the loop from reading the value as an argument of its
        // own.
        value = args[++i];
      }
      // Renaming comes before the duplicate test, so "--zone" together with "--tz" counts as the
      // same option given twice.
      for (const auto& [old, now] : kAliases)
        if (name == old) name = now;
      if (o.values_.contains(name)) throw UsageError("Option --" + name + " is given twice.");
      o.values_.emplace(std::move(name), std::move(value));
    } else {
      throw UsageError("Unexpected argument: " + a.substr(0, 200));
    }
  }
  return o;
}

bool Options::has(std::string_view name) const { return values_.find(name) != values_.end(); }

std::optional<std::string> Options::get(std::string_view name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::string Options::require(std::string_view name) const {
  auto v = get(name);
  if (!v) throw UsageError("Missing option --" + std::string(name) + ".");
  return *v;
}

std::optional<double> Options::number(std::string_view name) const {
  auto v = get(name);
  if (!v) return std::nullopt;
  double d = 0;
  // from_chars ignores the locale and takes no leading space or plus sign. It does accept "nan"
  // and "inf", so callers that need a finite number must check for it. The end-pointer test below
  // refuses trailing text such as "12km".
  auto r = std::from_chars(v->data(), v->data() + v->size(), d);
  if (v->empty() || r.ec != std::errc() || r.ptr != v->data() + v->size())
    throw UsageError("Option --" + std::string(name) + " needs a number, got \"" + v->substr(0, 100) + "\".");
  return d;
}

void Options::expectOnly(std::initializer_list<std::string_view> known) const {
  // A bare --json or --help is held outside values_, so `known` need not list it. The map is
  // sorted, so the stranger reported is the first by name, not the first typed.
  for (const auto& [name, value] : values_)
    if (std::find(known.begin(), known.end(), name) == known.end())
      throw UsageError("Unknown option --" + name.substr(0, 100) + ".");
}

void printJson(std::ostream& out, const nlohmann::ordered_json& value) { out << runtime::writeJson(value) << "\n"; }

int64_t parseIsoInstant(std::string_view text) {
  // Throws in every case; the int64_t return type just lets the checks below be written as `return
  // fail()`.
  auto fail = [&]() -> int64_t {
    throw engine::PanchangError(engine::PanchangErrorCode::InvalidDate,
                                "Invalid Date: " + std::string(text.substr(0, 200)));
  };
  size_t pos = 0;
  // Reads exactly n digits and moves `pos` only on success. `lit` likewise moves only on a match,
  // which is what lets it test for optional characters.
  auto digits = [&](size_t n, int& v) {
    if (pos + n > text.size()) return false;
    v = 0;
    for (size_t i = 0; i < n; ++i) {
      char c = text[pos + i];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    pos += n;
    return true;
  };
  auto lit = [&](char c) {
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  };
  int sign = 1;
  bool signedYear = true;
  if (lit('-'))
    sign = -1;
  else if (!lit('+'))
    signedYear = false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  // A signed year may take the six-digit form that toISOString writes ("+275760", "-000001").
  const bool sixDigits = signedYear && pos + 6 < text.size() && text[pos + 4] != '-';
  if (!digits(sixDigits ? 6 : 4, year) || !lit('-') || !digits(2, month) || !lit('-') || !digits(2, day)) return fail();
  year *= sign;
  int offsetMinutes = 0;
  if (pos < text.size()) {
    if (!lit('T') && !lit(' ')) return fail();
    if (!digits(2, hour) || !lit(':') || !digits(2, minute)) return fail();
    if (lit(':')) {
      if (!digits(2, second)) return fail();
      if (lit('.')) {
        size_t start = pos;
        int frac = 0;
        int scale = 100;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
          // Digits after the third are read but dropped, not rounded: ".5" gives 500 and ".1239"
          // gives 123. One to nine digits are accepted.
          if (pos - start < 3) frac += (text[pos] - '0') * scale, scale /= 10;
          ++pos;
        }
        if (pos == start || pos - start > 9) return fail();
        millis = frac;
      }
    }
    if (lit('Z')) {
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
      int s = text[pos++] == '-' ? -1 : 1;
      int oh = 0, om = 0;
      if (!digits(2, oh)) return fail();
      lit(':');
      if (!digits(2, om) || oh > 23 || om > 59) return fail();
      // The colon in the offset is optional, so "+0530" and "+05:30" both give 330 minutes.
      offsetMinutes = s * (oh * 60 + om);
    }
    // Refuses anything left over. A zone is read only after a time, so "2024-01-01Z" fails
    // earlier, at the T or space test.
    if (pos != text.size()) return fail();
  }
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month is checked before it indexes kDays. February allows 29 in the table, and the leap
  // test then refuses it in common years. Hour 24 passes only as 24:00:00.000, which the sum below
  // turns into midnight of the next day.
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap) || hour > 24 ||
      minute > 59 || second > 59 || (hour == 24 && (minute || second || millis)))
    return fail();
  const int64_t days = engine::daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // The offset is subtracted to reach UTC: "2024-01-01T05:30+05:30" has 330 minutes minus 330, so
  // it is midnight UTC that day.
  return ((days * 24 + hour) * 60 + minute - offsetMinutes) * engine::kMinuteMs + int64_t{second} * 1000 + millis;
}

int runMain(std::span<const std::string> argv, std::ostream& out, std::ostream& err) {
  // Found by a plain scan before any parsing, so errors raised before or during Options::parse
  // also come out as JSON.
  bool json = std::find(argv.begin(), argv.end(), "--json") != argv.end();
  for (const auto& a : argv)
    if (a.size() > kMaxArgumentBytes) {
      printError(out, err, json, "UsageError", "", "An argument is longer than 4096 bytes.");
      return kExitUsage;
    }
  if (argv.size() == 1 && (argv[0] == "--version" || argv[0] == "-V")) {
    out << "kirav " << versionText() << "\n";
    return 0;
  }
  // "kirav help chart" is "kirav chart --help".
  if (!argv.empty() && argv[0] == "help") {
    // Each call removes one leading "help", so even "help help" ends. A lone "help" becomes
    // "--help" and prints the top-level list.
    std::vector<std::string> asked(argv.begin() + 1, argv.end());
    asked.push_back("--help");
    return runMain(asked, out, err);
  }
  // The longest prefix of non-option words that names a command or a group.
  std::string path;
  size_t used = 0;
  while (used < argv.size() && !argv[used].starts_with("-")) {
    std::string next = path.empty() ? argv[used] : path + " " + argv[used];
    // A group is not a command, so its children are checked too; without that, "time delta-t"
    // would stop at "time". The first word that extends neither stays in `rest` as an argument or
    // an unknown command.
    if (!findCommand(next) && childrenOf(next).empty()) break;
    path = std::move(next);
    ++used;
  }
  const Command* command = findCommand(path);
  std::span<const std::string> rest = argv.subspan(used);
  if (!command) {
    bool wantsHelp = std::find(rest.begin(), rest.end(), "--help") != rest.end() ||
                     std::find(rest.begin(), rest.end(), "-h") != rest.end();
    // Help that was asked for goes to `out` with status 0. A bare "kirav" or a bare group gets the
    // same text on `err` with the usage status, as no command was run.
    if (wantsHelp || (rest.empty() && (path.empty() || !childrenOf(path).empty()))) {
      printGroupHelp(wantsHelp ? out : err, path);
      return wantsHelp ? 0 : kExitUsage;
    }
    std::string word = rest.empty() ? path : rest.front().substr(0, 100);
    printError(out, err, json, "UsageError", "", "Unknown command: " + word + ". Run 'kirav --help' for the list.");
    return kExitUsage;
  }
  // Help is answered before run is called, so it works even when other options are missing or
  // wrong.
  if (std::find(rest.begin(), rest.end(), "--help") != rest.end() ||
      std::find(rest.begin(), rest.end(), "-h") != rest.end()) {
    out << command->usage << command->notes;
    return 0;
  }
  Invocation inv{rest, out, err};
  // UsageError derives from std::exception, so the general handler has to stay last; otherwise it
  // would take usage errors and return status 2 instead of 64.
  try {
    return command->run(inv);
  } catch (const UsageError& e) {
    printError(out, err, json, "UsageError", "",
               std::string(e.what()) + " Run 'kirav " + std::string(command->path) + " --help' for usage.");
    return kExitUsage;
  } catch (const engine::PanchangError& e) {
    // The engine's ayanamsa text names only the stranger; the terminal also shows the choices.
    const std::string choices = e.code() == engine::PanchangErrorCode::InvalidAyanamsa && !json
                                    ? ". Choices: " + listChoices(engine::AYANAMSA_TYPES) + "."
                                    : "";
    printError(out, err, json, e.name(), e.codeText(), std::string(e.what()) + choices);
    return kExitFailure;
  } catch (const engine::RangeError& e) {
    printError(out, err, json, e.kName, "", e.what());
    return kExitFailure;
  } catch (const std::exception& e) {
    printError(out, err, json, "Error", "", std::string("Something went wrong: ") + e.what());
    return kExitFailure;
  }
}

}  // namespace kirav::cli
