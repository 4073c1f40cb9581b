#pragma once
// Shared pieces of the section builders: the palette and type sizes, reading values out of the
// prepared JSON without raising, names through the display preference, and the study header.

#include <optional>
#include <string>
#include <string_view>

#include "kirav/engine/time-scales.hpp"
#include "kirav/jyotish/chart-diagram.hpp"
#include "kirav/reports/sections.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::reports::sections {

using runtime::Json;

inline constexpr std::string_view kUnavailable = "Unavailable";

// Palette (0-255) and sizes in points.
inline constexpr BoxColor kInk{33, 30, 26, 1};
inline constexpr BoxColor kMuted{110, 102, 92, 1};
inline constexpr BoxColor kAccent{163, 61, 28, 1};
inline constexpr BoxColor kLine{210, 205, 195, 1};
inline constexpr BoxColor kCard{250, 247, 240, 1};
inline constexpr BoxColor kMarked{252, 240, 214, 1};  // active rows and cards
inline constexpr BoxColor kLagnaTint{253, 230, 180, 1};
inline constexpr BoxColor kOccupiedTint{222, 240, 221, 1};
inline constexpr BoxColor kAlert{252, 232, 228, 1};
inline constexpr double kBody = 8.25;
inline constexpr double kSmall = 7;
inline constexpr double kTitle = 13.5;
inline constexpr double kSubtitle = 10.5;

TextStyle bodyStyle(double size = kBody, int weight = 400);
TextStyle mutedStyle(double size = kSmall);
TextStyle labelStyle(double size = kSmall);

// Values out of a JSON record that a schema has checked; anything else reads as nothing.
const Json* at(const Json& j, std::string_view key);
std::optional<std::string> textAt(const Json& j, std::string_view key);
std::optional<double> numberAt(const Json& j, std::string_view key);
std::optional<int> intAt(const Json& j, std::string_view key);
// An exact ISO UTC text ("1990-05-15T04:30:00.000Z", extended years allowed) as an instant.
std::optional<engine::Instant> isoInstant(const Json& value);
std::optional<engine::Instant> instantAt(const Json& j, std::string_view key);

// Names through the display preference.
jyotish::DiagramNames diagramNames(const SectionOptions& options);
std::string signName(const SectionOptions& options, int index);
std::string grahaName(const SectionOptions& options, std::string_view planet);
// Sign index of a record's {index, name} or of a bare index.
std::optional<int> signIndexOf(const Json& rashi);
// The same for a record that may be missing.
std::optional<int> signAt(const Json* rashi);
std::string grahaSymbol(std::string_view planet);
std::string signSymbol(int index);

// The study descriptions of the catalogue, with " As of <date>." for dated studies.
std::string studyDescription(std::string_view guideId, std::optional<std::string> asOfLabel = std::nullopt);

// A section box: header (title, symbol, description) then the body, or the error in place.
Box studySection(std::string id, std::vector<TextRun> title, std::string_view symbol, std::string description,
                 std::vector<Box> body);
Box errorParagraph(std::string_view message);
Box subheading(std::string text);
Box factGrid(const std::vector<std::pair<std::string, std::string>>& facts, int perRow = 3);
// A table with a header row of `columns`, body rows of texts; `marked` rows are tinted.
Table textTable(const std::vector<std::string>& columns, const std::vector<std::vector<std::string>>& rows,
                const std::vector<bool>& marked = {});
Box tableBox(Table table, std::string caption = {});
Box listBox(std::vector<std::string> items, ListMarker marker = ListMarker::bullet);

// "H7".
std::string houseLabel(int house);

}  // namespace kirav::reports::sections
