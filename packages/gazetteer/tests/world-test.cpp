// The table compiled into the executables: well-known places come first for the query a person
// would type, and each one's zone is the zone-boundary data's answer for its coordinates.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kirav/gazetteer/gazetteer.hpp"

namespace kirav::gazetteer {
namespace {

// One expectation: the first result for query must have this name and country. The name is
// compared exactly with the table's own spelling, which may differ from the query: "Bhopal" has to
// find "Bhopāl", and "Thanjavur" has to find "Tanjore".
struct WellKnown {
  const char* query;
  const char* name;  // the place's own name
  // Two-letter code; it tells apart places that share a name.
  const char* country;
};

// Capitals, Indian district towns, names with diacritics and in Devanagari, and old names.
constexpr WellKnown kWellKnown[] = {
    {"New Delhi", "New Delhi", "IN"},
    {"London", "London", "GB"},
    {"Paris", "Paris", "FR"},
    {"Berlin", "Berlin", "DE"},
    {"Madrid", "Madrid", "ES"},
    {"Rome", "Rome", "IT"},
    {"Tokyo", "Tokyo", "JP"},
    {"Beijing", "Beijing", "CN"},
    {"Moscow", "Moscow", "RU"},
    {"Washington", "Washington", "US"},
    {"Ottawa", "Ottawa", "CA"},
    {"Canberra", "Canberra", "AU"},
    {"Brasilia", "Brasília", "BR"},
    {"Buenos Aires", "Buenos Aires", "AR"},
    {"Mexico City", "Mexico City", "MX"},
    {"Cairo", "Cairo", "EG"},
    {"Nairobi", "Nairobi", "KE"},
    {"Pretoria", "Pretoria", "ZA"},
    {"Kathmandu", "Kathmandu", "NP"},
    {"Dhaka", "Dhaka", "BD"},
    {"Islamabad", "Islamabad", "PK"},
    {"Colombo", "Colombo", "LK"},
    {"Thimphu", "Thimphu", "BT"},
    {"Kabul", "Kabul", "AF"},
    {"Tehran", "Tehran", "IR"},
    {"Riyadh", "Riyadh", "SA"},
    {"Ankara", "Ankara", "TR"},
    {"Athens", "Athens", "GR"},
    {"Lisbon", "Lisbon", "PT"},
    {"Dublin", "Dublin", "IE"},
    {"Oslo", "Oslo", "NO"},
    {"Stockholm", "Stockholm", "SE"},
    {"Helsinki", "Helsinki", "FI"},
    {"Copenhagen", "Copenhagen", "DK"},
    {"Warsaw", "Warsaw", "PL"},
    {"Prague", "Prague", "CZ"},
    {"Vienna", "Vienna", "AT"},
    {"Bern", "Bern", "CH"},
    {"Brussels", "Brussels", "BE"},
    {"Amsterdam", "Amsterdam", "NL"},
    {"Bangkok", "Bangkok", "TH"},
    {"Hanoi", "Hanoi", "VN"},
    {"Jakarta", "Jakarta", "ID"},
    {"Manila", "Manila", "PH"},
    {"Seoul", "Seoul", "KR"},
    {"Singapore", "Singapore", "SG"},
    {"Kuala Lumpur", "Kuala Lumpur", "MY"},
    {"Wellington", "Wellington", "NZ"},
    {"Lima", "Lima", "PE"},
    {"Bogota", "Bogotá", "CO"},
    {"Havana", "Havana", "CU"},
    {"Addis Ababa", "Addis Ababa", "ET"},
    {"Abuja", "Abuja", "NG"},
    {"Accra", "Accra", "GH"},
    {"Kinshasa", "Kinshasa", "CD"},
    {"Reykjavik", "Reykjavík", "IS"},
    {"Varanasi", "Varanasi", "IN"},
    {"Lucknow", "Lucknow", "IN"},
    {"Kanpur", "Kanpur", "IN"},
    {"Patna", "Patna", "IN"},
    {"Gaya", "Gaya", "IN"},
    {"Mathura", "Mathura", "IN"},
    {"Agra", "Agra", "IN"},
    {"Meerut", "Meerut", "IN"},
    {"Jaipur", "Jaipur", "IN"},
    {"Jodhpur", "Jodhpur", "IN"},
    {"Udaipur", "Udaipur", "IN"},
    {"Ajmer", "Ajmer", "IN"},
    {"Bhopal", "Bhopāl", "IN"},
    {"Indore", "Indore", "IN"},
    {"Ujjain", "Ujjain", "IN"},
    {"Gwalior", "Gwalior", "IN"},
    {"Nagpur", "Nagpur", "IN"},
    {"Nashik", "Nashik", "IN"},
    {"Pune", "Pune", "IN"},
    {"Kolhapur", "Kolhāpur", "IN"},
    {"Mysore", "Mysore", "IN"},
    {"Madurai", "Madurai", "IN"},
    {"Coimbatore", "Coimbatore", "IN"},
    {"Thanjavur", "Tanjore", "IN"},
    {"Guwahati", "Guwahati", "IN"},
    {"Dehradun", "Dehra Dūn", "IN"},
    {"Haridwar", "Haridwar", "IN"},
    {"Amritsar", "Amritsar", "IN"},
    {"Surat", "Surat", "IN"},
    {"Gorakhpur", "Gorakhpur", "IN"},
    {"Tirupati", "Tirupati", "IN"},
    {"Bengaluru", "Bengaluru", "IN"},
    {"Zürich", "Zürich", "CH"},
    {"zurich", "Zürich", "CH"},
    {"São Paulo", "São Paulo", "BR"},
    {"sao paulo", "São Paulo", "BR"},
    {"Kraków", "Kraków", "PL"},
    {"krakow", "Kraków", "PL"},
    {"Malmö", "Malmö", "SE"},
    {"Düsseldorf", "Düsseldorf", "DE"},
    {"Köln", "Köln", "DE"},
    {"Łódź", "Łódź", "PL"},
    {"Gdańsk", "Gdańsk", "PL"},
    {"İstanbul", "Istanbul", "TR"},
    {"Medellín", "Medellín", "CO"},
    {"Montréal", "Montréal", "CA"},
    {"वाराणसी", "Varanasi", "IN"},
    {"लखनऊ", "Lucknow", "IN"},
    {"मुंबई", "Mumbai", "IN"},
    {"पुणे", "Pune", "IN"},
    {"नई दिल्ली", "New Delhi", "IN"},
    {"Bombay", "Mumbai", "IN"},
    {"Benares", "Varanasi", "IN"},
    {"Calcutta", "Kolkata", "IN"},
    {"Madras", "Chennai", "IN"},
    {"Kashi", "Varanasi", "IN"},
    {"Peking", "Beijing", "CN"},
    {"Bangalore", "Bengaluru", "IN"},
    {"Prayagraj", "Allahābād", "IN"},
    {"Trivandrum", "Thiruvananthapuram", "IN"},
    {"Pondicherry", "Puducherry", "IN"},
    // Pilgrimage places below 1,000 inhabitants and towns.
    {"Kedarnath", "Kedārnāth", "IN"},
    {"Pushkar", "Pushkar", "IN"},
};

std::shared_ptr<const Gazetteer> world() {
  const auto g = embeddedGazetteer();
  // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function that returns void. A
  // null pointer is therefore still returned, and each caller must test it before use.
  EXPECT_TRUE(g) << "this build carries no place table: run npm ci in tools/gen-gazetteer";
  return g;
}

TEST(World, WellKnownPlacesComeFirst) {
  const auto g = world();
  ASSERT_TRUE(g);
  // A floor, not an exact count, so the table may grow but a badly cut one fails.
  EXPECT_GT(g->placeCount(), 190000u);
  int found = 0;
  // The loop goes on after a miss, so one run lists every query that fails.
  for (const auto& w : kWellKnown) {
    const auto results = g->search(w.query, 5);
    // The emptiness test comes first because results[0] needs an element. Only the first of the
    // results is judged.
    const bool first = !results.empty() && results[0].name == w.name && results[0].countryCode == w.country;
    found += first;
    // The text after << is built only on failure, and the empty case is handled apart because
    // there is no first result to name.
    EXPECT_TRUE(first) << w.query << " gave "
                       << (results.empty() ? "nothing" : results[0].name + ", " + results[0].detail());
  }
  // Guards the list itself: removing rows until fewer than 100 remain fails the test.
  EXPECT_GE(std::size(kWellKnown), 100u);
  std::printf("well-known places found first: %d of %zu\n", found, std::size(kWellKnown));
}

TEST(World, DevanagariQueriesShowTheirOwnName) {
  const auto g = world();
  ASSERT_TRUE(g);
  // kWellKnown expects the name "Varanasi" for this same query. Here the label is checked, which
  // holds the Devanagari text that matched, while only the country part of the detail turns to
  // Hindi.
  const auto found = g->search("वाराणसी", 1, runtime::Language::Hindi);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].label, "वाराणसी");
  EXPECT_EQ(found[0].detail(), "Uttar Pradesh, भारत");
}

#if defined(KIRAV_NODE) && defined(KIRAV_GAZETTEER_GEN)
// The zone of every place of the packed table against @photostructure/tz-lookup, asked afresh
// through Node for the coordinates the table holds.
TEST(World, ZonesAreTheBoundaryDataAnswer) {
  const auto g = world();
  ASSERT_TRUE(g);
  std::vector<Place> places;
  // Kept in table order, since answers are later paired with places by line position alone.
  for (std::size_t i = 0; i < g->placeCount(); ++i) places.push_back(g->placeAt(i));
  // The process id keeps runs at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("kirav-zones-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // The enclosing block closes the stream, and so flushes it, before the command reads the file.
    std::ofstream in(dir / "in.txt");
    // The default of 6 significant digits would write 123.45678 as 123.457, which could fall in
    // another zone near a border.
    in.precision(10);
    for (const auto& p : places) in << p.latitude << ' ' << p.longitude << '\n';
  }
  // The shell command feeds in.txt to the script and collects out.txt; the single quotes hold
  // paths with spaces together.
  const std::string command = std::string("'") + KIRAV_NODE + "' '" + KIRAV_GAZETTEER_GEN + "/zone-of.mjs' < '" +
                              (dir / "in.txt").string() + "' > '" + (dir / "out.txt").string() + "'";
  // Leaves the test on failure, before the cleanup below, so in.txt remains in the directory.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream out(dir / "out.txt");
  std::size_t same = 0, named = 0;
  std::string zone;
  for (const auto& p : places) {
    // One answer per place is needed. When the output runs short the test stops here, as the
    // remaining places would have no line to compare with.
    ASSERT_TRUE(std::getline(out, zone));
    // named counts every mismatch, though only the first 20 are reported one by one.
    if (p.timezone == zone)
      ++same;
    else if (++named <= 20)  // a few by name, not thousands
      ADD_FAILURE() << p.name << ", " << p.detail() << ": " << p.timezone << ", not " << zone;
  }
  std::filesystem::remove_all(dir);
  std::printf("zones equal to tz-lookup's: %zu of %zu\n", same, places.size());
  // Compares totals, so a failure also shows how many mismatches lie beyond the 20 named.
  EXPECT_EQ(same, places.size());
}
#endif

}  // namespace
}  // namespace kirav::gazetteer
