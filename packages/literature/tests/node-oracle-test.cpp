// The page's own behaviour as reference, under Node: the library ranking of fuse.js 7.5.0 for
// 200 queries (typos, Devanagari, transliterations, long and blank ones), locations through
// WHATWG URL, and the blog dates through Intl for 2,000 instants. Skips without node.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "kirav/literature/documents.hpp"
#include "kirav/literature/library.hpp"
#include "kirav/literature/location.hpp"
#include "kirav/runtime/js-string.hpp"
#include "peer-process.hpp"

namespace kl = kirav::literature;
namespace klt = kirav::literature::testing;
using nlohmann::json;

namespace {

// Checks the C++ library search, location filter and blog date formatting against the same work
// done in JavaScript under Node. Each test gathers its inputs, hands them as JSON to a script
// through runOracle, and compares the C++ answer for each input with the entry at the same
// position in the script's output. haveOracle has to pass first, because runOracle relies on the
// node path being present. Two of the tests add inputs drawn from generators with fixed seeds, so
// a failing input comes back on the next run, and both report a summary through figure.
json runOracle(const std::string& script, const json& input) {
  const auto node = klt::nodeBinary();
  // The process id and the script name in the directory name keep parallel test processes, and the
  // two scripts, from overwriting each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("kirav-lit-" + std::to_string(::getpid()) + script);
  std::filesystem::create_directories(dir);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before node opens it.
  std::ofstream(dir / "in.json") << input.dump();
  const std::string cmd = *node + " '" + std::string(KIRAV_SOURCE_ROOT) + "/packages/literature/tests/node/" + script +
                          "' '" + (dir / "in.json").string() + "' '" + (dir / "out.json").string() + "'";
  // The throw ends the running test as a failure, so a script that did not finish is not mistaken
  // for an empty result.
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("node failed: " + cmd);
  std::ifstream in(dir / "out.json");
  json out = json::parse(in);
  std::filesystem::remove_all(dir);
  return out;
}

// Prints a summary line and, when KIRAV_FIGURES_FILE names a file, appends it there too. An unset
// or empty variable, or a file that cannot be opened, leaves just the printed line and does not
// fail the test.
void figure(const std::string& line) {
  std::printf("%s\n", line.c_str());
  if (const char* path = std::getenv("KIRAV_FIGURES_FILE"); path && *path) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // The newline is joined on beforehand so that the whole line goes out in one write. With
      // O_APPEND that write lands at the current end of the file, even when other test processes
      // append to it as well.
      const std::string l = line + "\n";
      EXPECT_EQ(::write(fd, l.data(), l.size()), static_cast<ssize_t>(l.size()));
      ::close(fd);
    }
  }
}

// Both halves are needed: the binary to run the scripts and the installed packages they load. Each
// test here asks this before it calls runOracle.
bool haveOracle() { return klt::nodeBinary() && klt::peerPackagesInstalled(); }

struct Title {
  const char* original;
  const char* transliteration;
  const char* translation;
};

// The order matters: libraryItems decides by position which entries get a number, lose their
// translation or have a blank transliteration. Inserting a title in the middle changes those
// choices and the generated queries.
const std::vector<Title> kTitles = {
    {"श्रीमद्भगवद्गीता", "zrImadbhagavadgItA", "The Bhagavad Gita"},
    {"योगसूत्रम्", "yogasUtram", "The Yoga Sutras of Patanjali"},
    {"रामायणम्", "rAmAyaNam", "The Ramayana of Valmiki"},
    {"अग्निसूक्तम्", "agnisUktam", "Hymn to Agni (Rig Veda 1.1)"},
    {"हनुमान चालीसा", "hanumAna cAlIsA", "Hanuman Chalisa"},
    {"ऋग्वेदः", "Rgvedah", "Rig Veda"},
    {"सामवेदः", "sAmavedaH", "Sama Veda"},
    {"यजुर्वेदः", "yajurvedaH", "Yajur Veda"},
    {"अथर्ववेदः", "atharvavedaH", "Atharva Veda"},
    {"ईशोपनिषद्", "IzopaniSad", "Isha Upanishad"},
    {"केनोपनिषद्", "kenopaniSad", "Kena Upanishad"},
    {"कठोपनिषद्", "kaThopaniSad", "Katha Upanishad"},
    {"मुण्डकोपनिषद्", "muNDakopaniSad", "Mundaka Upanishad"},
    {"माण्डूक्योपनिषद्", "mANDUkyopaniSad", "Mandukya Upanishad"},
    {"ब्रह्मसूत्रम्", "brahmasUtram", "Brahma Sutras"},
    {"भागवतपुराणम्", "bhAgavatapurANam", "Bhāgavata Purāṇa"},
    {"विष्णुपुराणम्", "viSNupurANam", "Viṣṇu Purāṇa"},
    {"मनुस्मृतिः", "manusmRtiH", "The Laws of Manu"},
    {"अर्थशास्त्रम्", "arthazAstram", "Treatise on Statecraft"},
    {"नाट्यशास्त्रम्", "nATyazAstram", "Treatise on Drama"},
    {"मेघदूतम्", "meghadUtam", "The Cloud Messenger"},
    {"अभिज्ञानशाकुन्तलम्", "abhijJAnazAkuntalam", "The Recognition of Śakuntalā"},
    {"रघुवंशम्", "raghuvaMzam", "The Lineage of Raghu"},
    {"कुमारसम्भवम्", "kumArasambhavam", "The Birth of Kumāra"},
    {"गीतगोविन्दम्", "gItagovindam", "Song of Govinda"},
    {"हितोपदेशः", "hitopadezaH", "Beneficial Instruction"},
    {"पञ्चतन्त्रम्", "paJcatantram", "Five Treatises"},
    {"अष्टाध्यायी", "aSTAdhyAyI", "Eight Chapters"},
    {"अमरकोशः", "amarakozaH", "Amara's Lexicon"},
    {"सौन्दर्यलहरी", "saundaryalaharI", "Waves of Beauty"},
    {"विवेकचूडामणिः", "vivekacUDAmaNiH", "Crest-Jewel of Discrimination"},
    {"शिवसूत्राणि", "zivasUtrANi", "Śiva Sūtras"},
    {"हठयोगप्रदीपिका", "haThayogapradIpikA", "Light on Haṭha Yoga"},
    {"बृहदारण्यकोपनिषद्", "bRhadAraNyakopaniSad", "Brihadaranyaka Upanishad"},
    {"छान्दोग्योपनिषद्", "chAndogyopaniSad", "Chandogya Upanishad"},
    {"रामचरितमानस", "rAmacaritamAnasa", "The Lake of the Deeds of Rama"},
    {"देवीमाहात्म्यम्", "devImAhAtmyam", "Glory of the Goddess"},
    {"श्रीसूक्तम्", "zrIsUktam", "Śrī Sūktam"},
    {"पुरुषसूक्तम्", "puruSasUktam", "Hymn of the Cosmic Person"},
    {"नासदीयसूक्तम्", "nAsadIyasUktam", "Hymn of Creation"},
    {"गायत्री मन्त्रः", "gAyatrI mantraH", "GAYATRI MANTRA"},
    {"महाभारतम्", "mahAbhAratam", "The Mahabharata"},
    {"योगवासिष्ठः", "yogavAsiSThaH", "Yoga Vasistha"},
    {"सांख्यकारिका", "sAMkhyakArikA", "Verses on Samkhya"},
    {"न्यायसूत्राणि", "nyAyasUtrANi", "Nyaya Sutras"},
};

std::vector<kl::LibraryItem> libraryItems() {
  std::vector<kl::LibraryItem> items;
  for (std::size_t i = 0; i < kTitles.size(); ++i) {
    kl::LibraryItem item;
    item.name = "item-" + std::to_string(i);
    item.original = kTitles[i].original;
    item.transliteration = kTitles[i].transliteration;
    item.translation = kTitles[i].translation;
    // Every third item is numbered from its position plus one, so item 0 gets "1" and item 12 gets
    // "13". The fixed queries "1" and "13" can therefore match a number.
    if (i % 3 == 0) item.number = std::to_string(i + 1);
    // This hits items 3, 10, 17, 24, 31 and 38, whose translation becomes absent, which is not the
    // same as an empty text.
    if (i % 7 == 3) item.translation.reset();   // a missing field
    if (i == 11) item.transliteration = "   ";  // a blank one
    items.push_back(item);
  }
  return items;
}

// A query made from a field: a piece of it with a few typing faults.
std::string makeQuery(std::mt19937& rng, const std::vector<kl::LibraryItem>& items) {
  // Raw generator output with a modulus is used instead of a standard distribution, whose results
  // may differ between standard libraries. Each draw shifts the ones after it, so adding or moving
  // one changes the later queries.
  const auto& item = items[rng() % items.size()];
  const std::optional<std::string>* fields[] = {&item.original, &item.transliteration, &item.translation};
  const auto* field = fields[rng() % 3];
  // A missing or blank field gives nothing to cut from, so the original title, which each item
  // has, stands in for it.
  const std::string source = field->has_value() && !kirav::runtime::isBlank(**field) ? **field : *item.original;
  // The cutting and editing work on code points, so they cannot split a UTF-8 sequence in
  // Devanagari or accented text. The loop has no step of its own: readCodePoint moves the position
  // on.
  std::u32string cps;
  for (std::size_t at = 0; at < source.size();) cps += kirav::runtime::readCodePoint(source, at);
  // The piece is 3 to 12 code points long, or the whole source if that is shorter.
  const std::size_t len = std::min<std::size_t>(cps.size(), 3 + rng() % 10);
  // The added one lets the piece end at the last code point and keeps the modulus above zero. With
  // 8 code points and a length of 8, the modulus is 1 and the start is 0.
  const std::size_t start = rng() % (cps.size() - len + 1);
  std::u32string q = cps.substr(start, len);
  const int edits = static_cast<int>(rng() % 3);
  // Up to two faults are made. The size check stops further edits once two code points are left,
  // so the draws below never take a modulus of zero.
  for (int e = 0; e < edits && q.size() > 2; ++e) {
    const std::size_t at = rng() % q.size();
    switch (rng() % 4) {
      case 0:
        q.erase(at, 1);
        break;  // a dropped letter
      case 1:
        // The inserted letter copies a random one of the query, so it need not stand beside its
        // twin.
        q.insert(at, 1, q[rng() % q.size()]);
        break;  // a doubled one
      case 2:
        // At the last position there is no neighbour to swap with, and the query stays as it is.
        if (at + 1 < q.size()) std::swap(q[at], q[at + 1]);
        break;  // two swapped
      default:
        // The literal holds five Latin and four Devanagari letters; the modulus of 9 leaves out
        // its terminating null.
        q[at] = U"aeiouकमसत"[rng() % 9];
        break;  // a wrong one
    }
  }
  // About one query in five is put in capitals to test case folding. Just the ASCII letters
  // change; accented and Devanagari ones stay.
  if (rng() % 5 == 0)
    for (auto& c : q)
      if (c >= 'a' && c <= 'z') c -= 32;
  std::string out;
  for (char32_t c : q) kirav::runtime::appendUtf8(out, c);
  return out;
}

}  // namespace

TEST(LiteratureNodeOracle, LibraryRankingEqualsFuse) {
  if (!haveOracle()) GTEST_SKIP() << "node or fuse.js is missing";
  const auto items = libraryItems();
  std::mt19937 rng(20270104);
  // These 16 fixed queries cover empty and blank input, accents, Devanagari, numbers and two long
  // phrases of 61 and 50 characters. The loop below adds 184 generated ones.
  std::vector<std::string> queries = {"",
                                      "   ",
                                      "gita",
                                      "Gītā",
                                      "upanisad",
                                      "upanishad",
                                      "भगवद्गीता",
                                      "वेद",
                                      "bhagavad",
                                      "zrImad",
                                      "1",
                                      "13",
                                      "the",
                                      "Hymn of",
                                      "The Recognition of Shakuntala and more words beyond the limit",
                                      "brihadaranyaka upanishad chandogya upanishad katha"};
  while (queries.size() < 200) queries.push_back(makeQuery(rng, items));
  // Absent fields travel as JSON null, so the script can tell them from the blank transliteration
  // of item 11.
  json in = {{"items", json::array()}, {"queries", queries}};
  for (const auto& i : items)
    in["items"].push_back({{"original", i.original ? json(*i.original) : json()},
                           {"number", i.number ? json(*i.number) : json()},
                           {"transliteration", i.transliteration ? json(*i.transliteration) : json()},
                           {"translation", i.translation ? json(*i.translation) : json()}});
  const json out = runOracle("fuse-oracle.mjs", in);
  // Ranks and scores depend on the fuse.js release, so a different installed one stops the test
  // here instead of showing up as ranking differences.
  ASSERT_EQ(out["version"], "7.5.0");
  const kl::FuzzyLibraryIndex index(items);
  std::size_t same = 0;
  std::size_t hits = 0;
  double worst = 0;
  for (std::size_t q = 0; q < queries.size(); ++q) {
    const auto ours = index.search(queries[q]);
    const auto& theirs = out["results"][q];
    bool equal = ours.size() == theirs.size();
    // Each reference hit is a pair of item index and score. The loop ends at the first differing
    // index, and it does not run at all when the hit counts differ, so the worst score covers just
    // the positions compared.
    for (std::size_t k = 0; equal && k < ours.size(); ++k) {
      equal = ours[k].index == theirs[k][0].get<std::size_t>();
      worst = std::max(worst, std::fabs(ours[k].score - theirs[k][1].get<double>()));
    }
    hits += ours.size();
    same += equal;
    EXPECT_TRUE(equal) << "query \"" << queries[q] << "\": " << ours.size() << " vs " << theirs.size() << " hits";
  }
  char worstText[32];
  // std::to_string would print six decimals and show a difference such as 2e-12 as zero; this
  // format keeps three significant digits.
  std::snprintf(worstText, sizeof worstText, "%.3g", worst);
  figure("library ranking vs fuse.js 7.5.0: " + std::to_string(same) + "/" + std::to_string(queries.size()) +
         " queries ranked alike (" + std::to_string(hits) + " hits), largest score difference " + worstText);
  // The order has to match exactly, while scores may differ by floating-point rounding.
  EXPECT_LE(worst, 1e-9);
}

TEST(LiteratureNodeOracle, LocationsAgreeWithWhatwgUrl) {
  if (!haveOracle()) GTEST_SKIP() << "node is missing";
  const kl::SiteIdentity site{"https://kirav.sh", {"kirav.sh", "www.kirav.sh"}};
  // No expected results stand here; the script supplies them. The list mixes relative paths, other
  // hosts, schemes and ports, dot segments and stray whitespace. Some follow URL parsing rules
  // that are easy to miss: for https a backslash counts as a slash, so "/\evil.example/gita" names
  // another host, and tabs and newlines inside a reference are dropped.
  const std::vector<std::string> refs = {"/gita/2/47",
                                         "/bhagavad-gita/2/46-50?x=1#top",
                                         "//evil.example/gita",
                                         "/\\evil.example/gita",
                                         "",
                                         "   ",
                                         "https://kirav.sh/bhagavad-gita/2/47",
                                         "https://www.kirav.sh/x/../y",
                                         "https://KIRAV.SH/A%20b",
                                         "http://kirav.sh/gita",
                                         "https://kirav.sh:444/gita",
                                         "https://kirav.sh:443/gita",
                                         "https://evil.example/gita",
                                         "https://kirav.sh.evil.example/gita",
                                         "https://user@kirav.sh/gita",
                                         "javascript:alert(1)",
                                         "mailto:a@kirav.sh",
                                         "gita/2/47",
                                         "./gita",
                                         "/गीता/२",
                                         "/a b/c",
                                         "/%2e%2e/x",
                                         "/../../etc",
                                         " https://kirav.sh/lead",
                                         "https://kirav.sh",
                                         "/",
                                         "/x//y",
                                         "https:kirav.sh/x",
                                         "https:/kirav.sh/x",
                                         "https://[::1]/x",
                                         "/\tgita",
                                         "\n/gita",
                                         "/gita\n/2",
                                         "https://kirav.sh/ä",
                                         "ftp://kirav.sh/x",
                                         "data:text/html,x"};
  // The script serves this test and the date test, so the part not needed here is sent as an empty
  // array. Origin and hosts come from the same site object that the C++ call gets.
  const json out =
      runOracle("url-date-oracle.mjs",
                {{"origin", site.origin}, {"hosts", site.hostNames}, {"references", refs}, {"dates", json::array()}});
  for (std::size_t i = 0; i < refs.size(); ++i) {
    const auto ours = kl::kiravLiteratureLocation(refs[i], site);
    const auto& theirs = out["locations"][i];
    // A null from the script means the reference is refused, and the C++ side has to return no
    // value in just those cases.
    EXPECT_EQ(ours.has_value(), !theirs.is_null()) << refs[i];
    if (ours && !theirs.is_null()) {
      EXPECT_EQ(*ours, theirs.get<std::string>()) << refs[i];
    }
  }
}

TEST(LiteratureNodeOracle, BlogDatesAgreeWithIntl) {
  if (!haveOracle()) GTEST_SKIP() << "node is missing";
  // The 64-bit generator is needed because the span drawn from below, about 9.5 trillion
  // milliseconds, does not fit in 32 bits.
  std::mt19937_64 rng(42);
  // The fixed entries cover unparsable text, a date without a time, fractions, an offset, a real
  // and an impossible 29 February, a month 13, an hour 25 and a signed six-digit year.
  std::vector<std::string> dates = {"",
                                    "garbage",
                                    "2026-11-03T09:15:00Z",
                                    "2026-11-03",
                                    "2026-11-03T09:15:00.5Z",
                                    "2026-12-31T23:59:59.999+05:30",
                                    "2024-02-29T00:00:00Z",
                                    "2023-02-29T00:00:00Z",
                                    "2026-13-01T00:00:00Z",
                                    "2026-11-03T25:00:00Z",
                                    "+002026-11-03T00:00:00Z"};
  // Writes milliseconds since 1970 as a UTC timestamp using integer arithmetic alone, so the
  // inputs depend on neither the time zone nor the C library's calendar.
  auto iso = [](std::int64_t ms) {
    // Division in C++ truncates toward zero, so negative values are rounded down by hand. For -1
    // this gives day -1 and a rest of 86399999, which is 23:59:59.999 on 31 December 1969.
    const std::int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    const std::int64_t rest = ms - days * 86400000;
    // Days are counted from 1 March of year 0, which puts the leap day at the end of each counted
    // year. Day 0 becomes 719468: era 4, day 135080 of the era, year 369, day 306, month index 10,
    // and so 1 January 1970.
    std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the year that began in March, so they belong to the next calendar
    // year: 369 + 1600 + 1 is 1970.
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<long long>(y), m, d,
                  static_cast<long long>(rest / 3600000), static_cast<long long>(rest / 60000 % 60),
                  static_cast<long long>(rest / 1000 % 60), static_cast<long long>(rest % 1000));
    return std::string(buf);
  };
  // 1900 to 2199, with the turn of each day and month well represented.
  while (dates.size() < 2000) {
    std::int64_t ms = -2208988800000LL + static_cast<std::int64_t>(rng() % 9467020800000ULL);
    // Every fourth instant is moved to midnight UTC. Before 1970 the remainder is negative, so the
    // move goes forward to the next midnight instead of back.
    if (dates.size() % 4 == 0) ms -= ms % 86400000;
    dates.push_back(iso(ms));
  }
  const json out = runOracle(
      "url-date-oracle.mjs",
      {{"origin", "https://kirav.sh"}, {"hosts", json::array()}, {"references", json::array()}, {"dates", dates}});
  std::size_t same = 0;
  for (std::size_t i = 0; i < dates.size(); ++i) {
    // The script has to give a string for each entry, unparsable dates included, because get
    // throws on null.
    const bool a = kl::blogPublicationDate(dates[i]) == out["publication"][i].get<std::string>();
    const bool b = kl::blogNavigationDate(dates[i]) == out["navigation"][i].get<std::string>();
    EXPECT_TRUE(a) << dates[i] << ": " << kl::blogPublicationDate(dates[i]) << " vs " << out["publication"][i];
    EXPECT_TRUE(b) << dates[i] << ": " << kl::blogNavigationDate(dates[i]) << " vs " << out["navigation"][i];
    // An instant counts as alike just when both formats agree.
    same += a && b;
  }
  figure("blog dates vs Intl: " + std::to_string(same) + "/" + std::to_string(dates.size()) + " instants alike");
}
