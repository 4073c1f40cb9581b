/*
 * Reads places from tab-separated text and packs them into one byte string that can be searched.
 * readPlaceTable checks each line and fills records; packGazetteer numbers zones and countries,
 * then writes rows for places, search keys, countries and zones. Texts are stored once in a Pool,
 * and rows refer to them by byte offset. Because those tables add texts while they are written,
 * the pool's size is known, and the header can be written, only after the last of them.
 */
#include "kirav/gazetteer/pack.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string_view>
#include <tuple>

#include "format.hpp"
#include "kirav/gazetteer/fold.hpp"

namespace kirav::gazetteer {

namespace {

// Empty pieces are kept, so n separators give n + 1 pieces: "a\t\tb" gives a, an empty piece and
// b. The separator must not be empty, or start would never advance.
std::vector<std::string_view> split(std::string_view s, std::string_view separator) {
  std::vector<std::string_view> out;
  for (std::size_t start = 0;;) {
    const std::size_t end = s.find(separator, start);
    out.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    start = end + separator.size();
  }
}

// from_chars stops at the first character it can't use, so the end is compared too: "12x" fails
// instead of reading as 12.
template <class T>
bool parseNumber(std::string_view s, T& value) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

class Writer {
 public:
  void u16(std::uint32_t v) {
    out_ += static_cast<char>(v & 0xFF);
    out_ += static_cast<char>((v >> 8) & 0xFF);
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_ += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  void bytes(std::string_view s) { out_ += s; }
  std::string& out() { return out_; }

 private:
  std::string out_;
};

// Texts stored once each; offset 0 is the empty text.
class Pool {
 public:
  Pool() { add(""); }
  std::uint32_t add(std::string_view s) {
    if (s.size() > format::kMaxTextBytes) throw std::runtime_error("a name is too long for the place table");
    // The offset is the pool's size before the text goes in. The empty text takes two length bytes
    // at 0, so if "Agra" comes next it lands at 2, and the new text after it at 8. A known text
    // keeps its old offset.
    const auto [it, inserted] = offsets_.try_emplace(std::string(s), static_cast<std::uint32_t>(pool_.out().size()));
    if (inserted) {
      pool_.u16(static_cast<std::uint32_t>(s.size()));
      pool_.bytes(s);
      if (pool_.out().size() > 0xFFFFFFF0u) throw std::runtime_error("the place table's texts are too large");
    }
    return it->second;
  }
  const std::string& bytes() { return pool_.out(); }

 private:
  Writer pool_;
  std::map<std::string, std::uint32_t, std::less<>> offsets_;
};

bool isDevanagari(std::string_view s) {
  // U+0900..U+097F is E0 A4 80 .. E0 A5 BF in UTF-8.
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) == 0xE0 &&
        (static_cast<unsigned char>(s[i + 1]) == 0xA4 || static_cast<unsigned char>(s[i + 1]) == 0xA5))
      return true;
  return false;
}

}  // namespace

std::vector<PlaceRecord> readPlaceTable(std::istream& in) {
  std::vector<PlaceRecord> out;
  std::string line;
  // Blank lines are skipped but still counted, so the number in the error is the line's place in
  // the input.
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    if (line.empty()) continue;
    const auto f = split(line, "\t");
    PlaceRecord r;
    const auto bad = [&] { return std::runtime_error("place table line " + std::to_string(number) + " is malformed"); };
    if (f.size() != 11) throw bad();
    r.name = f[0];
    r.asciiName = f[1];
    // Splitting an empty field would give one empty name.
    if (!f[2].empty())
      for (const auto name : split(f[2], "\x1f")) r.otherNames.emplace_back(name);
    r.countryCode = f[3];
    r.countryEnglish = f[4];
    r.countryHindi = f[5];
    r.state = f[6];
    if (!parseNumber(f[7], r.latitude) || !parseNumber(f[8], r.longitude) || !parseNumber(f[9], r.population))
      throw bad();
    r.zone = f[10];
    // The range tests are negated so that NaN, which fails both comparisons, is refused as well.
    if (r.name.empty() || r.zone.empty() || r.countryCode.size() != 2 || !(std::fabs(r.latitude) <= 90) ||
        !(std::fabs(r.longitude) <= 180))
      throw bad();
    out.push_back(std::move(r));
  }
  return out;
}

std::string packGazetteer(const std::vector<PlaceRecord>& records) {
  // A place's number shares 32 bits with the kOtherName flag in a key.
  if (records.size() > 0x7FFFFFFF) throw std::runtime_error("too many places");
  Pool pool;
  std::map<std::string, std::uint16_t> zones;
  std::map<std::string, std::uint16_t> countries;
  std::vector<const PlaceRecord*> countryRecords;
  for (const auto& r : records) {
    if (!zones.count(r.zone)) {
      if (zones.size() >= 0xFFFF) throw std::runtime_error("too many zones");
      zones.emplace(r.zone, 0);
    }
    if (!countries.count(r.countryCode)) {
      if (countries.size() >= 0xFFFF) throw std::runtime_error("too many countries");
      // Countries are numbered in order of first appearance, and the first record of each supplies
      // the names for all its places.
      countries.emplace(r.countryCode, static_cast<std::uint16_t>(countryRecords.size()));
      countryRecords.push_back(&r);
    }
  }
  std::uint16_t zoneIndex = 0;
  // Map order gives the numbers, and zoneTable is later written in that same order, so an index is
  // also the row.
  for (auto& [name, index] : zones) index = zoneIndex++;

  struct Key {
    std::string form;
    std::uint32_t population;
    std::uint32_t place;
    std::uint32_t shown;
  };
  std::vector<Key> keys;
  Writer places;
  for (std::uint32_t i = 0; i < records.size(); ++i) {
    const auto& r = records[i];
    const std::uint32_t name = pool.add(r.name);
    places.u32(name);
    places.u32(pool.add(r.state));
    // Going through int32_t keeps the sign as two's complement: -1 is written FF FF FF FF.
    places.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(r.latitude * format::kDegreeUnits))));
    places.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(r.longitude * format::kDegreeUnits))));
    places.u32(r.population);
    places.u16(zones.at(r.zone));
    places.u16(countries.at(r.countryCode));
    // One key per distinct search form; a Devanagari name is shown as the label it matched.
    std::vector<std::string> forms;
    // The name goes first, so an alias that folds to the same form adds nothing and the key stays
    // free of the kOtherName flag. "Vārānasi" and "Varanasi" share one key.
    const auto addKey = [&](std::string_view text, bool other, bool ownLabel) {
      std::string form = foldForSearch(text);
      if (form.empty() || std::find(forms.begin(), forms.end(), form) != forms.end()) return;
      // pool.add would throw on such a form and end the whole pack; here just this key is left
      // out.
      if (form.size() > format::kMaxTextBytes) return;
      forms.push_back(form);
      keys.push_back(
          {std::move(form), r.population, i | (other ? format::kOtherName : 0), ownLabel ? pool.add(text) : name});
    };
    addKey(r.name, false, false);
    addKey(r.asciiName, false, false);
    for (const auto& other : r.otherNames) addKey(other, true, isDevanagari(other));
  }
  // Form ascending, then population descending, as a and b trade places there. The place word
  // settles ties, and no two keys agree in all three, so the order is fully determined.
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return std::tie(a.form, b.population, a.place) < std::tie(b.form, a.population, b.place);
  });

  Writer keyTable;
  for (const auto& k : keys) {
    keyTable.u32(pool.add(k.form));
    keyTable.u32(k.place);
    keyTable.u32(k.shown);
  }
  Writer countryTable;
  for (const auto* r : countryRecords) {
    countryTable.u32(pool.add(r->countryCode));
    countryTable.u32(pool.add(r->countryEnglish));
    countryTable.u32(pool.add(r->countryHindi.empty() ? r->countryEnglish : r->countryHindi));
  }
  Writer zoneTable;
  for (const auto& [name, index] : zones) zoneTable.u32(pool.add(name));

  Writer out;
  out.bytes(std::string_view(format::kMagic, 4));
  out.u32(kFormatVersion);
  out.u32(static_cast<std::uint32_t>(records.size()));
  out.u32(static_cast<std::uint32_t>(keys.size()));
  out.u32(static_cast<std::uint32_t>(countryRecords.size()));
  out.u32(static_cast<std::uint32_t>(zones.size()));
  out.u32(static_cast<std::uint32_t>(pool.bytes().size()));
  out.bytes(places.out());
  out.bytes(keyTable.out());
  out.bytes(countryTable.out());
  out.bytes(zoneTable.out());
  out.bytes(pool.bytes());
  return std::move(out.out());
}

}  // namespace kirav::gazetteer
