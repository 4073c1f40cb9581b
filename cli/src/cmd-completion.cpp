// kirav completion bash|zsh and kirav man: the completion scripts and the manual page, both
// written from the registered commands and their help texts.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "command.hpp"
#include "kirav/engine/festival-rules.hpp"
#include "kirav/runtime/roff.hpp"

namespace kirav::cli {
namespace {

// "a b c" for a word list in a shell script.
std::string words(const std::set<std::string>& items) {
  // The set hands out its items sorted and without duplicates, so the same words give the same
  // text each time. The space goes in front of an item only once s holds something, so there is
  // none at either end, and an empty set gives "".
  std::string s;
  for (const auto& i : items) s += (s.empty() ? "" : " ") + i;
  return s;
}

// The words that may follow a command path: its subcommands and, for a leaf, its options.
std::map<std::string, std::set<std::string>> nextWords() {
  std::map<std::string, std::set<std::string>> next;
  // The key "" stands for the command line before any subcommand. "help" is put in by hand, and
  // the script from writeBashFunction() sends the path "help" back to this same entry.
  next[""].insert("help");
  for (const Command& c : registeredCommands()) {
    std::string path;
    // Takes the path apart word by word. For "a b", the first pass puts "a" under "" and makes
    // path "a"; the second puts "b" under "a" and makes path "a b". Commands that share a first
    // word thus meet in one entry.
    std::string_view rest = c.path;
    while (!rest.empty()) {
      const std::string head(rest.substr(0, rest.find(' ')));
      next[path].insert(head);
      path += (path.empty() ? "" : " ") + head;
      // The last word has no space after it, so head.size() + 1 is one more than what is left;
      // min() keeps remove_prefix() within the view, beyond which its behaviour is undefined.
      rest.remove_prefix(std::min(rest.size(), head.size() + 1));
    }
    // By now path is the whole command path. If longer commands start with it, their next words
    // and these options share the entry.
    auto& options = next[path];
    options.insert({"--help", "--json"});
    for (const auto& o : usageOptions(c.usage)) options.insert("--" + o.name);
  }
  return next;
}

// Values an option may take, over every command that lists them.
std::map<std::string, std::set<std::string>> optionValues() {
  // Keyed by option name alone: when two commands list different choices for the same option, the
  // script offers the union under both.
  std::map<std::string, std::set<std::string>> values;
  for (const Command& c : registeredCommands())
    for (const auto& o : usageOptions(c.usage)) values["--" + o.name].insert(o.choices.begin(), o.choices.end());
  for (auto r : engine::FESTIVAL_REGIONS) values["--region"].insert(std::string(r));
  for (auto l : kLanguages) values["--lang"].insert(std::string(l));
  // operator[] above also makes an entry for an option without choices. Left in, it would become a
  // case branch that returns with nothing to offer, instead of falling through to the words for
  // the path.
  std::erase_if(values, [](const auto& v) { return v.second.empty(); });
  return values;
}

// A bash function; zsh runs the same through bashcompinit.
void writeBashFunction(std::ostream& out) {
  // The path is made of the words before the cursor up to the first one that starts with a dash:
  // "kirav dasha --lat 5 --l" gives "dasha". The word under the cursor is left out, as it is the
  // one being completed.
  out << "_kirav() {\n"
         "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\" path=\"\" i\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    [[ ${COMP_WORDS[i]} == -* ]] && break\n"
         "    path=\"${path:+$path }${COMP_WORDS[i]}\"\n"
         "  done\n"
         "  case \"$prev\" in\n";
  // These branches look at the word before the cursor and return, so an option's values come
  // before the subcommands and options that the second case would offer.
  for (const auto& [option, choices] : optionValues())
    out << "    " << option << ") COMPREPLY=($(compgen -W \"" << words(choices) << "\" -- \"$cur\")); return ;;\n";
  out << "  esac\n"
         "  [[ $path == help ]] && path=\"\"\n"
         "  case \"$path\" in\n";
  // The quotes make bash match each path literally, spaces included, and give the root entry the
  // pattern "". A path that is not in the map matches no branch.
  for (const auto& [path, next] : nextWords())
    out << "    \"" << path << "\") COMPREPLY=($(compgen -W \"" << words(next) << "\" -- \"$cur\")) ;;\n";
  out << "  esac\n"
         "}\n";
}

int runCompletion(Invocation& inv) {
  // The count is tested first, so args[0] is read only when it exists.
  if (inv.args.size() != 1 || (inv.args[0] != "bash" && inv.args[0] != "zsh"))
    throw UsageError("kirav completion takes one shell: bash or zsh.");
  // The #compdef tag has to be the first line for zsh to take the file as a completion function.
  // bashcompinit must run before the last line of the script, since it supplies the "complete"
  // command that zsh lacks.
  if (inv.args[0] == "zsh")
    inv.out << "#compdef kirav\n# kirav completion for zsh, through its bash completion layer.\n"
               "autoload -U +X bashcompinit && bashcompinit\n";
  else
    inv.out << "# kirav completion for bash.\n";
  writeBashFunction(inv.out);
  inv.out << "complete -F _kirav kirav\n";
  return 0;
}

int runManual(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({});
  // Holds pointers into the registry, so that sorting neither copies nor reorders the commands.
  // They need registeredCommands() to hand out storage that outlives the loop below.
  std::vector<const Command*> commands;
  for (const Command& c : registeredCommands()) commands.push_back(&c);
  std::sort(commands.begin(), commands.end(), [](auto* a, auto* b) { return a->path < b->path; });
  auto& out = inv.out;
  // In roff "\-" is a plain minus sign, written "\\-" in C++. The empty argument of .TH is the
  // date.
  out << ".TH KIRAV 1 \"\" \"kirav " << versionText() << "\" \"User Commands\"\n"
      << ".SH NAME\nkirav \\- the Hindu almanac, positions and Vedic charts from the terminal\n"
      << ".SH SYNOPSIS\n.B kirav\n.I command\n[\\fIoptions\\fR]\n.br\n.B kirav help\n.I command\n"
      << ".SH DESCRIPTION\nkirav.sh computes on this machine; every command takes \\fB\\-\\-help\\fR, and "
         "\\fB\\-\\-json\\fR to print its answer as one JSON document. Usage errors exit with status 64, "
         "calculation faults with status 2.\n"
      << ".SH COMMANDS\n";
  // .nf turns off line filling, so the columns of the usage text survive. .fi counts as a request
  // only at the start of a line, so the usage and notes together must end with a newline.
  for (const Command* c : commands) {
    out << ".SS \"" << runtime::roffText(c->path) << "\"\n"
        << runtime::roffText(c->summary) << "\n.PP\n.nf\n"
        << runtime::roffText(c->usage) << runtime::roffText(c->notes) << ".fi\n";
  }
  out << ".SH \"SEE ALSO\"\nThe completion scripts: \\fBkirav completion bash\\fR, \\fBkirav completion zsh\\fR.\n";
  return 0;
}

// The usage text is data as well as help: nextWords() and optionValues() read each command's
// options and choices from it, so rewording one changes the completion scripts.
const Registrar kCompletion{{"completion", "the completion script for bash or zsh",
                             "Usage: kirav completion bash|zsh\n\n"
                             "Prints a script that completes subcommands, options and their choices (region\n"
                             "names among them). Load it with: source <(kirav completion bash).\n",
                             &runCompletion}};
const Registrar kManual{{"man", "the manual page kirav(1) in roff",
                         "Usage: kirav man\n\n"
                         "Prints the manual page, made of every command's help: man <(kirav man).\n",
                         &runManual}};

}  // namespace
}  // namespace kirav::cli
