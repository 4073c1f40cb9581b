#pragma once
// The three kinds of kundali report, what each holds (charts and studies, in print order) and
// the choice of kind restored from storage.

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace kirav::reports {

struct KundaliReportOption {
  std::string_view id;
  std::string_view title;
  std::string_view description;
};
// "one-page", "guidebook", "d1-phaladesh", in this order.
extern const std::array<KundaliReportOption, 3> kundaliReportOptions;
inline constexpr const std::array<KundaliReportOption, 3>& nativeReportOptions = kundaliReportOptions;

inline constexpr std::string_view kOnePageReport = "one-page";
inline constexpr std::string_view kGuidebookReport = "guidebook";
inline constexpr std::string_view kPhaladeshReport = "d1-phaladesh";
inline constexpr std::string_view kReportKindKey = "jyotish.report-kind.v1";

bool isKundaliReportKind(std::string_view id);
// The option of an id, or nullptr.
const KundaliReportOption* findKundaliReportOption(std::string_view id);

// The studies of the one-page report and of the two larger kinds.
extern const std::array<std::string_view, 3> onePageReportStudyIds;
extern const std::array<std::string_view, 10> guidebookReportStudyIds;
// The divisional charts of the larger kinds, in catalogue order (D1 first).
extern const std::array<std::string_view, 16> guidebookReportChartIds;
extern const std::array<std::string_view, 2> onePageReportChartIds;

// The charts and studies of a kind (an unknown id reads as the larger kinds).
std::span<const std::string_view> reportChartIds(std::string_view kind);
std::span<const std::string_view> reportStudyIds(std::string_view kind);

// "one-page" and "guidebook" as they are, "d1-phaladesh" when research is allowed, anything
// else "guidebook".
std::string_view resolveNativeReportKind(std::string_view value, bool allowResearch);

}  // namespace kirav::reports
