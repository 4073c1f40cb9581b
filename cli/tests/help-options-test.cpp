// Every subcommand against its own --help: each option the help names exists, each listed
// choice (--node mean|true) is accepted, and a wrong choice is refused with the choices listed.

#include <gtest/gtest.h>

#include "run-kirav.hpp"

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cli_test::kirav;
using cli_test::Result;

class HelpOptions : public cli_test::KiravCommandTest {};

// The command names a group's help lists under "Commands:".
std::vector<std::string> listed(const std::string& help) {
  // Expects help text that has the "Commands:" heading. The list ends at the first blank line or
  // at the end of the text.
  std::vector<std::string> names;
  // Skips the heading with its line break, 10 characters.
  std::istringstream in(help.substr(help.find("Commands:\n") + 10));
  for (std::string line; std::getline(in, line) && !line.empty();)
    names.push_back(line.substr(2, line.find(' ', 2) - 2));
  return names;
}

// Walks the help of the real binary, so a new command is covered without editing a list here. A
// name whose usage line ends in <command> is a group and is replaced by its leaves: `time` becomes
// {time, delta-t} and so on, while a plain command such as `chart` becomes {chart}.
std::vector<std::vector<std::string>> allCommands() {
  std::vector<std::vector<std::string>> out;
  for (const auto& name : listed(kirav({"--help"}).out)) {
    const Result sub = kirav({name, "--help"});
    if (sub.out.starts_with("Usage: kirav " + name + " <command>")) {
      for (const auto& leaf : listed(sub.out)) out.push_back({name, leaf});
    } else {
      out.push_back({name});
    }
  }
  return out;
}

// Capitals are left out on purpose of the scan in optionsOf: a placeholder such as ZONE yields an
// empty value and thus no choices.
bool optionChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

struct HelpOption {
  std::string name;
  std::vector<std::string> choices;  // from "--name a|b|c"
};

// Options of the usage lines (up to the first blank line).
std::vector<HelpOption> optionsOf(const std::string& help) {
  // Without a blank line the whole text counts as usage.
  const std::string usage = help.substr(0, help.find("\n\n"));
  std::vector<HelpOption> out;
  std::set<std::string> seen;
  // From "--node mean|true" this takes the name node and the choices mean and true; from "--tz
  // ZONE" just the name tz.
  for (std::size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < usage.size() && optionChar(usage[end])) ++end;
    HelpOption o{usage.substr(at + 2, end - at - 2), {}};
    // Only the first mention of an option is kept, and a lone "--" is skipped.
    if (o.name.empty() || !seen.insert(o.name).second) continue;
    if (end < usage.size() && usage[end] == ' ') {
      std::size_t v = end + 1, stop = v;
      while (stop < usage.size() && (optionChar(usage[stop]) || usage[stop] == '|')) ++stop;
      const std::string value = usage.substr(v, stop - v);
      // A bar marks a list of choices. A value that begins with "--" is the next option, as in
      // "--a --b|--c", and its bar separates options, not values.
      if (value.find('|') != std::string::npos && !value.starts_with("--")) {
        std::istringstream parts(value);
        for (std::string part; std::getline(parts, part, '|');) o.choices.push_back(part);
      }
    }
    out.push_back(o);
  }
  return out;
}

// A call of each command that works, so a refusal can only come from the option tried.
std::vector<std::string> baseOf(const std::vector<std::string>& path) {
  const std::vector<std::string> birth = {"--birth", "1990-05-01T06:30", "--tz", "+05:30", "--lat", "28.6", "--lon",
                                          "77.2"};
  const std::string& c = path[0];
  std::vector<std::string> args = path;
  auto add = [&](std::vector<std::string> more) { args.insert(args.end(), more.begin(), more.end()); };
  if (c == "chart" || c == "dasha" || c == "dosha" || c == "strength" || c == "kp") add(birth);
  if (c == "dasha") add({"--system", "narayan"});  // the one system that takes every dasha option
  if (c == "annual") add(birth), add({"--year", "2"});
  if (c == "match")
    add({"--vara", "1990-05-01T01:00Z", "--vara-lat", "28.6", "--vara-lon", "77.2", "--vadhu", "1992-05-01T01:00Z",
         "--vadhu-lat", "19", "--vadhu-lon", "72.8"});
  if (c == "positions") add({"--at", "2024-01-01T00:00Z"});
  if (c == "report")
    add({"--birth", "1990-05-01T06:30", "--tz", "Asia/Kolkata", "--lat", "28.6", "--lon", "77.2", "--research",
         std::string(KIRAV_SOURCE_ROOT) + "/cli/tests/fixtures/research-1990-05-01-delhi.json"});
  // The whole report writes its PDF: into the temporary folder, never where the tests run.
  if (path.size() == 1 && c == "report")
    add({"--out", (std::filesystem::temp_directory_path() / "kirav-help-options-report.pdf").string()});
  if (c == "rise")
    add({"--body", "sun", "--event", "rise", "--after", "2024-01-01T00:00Z", "--lat", "0", "--lon", "0"});
  if (c == "eclipses" || c == "phases" || c == "festivals" || c == "muhurta")
    add({"--from", "2024-01-01", "--to", "2024-01-02"});
  if (c == "muhurta") add({"--rule", "vivah"});
  if (c == "calendar") add({"--to-gregorian", "--samvat", "2081", "--masa", "1", "--paksha", "shukla", "--tithi", "1"});
  if (c == "tables") add({"--from-year", "2024", "--to-year", "2024"});
  if (c == "time" && path[1] == "format") add({"--offset", "0"});
  if (c == "literature" && path[1] == "path") add({"--path", "/x"});
  if (c == "literature" && path[1] == "window") add({"--verse", "1"});
  if (c == "literature" && path[1] == "location") add({"--ref", "/gita/2/47"});
  if (c == "time" && path[1] == "wall-to-utc") add({"--wall", "2024-01-01T00:00"});
  // The record commands never touch the window's database here: a store that does not exist
  // reads as no records and is not created by a read.
  if (c == "profile" && path[1] != "create" && path[1] != "instants")
    add({"--store", (std::filesystem::temp_directory_path() / "kirav-help-options-absent.sqlite3").string()});
  if (c == "profile" && path[1] == "remove") add({"--partner"});
  if (c == "profile" && (path[1] == "create" || path[1] == "instants"))
    add({"--date", "2001-09-05", "--time", "10:00"});
  if (c == "profile" && path[1] == "instants") add({"--tz", "Asia/Kolkata"});
  return args;
}

// `base` with --name set to value (replacing a value the base gives it).
std::vector<std::string> withOption(std::vector<std::string> base, const std::string& name, const std::string& value) {
  // Stops one short of the end so that base[i + 1] exists. With --system yogini on the dasha base,
  // narayan is overwritten and the option is still given once.
  for (std::size_t i = 0; i + 1 < base.size(); ++i)
    if (base[i] == "--" + name) {
      base[i + 1] = value;
      return base;
    }
  base.insert(base.end(), {"--" + name, value});
  return base;
}

TEST_F(HelpOptions, EveryOptionAndChoiceOfTheHelpIsHonoured) {
  const auto commands = allCommands();
  // If the help could not be parsed, the loops below would have nothing to check and pass. A
  // minimum number of commands rules that out.
  ASSERT_GT(commands.size(), 15u);
  for (const auto& path : commands) {
    std::vector<std::string> helpArgs = path;
    helpArgs.push_back("--help");
    const std::string help = kirav(helpArgs).out;
    for (const auto& option : optionsOf(help)) {
      if (option.name == "help" || option.name == "json" || option.name == "version") continue;
      // An option without listed choices is tried with "1", which may be a bad value for it. So
      // the status is not checked here, only that the name itself is known.
      const Result r =
          kirav(withOption(baseOf(path), option.name, option.choices.empty() ? "1" : option.choices.front()));
      EXPECT_EQ(r.err.find("Unknown option --" + option.name + "."), std::string::npos) << path[0] << " " << r.err;
      // A listed choice must work completely, since the base call is valid and differs only in
      // this option.
      for (const auto& choice : option.choices) {
        const Result c = kirav(withOption(baseOf(path), option.name, choice));
        EXPECT_EQ(c.status, 0) << path[0] << " --" << option.name << " " << choice << ": " << c.err;
      }
      if (option.choices.empty()) continue;
      // "zzz" stands for a value outside the list. The refusal must name each choice on standard
      // error, so the help and the message cannot disagree.
      const Result w = kirav(withOption(baseOf(path), option.name, "zzz"));
      EXPECT_NE(w.status, 0) << path[0] << " --" << option.name;
      for (const auto& choice : option.choices)
        EXPECT_NE(w.err.find(choice), std::string::npos) << path[0] << " --" << option.name << ": " << w.err;
    }
  }
}

TEST_F(HelpOptions, TheManualPageHoldsEveryCommandsHelp) {
  const Result man = kirav({"man"});
  ASSERT_EQ(man.status, 0) << man.err;
  EXPECT_TRUE(man.out.starts_with(".TH KIRAV 1 "));
  for (const auto& path : allCommands()) {
    std::string joined;
    for (const auto& word : path) joined += (joined.empty() ? "" : " ") + word;
    // Turns wall-to-utc into wall\-to\-utc. The inserted backslash pushes the hyphen to at + 1, so
    // the search resumes at at + 2; starting earlier would find the same hyphen again and never
    // end.
    for (std::size_t at = joined.find('-'); at != std::string::npos; at = joined.find('-', at + 2))
      joined.insert(at, "\\");  // roff's minus
    EXPECT_NE(man.out.find(".SS \"" + joined + "\"\n"), std::string::npos) << joined;
  }
  EXPECT_NE(man.out.find("\\-\\-tz ZONE"), std::string::npos);  // the help text, dashes escaped for roff
}

}  // namespace
