#pragma once
// The festival rules as data: the lunar-date table in evaluation order, the regional sankranti
// festivals, the regions and their legacy names, and the English and Hindi names and
// description texts of every festival key.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::engine {

struct FestivalRule {
  std::string key;
  std::string type;              // "major" or "minor"
  std::optional<int> masa;       // amanta month, 0 = Chaitra
  std::optional<int> solarMasa;  // the Sun's rashi
  std::optional<int> tithi;      // 0..29
  std::optional<int> nakshatra;
  std::optional<int> vara;
  std::optional<std::string> paksha;  // nakshatra rules
  std::optional<int> fallbackNakshatra;
  std::string nakshatraDateRule = "sunrise";  // or "aparahna"
  std::optional<std::string> dateRule;        // absent reads as "sunrise"
  std::optional<std::string> select;
  std::optional<int> anchorTithi;
  int anchorOffset = 0;
  std::string adhikaBehaviour = "skip";  // "shift-to-nija", "observe-in-both"
  bool kalaPrefersLast = false;
  bool purnimantaNaming = false;
  bool bhadraExclude = false;
  std::optional<int> udayaNakshatra;
  bool followsMasaSystem = false;
  std::optional<std::pair<int, int>> tithiRange;
  std::optional<int> varaBeforeTithi;
  std::string kshayaRule = "contain";  // or "exclude"
  std::vector<std::string> regions;    // empty: everywhere
};

// The 54 rules in evaluation order.
const std::vector<FestivalRule>& festivalRules();

struct SankrantiFestival {
  int rashi;
  std::string key;
  std::vector<std::string> regions;  // "all" matches every region
  std::string type;                  // "major" or "minor"
};
const std::vector<SankrantiFestival>& regionalSankrantiFestivals();

// The regions the rules name.
extern const std::vector<std::string_view> FESTIVAL_REGIONS;

// "tamil" -> "tamil-nadu", "bengal" -> "west-bengal", "north-india" -> "all"; the first use of
// each legacy value in the process sends one warning to the warning sink.
std::string normaliseRegion(std::string_view region);
// Where the deprecation warnings go (standard error by default); returns the previous sink.
using WarningSink = std::function<void(std::string_view)>;
WarningSink setFestivalWarningSink(WarningSink sink);
// How many deprecation warnings this process has sent.
std::size_t festivalWarningCount();

// True when a rule limited to `regions` applies in `region` (normalised).
bool regionMatches(const std::vector<std::string>& regions, std::string_view region);

// Name or description text of a festival key ("diwali", "ekadashi_kamada",
// "desc_bhadra_observe_after", ...) in "en" or "hi"; nullopt for an unknown key.
std::optional<std::string> festivalText(std::string_view key, std::string_view language);

// Ekadashi key ("ekadashi_" + name) of an amanta month for a paksha. Krishna Ekadashis carry
// the purnimanta month's name, so the lookup moves one month on for them.
std::string ekadashiKey(int amantaMonth, bool shukla, bool adhika);

}  // namespace kirav::engine
