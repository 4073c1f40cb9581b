#pragma once
// The `kirav` command: each subcommand lives in its own cmd-*.cpp and registers itself with a
// static Registrar, so adding a subcommand touches no shared file.

#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kirav::cli {

// A wrong call: printed with a pointer to --help, exit status 64.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Options after the subcommand path: "--name value" pairs and bare "--flag"s.
class Options {
 public:
  // `flags` lists the options that take no value (besides --json and --help).
  static Options parse(std::span<const std::string> args, std::initializer_list<std::string_view> flags = {});

  bool json() const { return json_; }
  bool help() const { return help_; }
  bool has(std::string_view name) const;
  std::optional<std::string> get(std::string_view name) const;
  std::string require(std::string_view name) const;           // UsageError when absent
  std::optional<double> number(std::string_view name) const;  // UsageError when not a number
  // Every option must be one of `known`; UsageError names the first stranger.
  void expectOnly(std::initializer_list<std::string_view> known) const;

 private:
  std::map<std::string, std::string, std::less<>> values_;
  bool json_ = false;
  bool help_ = false;
};

struct Invocation {
  std::span<const std::string> args;  // everything after the subcommand path
  std::ostream& out;
  std::ostream& err;
};

// One leaf of the command tree, e.g. path "time delta-t".
struct Command {
  std::string_view path;
  std::string_view summary;  // one line for the parent's --help
  std::string_view usage;    // the full --help text
  int (*run)(Invocation&);
  std::string_view notes = {};  // a shared paragraph printed after `usage` (how times are read)
};

struct Registrar {
  explicit Registrar(Command command);
};

// The whole number --name gives, in [lo, hi]; UsageError "Option --name must be WHAT, got X."
// otherwise (also when it is absent).
int wholeOption(const Options& o, std::string_view name, int lo, int hi, std::string_view what);

// Columns human output may use: COLUMNS when it is a number from 40 to 1000, else the
// terminal's width when standard output is one, else 100.
int outputColumns();

// One line of text broken at spaces to fit outputColumns(), later lines indented by `indent`
// columns; ends with a newline.
std::string wrapLine(std::string_view line, std::size_t indent);

// "1.6.0".
std::string_view versionText();

// Every registered command, in registration order: the source of the help, the manual page
// and the completion scripts.
const std::vector<Command>& registeredCommands();

// An option a usage text names, with the choices it lists ("--node mean|true").
struct UsageOption {
  std::string name;
  std::vector<std::string> choices;
};
// The options of a command's usage lines (the text up to its first blank line).
std::vector<UsageOption> usageOptions(std::string_view usage);

// --elevation (or --NAME) in metres. Above 9,000 (higher than Everest) or not finite is a
// UsageError; the location check of the engine refuses below -500.
std::optional<double> elevationOption(const Options& o, std::string_view name = "elevation");

// The languages of names and descriptions (--lang).
inline constexpr std::string_view kLanguages[] = {"en", "hi"};

// The value of `option`, which must be one of `choices` (compared in lower case when
// `anyCase`; the result is then the listed spelling). UsageError otherwise:
// "Unknown region 'Tamil Nadu' for --region. Choices: all, maharashtra, ...".
std::optional<std::string> choiceOption(const Options& o, std::string_view option,
                                        std::span<const std::string_view> choices, std::string_view noun,
                                        bool anyCase = false);
// The same refusal for a value already read.
[[noreturn]] void refuseChoice(std::string_view option, std::string_view value,
                               std::span<const std::string_view> choices, std::string_view noun);
// "a, b, c".
std::string listChoices(std::span<const std::string_view> choices);
std::string lowerAscii(std::string_view text);

// Prints `value` as one JSON document with JavaScript number text.
void printJson(std::ostream& out, const nlohmann::ordered_json& value);

// Parses an ISO 8601 instant ("2024-01-01", "2024-01-01T05:30", "...Z", "...+05:30") to
// UTC milliseconds. A bare date or a time without a zone is read as UTC; a signed year may
// have six digits ("+010000-01-01").
// Throws PanchangError INVALID_DATE "Invalid Date: {text}" when malformed.
int64_t parseIsoInstant(std::string_view text);

// Runs the command line; returns the exit status.
int runMain(std::span<const std::string> argv, std::ostream& out, std::ostream& err);

}  // namespace kirav::cli
