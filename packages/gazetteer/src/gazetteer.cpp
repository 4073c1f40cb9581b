/*
 * Reads the packed place table in place and answers prefix searches on it. fromBytes checks every
 * count, reference and the key order once, then hands out a const table, so the later reads
 * through u32, text and place do no bounds checks of their own. A search folds the query, finds
 * the first matching key by bisection, scores the run of keys that follows and builds Place values
 * only for the winners. Sections are plain byte offsets into one owned string, in the order
 * places, keys, countries, zones, text.
 */
#include "kirav/gazetteer/gazetteer.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "format.hpp"
#include "kirav/gazetteer/fold.hpp"
#include "kirav/gazetteer/pack.hpp"
#include "kirav/runtime/js-string.hpp"

namespace kirav::gazetteer {

namespace {

// Assembled byte by byte, so neither alignment nor the host's byte order matters: 10 27 00 00
// reads as 10000. The top byte is widened first because shifting it as an int could reach the sign
// bit.
std::uint32_t readU32(const std::string& b, std::size_t at) {
  unsigned char p[4];
  std::memcpy(p, b.data() + at, 4);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t readU16(const std::string& b, std::size_t at) {
  unsigned char p[2];
  std::memcpy(p, b.data() + at, 2);
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

// With label "Singapore" and country "Singapore" the country is left out; an empty state leaves no
// stray comma.
std::string Place::detail() const {
  std::string out;
  for (const std::string* part : {&state, &country}) {
    if (part->empty() || *part == label || *part == name) continue;
    if (!out.empty()) out += ", ";
    out += *part;
  }
  return out;
}

std::uint32_t Gazetteer::u32(std::size_t at) const { return readU32(bytes_, at); }

// The view points into bytes_ and lives only as long as the table; `ref` must have passed
// fromBytes' checks.
std::string_view Gazetteer::text(std::uint32_t ref) const {
  const std::size_t at = text_ + ref;
  return std::string_view(bytes_).substr(at + 2, readU16(bytes_, at));
}

std::shared_ptr<const Gazetteer> Gazetteer::fromBytes(std::string bytes) {
  using namespace format;
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, 4) != 0) return nullptr;
  if (readU32(bytes, 4) != kFormatVersion) return nullptr;
  std::shared_ptr<Gazetteer> g(new Gazetteer());
  g->placeCount_ = readU32(bytes, 8);
  g->keyCount_ = readU32(bytes, 12);
  g->countryCount_ = readU32(bytes, 16);
  g->zoneCount_ = readU32(bytes, 20);
  g->textBytes_ = readU32(bytes, 24);
  // Sizes in 64 bits: no count can wrap the sum.
  const std::uint64_t need = kHeaderBytes + std::uint64_t{g->placeCount_} * kPlaceBytes +
                             std::uint64_t{g->keyCount_} * kKeyBytes + std::uint64_t{g->countryCount_} * kCountryBytes +
                             std::uint64_t{g->zoneCount_} * kZoneBytes + g->textBytes_;
  // The size must match exactly, so trailing bytes are refused too. The pool needs at least 2
  // bytes for the length of the empty text at offset 0.
  if (need != bytes.size() || g->textBytes_ < 2) return nullptr;
  g->places_ = kHeaderBytes;
  g->keys_ = g->places_ + g->placeCount_ * kPlaceBytes;
  g->countries_ = g->keys_ + g->keyCount_ * kKeyBytes;
  g->zones_ = g->countries_ + g->countryCount_ * kCountryBytes;
  g->text_ = g->zones_ + g->zoneCount_ * kZoneBytes;
  // Must come before the checks below: they read through g->bytes_, as text() does.
  g->bytes_ = std::move(bytes);
  const auto& b = g->bytes_;
  // The 2-byte length must lie inside the pool before it is read, then the text it announces. The
  // 64-bit sum keeps a reference near 2^32 from wrapping.
  const auto textOk = [&](std::uint32_t ref) {
    return ref + std::uint64_t{2} <= g->textBytes_ &&
           ref + std::uint64_t{2} + readU16(b, g->text_ + ref) <= g->textBytes_;
  };
  for (std::size_t i = 0; i < g->placeCount_; ++i) {
    const std::size_t at = g->places_ + i * kPlaceBytes;
    if (!textOk(readU32(b, at)) || !textOk(readU32(b, at + 4)) || readU16(b, at + 20) >= g->zoneCount_ ||
        readU16(b, at + 22) >= g->countryCount_)
      return nullptr;
  }
  std::string_view previous;
  for (std::size_t i = 0; i < g->keyCount_; ++i) {
    const std::size_t at = g->keys_ + i * kKeyBytes;
    if (!textOk(readU32(b, at)) || (readU32(b, at + 4) & ~kOtherName) >= g->placeCount_ || !textOk(readU32(b, at + 8)))
      return nullptr;
    const std::string_view form = g->text(readU32(b, at));
    // Equal forms pass, since several places can share a name.
    if (form < previous) return nullptr;  // the search's binary search needs the order
    previous = form;
  }
  // Each country row is three text references, checked here as one flat run.
  for (std::size_t i = 0; i < g->countryCount_ * 3; ++i)
    if (!textOk(readU32(b, g->countries_ + i * 4))) return nullptr;
  for (std::size_t i = 0; i < g->zoneCount_; ++i)
    if (!textOk(readU32(b, g->zones_ + i * 4))) return nullptr;
  return g;
}

Place Gazetteer::place(std::uint32_t index, std::uint32_t shown, runtime::Language language) const {
  using namespace format;
  const std::size_t at = places_ + std::size_t{index} * kPlaceBytes;
  Place p;
  p.name = text(u32(at));
  p.label = text(shown);
  p.state = text(u32(at + 4));
  // Stored unsigned, read back as signed so that south and west come out negative: -3392000 gives
  // -33.92.
  p.latitude = static_cast<std::int32_t>(u32(at + 8)) / kDegreeUnits;
  p.longitude = static_cast<std::int32_t>(u32(at + 12)) / kDegreeUnits;
  p.population = u32(at + 16);
  p.timezone = text(u32(zones_ + std::size_t{readU16(bytes_, at + 20)} * kZoneBytes));
  const std::size_t country = countries_ + std::size_t{readU16(bytes_, at + 22)} * kCountryBytes;
  p.countryCode = text(u32(country));
  p.country = text(u32(country + (language == runtime::Language::Hindi ? 8 : 4)));
  return p;
}

// The bounds check is here because place() trusts its index.
Place Gazetteer::placeAt(std::size_t index, runtime::Language language) const {
  if (index >= placeCount_) throw std::out_of_range("no such place");
  const auto i = static_cast<std::uint32_t>(index);
  return place(i, u32(places_ + std::size_t{i} * format::kPlaceBytes), language);
}

std::vector<Place> Gazetteer::search(std::string_view query, std::size_t limit, runtime::Language language) const {
  limit = std::min(limit, kMaxResults);
  const std::string q = foldForSearch(runtime::truncateUtf16(query, kMaxQueryUnits));
  // A query of punctuation alone folds to nothing, and an empty prefix would match every key.
  if (q.empty() || limit == 0) return {};
  // The first key not below the query: every key that begins with it follows in one run.
  std::size_t lo = 0, hi = keyCount_;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (text(u32(keys_ + mid * format::kKeyBytes)) < q)
      lo = mid + 1;
    else
      hi = mid;
  }
  struct Candidate {
    double score;
    std::uint32_t place, shown;
  };
  std::vector<Candidate> best;  // best first, each place once
  for (std::size_t i = lo; i < keyCount_; ++i) {
    const std::size_t at = keys_ + i * format::kKeyBytes;
    const std::string_view form = text(u32(at));
    if (form.substr(0, q.size()) != q) break;
    const std::uint32_t field = u32(at + 4);
    const std::uint32_t index = field & ~format::kOtherName;
    // As a double, adding 1 and multiplying by 10 can't overflow 32 bits. The 1 lets places with
    // population 0 still rank by kind of match; for population 999 a whole own name scores 10000,
    // a whole other name 1000.
    const double population = u32(places_ + std::size_t{index} * format::kPlaceBytes + 16);
    // Other names (old names, other languages) weigh a tenth: "Islamabad" is also a former
    // name of Chattogram, a larger city.
    const double score =
        (population + 1) * (form.size() == q.size() ? 10 : 1) / ((field & format::kOtherName) ? 10 : 1);
    const auto same = std::find_if(best.begin(), best.end(), [&](const Candidate& c) { return c.place == index; });
    // A place met again under another key keeps its better score and the name shown with it.
    if (same != best.end()) {
      if (same->score >= score) continue;
      best.erase(same);
    }
    if (best.size() == limit && best.back().score >= score) continue;
    // Lands after equal scores, so ties keep the order of the keys.
    const auto pos =
        std::upper_bound(best.begin(), best.end(), score, [](double s, const Candidate& c) { return s > c.score; });
    best.insert(pos, {score, index, u32(at + 8)});
    if (best.size() > limit) best.pop_back();
  }
  std::vector<Place> out;
  out.reserve(best.size());
  for (const auto& c : best) out.push_back(place(c.place, c.shown, language));
  return out;
}

}  // namespace kirav::gazetteer
