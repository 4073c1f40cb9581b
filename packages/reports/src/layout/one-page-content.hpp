#pragma once
// The one-page report's content as the document builds it by default.
#include <vector>

#include "kirav/reports/document-facts.hpp"
#include "kirav/reports/report-boxes.hpp"

namespace kirav::reports {

std::vector<Box> onePageFacts(const ReportDocumentFacts& facts, bool compact);
std::vector<Box> onePageLeft(const ReportDocumentFacts& facts, bool compact);
std::vector<Box> onePageRight(const ReportDocumentFacts& facts, bool compact);
std::vector<Box> onePageDasha(const ReportDocumentFacts& facts, bool compact);

}  // namespace kirav::reports
