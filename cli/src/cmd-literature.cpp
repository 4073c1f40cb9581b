// kirav literature ...: reader paths and their queries, verse windows, reference locations and
// the GraphQL operations of the scripture reader.

#include <string>

#include "command.hpp"
#include "kirav/literature/location.hpp"
#include "kirav/literature/operations.hpp"
#include "kirav/literature/paths.hpp"
#include "kirav/literature/reader.hpp"
#include "kirav/runtime/url.hpp"

namespace kirav::cli {
namespace {

namespace kl = literature;
using Json = nlohmann::ordered_json;

// Four subcommands that check their options, hand the work to the literature library and print its
// answer as text or JSON. runPath splits a path and dispatches it to a route, runWindow groups
// verse numbers, runLocation reduces a reference against a site's host names, and runOperations
// looks up GraphQL documents. They share no state beyond the constant tables. Bad options raise a
// UsageError, whereas a well-formed path or reference that the library refuses is still printed
// and gives exit code 1.
constexpr std::string_view kTypes[] = {"book", "epic", "hymn"};
constexpr std::string_view kYesNo[] = {"yes", "no"};

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// view added later. The return after it covers a value outside the enumerators. These names appear
// in the JSON output, so changing one changes what scripts read.
const char* viewName(kl::ReaderView v) {
  switch (v) {
    case kl::ReaderView::NotFound:
      return "not-found";
    case kl::ReaderView::HymnVerses:
      return "hymn-verses";
    case kl::ReaderView::EpicBooks:
      return "epic-books";
    case kl::ReaderView::BookChapters:
      return "chapters";
    case kl::ReaderView::ChapterSections:
      return "sections";
    case kl::ReaderView::ChapterVerses:
      return "chapter-verses";
    case kl::ReaderView::SectionVerses:
      return "section-verses";
    case kl::ReaderView::NeedsChapterType:
      return "chapter-lookup";
  }
  return "not-found";
}

int runPath(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"path", "type", "sectioned"});
  const std::string path = o.require("path");
  // Checked before the path is split, so the work on it stays bounded.
  if (path.size() > 4096) throw UsageError("Option --path is longer than 4096 bytes.");
  const auto type = choiceOption(o, "type", kTypes, "literature type");
  const auto sectioned = choiceOption(o, "sectioned", kYesNo, "answer");
  const auto parts = kl::splitReaderPath(path);
  const auto literatureType = type ? kl::literatureTypeFromName(*type) : std::nullopt;
  // Has three states: yes, no, and unset when --sectioned is missing. Unset must stay distinct
  // from "no", since only then can the route ask for the chapter's type first.
  std::optional<bool> isSectioned;
  if (sectioned) isSectioned = *sectioned == "yes";
  // A missing --type falls back to Book here, and the refusal message below repeats that default
  // with value_or("book").
  const auto route =
      kl::dispatchReaderRoute(parts, literatureType ? literatureType : kl::LiteratureType::Book, isSectioned);
  const bool valid = route.view != kl::ReaderView::NotFound;
  if (o.json()) {
    // A refused path prints the same object with valid false and view "not-found", so a JSON
    // reader gets a record in either case.
    Json j = {{"path", path}, {"valid", valid}, {"view", viewName(route.view)}};
    // An empty operation name becomes JSON null rather than an empty string.
    j["operation"] = route.operation.empty() ? Json() : Json(route.operation);
    j["variables"] = kl::readerQueryVariables(route);
    // The "verses" key is present only when the route carries a verse range.
    if (route.verses)
      j["verses"] = {{"first", route.verses->first}, {"last", route.verses->last}, {"single", route.verses->single}};
    printJson(inv.out, j);
  } else if (!valid) {
    inv.out << path << ": not a reader path for a " << type.value_or("book") << "\n";
  } else {
    inv.out << path << ": " << viewName(route.view) << " via " << route.operation << " "
            << kl::readerQueryVariables(route).dump() << "\n";
  }
  return valid ? 0 : 1;
}

int runWindow(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"verse", "total"});
  // The two has() results are equal when both options are given or neither is, so this one test
  // refuses both cases.
  if (o.has("verse") == o.has("total")) throw UsageError("Give exactly one of --verse and --total.");
  const std::string name = o.has("verse") ? "verse" : "total";
  // One parser serves both options. An empty result covers text that is not a number as well as a
  // number out of range.
  const auto n = kl::readerOrdinal(o.require(name));
  if (!n) throw UsageError("Option --" + name + " must be a whole number from 1 to 2147483647.");
  if (name == "verse") {
    // Windows are aligned to blocks of five and not centred on the verse: verse 7 gives 6-10, just
    // as verse 6 does.
    const std::string w = kl::verseWindow(*n);
    if (o.json())
      printJson(inv.out, {{"verse", *n}, {"window", w}});
    else
      inv.out << "verse " << *n << " is in " << w << "\n";
    return 0;
  }
  // Only --total builds a list, so only it has this lower limit. At the limit, windows of five
  // verses make 20000 entries; --verse yields a single window whatever the number.
  if (*n > 100000) throw UsageError("Option --total lists at most 100000 verses.");
  const auto slices = kl::verseSlices(*n);
  if (o.json()) {
    printJson(inv.out, {{"total", *n}, {"windows", slices}});
  } else {
    for (const auto& s : slices) inv.out << s << "\n";
  }
  return 0;
}

int runLocation(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"ref", "origin", "host"});
  const std::string ref = o.require("ref");
  // The host list starts empty and is filled below, once the origin has been parsed.
  kl::SiteIdentity site{o.get("origin").value_or("https://kirav.sh"), {}};
  const auto originUrl = runtime::parseUrl(site.origin);
  // An opaque URL, such as a mailto: one, can parse but has no host to compare a reference with,
  // so it is refused too.
  if (!originUrl || originUrl->opaque) throw UsageError("Option --origin must be an absolute URL.");
  // The origin's own host is always on the list; --host adds to it and does not replace it.
  site.hostNames.push_back(originUrl->host);
  // Host names are case-insensitive, so the added one is brought to lower case.
  if (auto h = o.get("host")) site.hostNames.push_back(lowerAscii(*h));
  const auto location = kl::kiravLiteratureLocation(ref, site);
  if (o.json()) {
    // Only the echoed reference is cut to 8192 bytes; the location was worked out from the whole
    // text. A missing location prints as null.
    printJson(inv.out, {{"reference", ref.substr(0, 8192)}, {"location", location ? Json(*location) : Json()}});
  } else {
    inv.out << (location ? *location : "no location") << "\n";
  }
  return location ? 0 : 1;
}

int runOperations(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"name"});
  if (auto name = o.get("name")) {
    const auto* op = kl::findOperation(*name);
    // The echoed name is cut to 100 bytes, which keeps the message short for any input.
    if (!op) throw UsageError("Unknown operation '" + name->substr(0, 100) + "'. See kirav literature operations.");
    if (o.json())
      printJson(
          inv.out,
          {{"name", op->name}, {"mutation", op->mutation}, {"variables", op->variables}, {"document", op->document}});
    else
      inv.out << op->document << "\n";
    return 0;
  }
  if (o.json()) {
    Json list = Json::array();
    for (const auto& op : kl::operations())
      list.push_back(
          {{"name", op.name}, {"mutation", op.mutation}, {"variables", op.variables}, {"document", op.document}});
    printJson(inv.out, list);
  } else {
    for (const auto& op : kl::operations()) {
      inv.out << op.name;
      // Variables are written with the "$" they carry inside a GraphQL document.
      for (auto v : op.variables) inv.out << " $" << v;
      inv.out << "\n";
    }
  }
  return 0;
}

const Registrar kPath{{"literature path", "the view and query of a reader path",
                       "Usage: kirav literature path --path PATH [--type book|epic|hymn]\n"
                       "                             [--sectioned yes|no] [--json]\n\n"
                       "Checks a scripture reader path such as /bhagavad-gita/2/47 for a literature\n"
                       "of the given type (default book) and prints the view it opens with the\n"
                       "GraphQL operation and variables that load it. Without --sectioned a path\n"
                       "past the chapter needs the chapter's type first (chapter-lookup). Exits 1\n"
                       "for a path the reader refuses.\n",
                       &runPath}};

const Registrar kWindow{{"literature window", "the five-verse window of a verse",
                         "Usage: kirav literature window --verse N|--total N [--json]\n\n"
                         "Prints the window of five verses that holds verse N (verse 5 is in 1-5,\n"
                         "verse 6 in 6-10), or every window of a container of N verses.\n",
                         &runWindow}};

const Registrar kLocation{{"literature location", "the reader path of a reference",
                           "Usage: kirav literature location --ref TEXT [--origin URL] [--host NAME]\n"
                           "                                 [--json]\n\n"
                           "Reduces a reference (a site-relative path or an https URL on the site's\n"
                           "own hosts) to its location path; other hosts, schemes and\n"
                           "protocol-relative text give none (exit 1). The site is --origin (default\n"
                           "https://kirav.sh); --host adds another of its host names.\n",
                           &runLocation}};

// The count in this help text is written by hand and must be kept equal to the number of entries
// in kl::operations().
const Registrar kOperations{{"literature operations", "the reader's GraphQL operations",
                             "Usage: kirav literature operations [--name NAME] [--json]\n\n"
                             "Lists the 22 GraphQL operations of the scripture reader with their\n"
                             "variables, or prints the full document of one.\n",
                             &runOperations}};

}  // namespace
}  // namespace kirav::cli
