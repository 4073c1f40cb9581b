/*
 * Lays out small trees of boxes at a fixed width and checks what layoutBoxes returns: drawing
 * operations in paint order, and beside them keep ranges, anchors, chapter breaks and sections.
 * Positions are in points from the top left, with y growing downwards. Most tests build their tree
 * with helpers such as paragraph, block and spacer, finish each box before it goes into its
 * parent, and read the results back through texts and hasKeep. Number splitting, Devanagari digits
 * and colour flattening are checked by direct calls, without a layout.
 */
#include "kirav/reports/report-layout.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kirav::reports {
namespace {

// Keeps paint order, which the tests rely on when they pick a text by index.
std::vector<TextOperation> texts(const BoxLayout& laid) {
  std::vector<TextOperation> out;
  for (const auto& op : laid.operations)
    if (const auto* t = std::get_if<TextOperation>(&op)) out.push_back(*t);
  return out;
}

bool hasKeep(const BoxLayout& laid, double top, double bottom) {
  for (const auto& k : laid.keep)
    if (std::abs(k.top - top) < 0.01 && std::abs(k.bottom - bottom) < 0.01) return true;
  return false;
}

TEST(ReportLayout, NumbersAreSplitWithInnerSeparatorsOnly) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, bool>> parts;
  };
  // A separator belongs to a number only between two digits: the degree sign in 12°34 stays
  // inside, while the closing prime, a final full stop and a leading minus go to the plain text.
  // Empty text gives no parts, not one empty part.
  const std::vector<Case> cases = {
      {"Lagna 12°34′", {{"Lagna ", false}, {"12°34", true}, {"′", false}}},
      {"1990-03-15.", {{"1990-03-15", true}, {".", false}}},
      {"pada 4 of 9", {{"pada ", false}, {"4", true}, {" of ", false}, {"9", true}}},
      {"-5", {{"-", false}, {"5", true}}},
      {"१२:३०", {{"१२:३०", true}}},
      {"no digits", {{"no digits", false}}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitNumbers(c.text), c.parts) << c.text;
  EXPECT_EQ(devanagariDigits("12:30"), "१२:३०");
}

TEST(ReportLayout, ColoursAreFlattenedOntoWhite) {
  struct Case {
    BoxColor in;
    std::optional<ReportColor> out;
  };
  // Each channel is value × alpha + 255 × (1 − alpha), divided by 255, so green 0 at alpha 0.5
  // gives 127.5 / 255. Alpha 0 gives no colour at all. Values out of range are clamped first: 300
  // to 255, -4 to 0 and alpha 2 to 1.
  const std::vector<Case> cases = {
      {{0, 0, 0, 1}, ReportColor{0, 0, 0}},
      {{255, 0, 0, 0.5}, ReportColor{1, 127.5 / 255, 127.5 / 255}},
      {{10, 20, 30, 0}, std::nullopt},
      {{300, -4, 0, 2}, ReportColor{1, 0, 0}},
  };
  for (const auto& c : cases) {
    const auto got = flattenColor(c.in);
    ASSERT_EQ(got.has_value(), c.out.has_value());
    if (got) {
      EXPECT_NEAR(got->red, c.out->red, 1e-9);
      EXPECT_NEAR(got->green, c.out->green, 1e-9);
      EXPECT_NEAR(got->blue, c.out->blue, 1e-9);
    }
  }
}

TEST(ReportLayout, LongTextsBreakInsideTheirBox) {
  // A 2,000-character name without spaces and a long place with them: every line stays in the
  // 200-point box, one keep range per line.
  for (const std::string& text : {std::string(2000, 'W'), [] {
                                    std::string s;
                                    while (s.size() < 4000) s += "Tiruvananthapuram ";
                                    return s;
                                  }()}) {
    const BoxLayout laid = layoutBoxes(paragraph(text), 200);
    const auto ops = texts(laid);
    ASSERT_GT(ops.size(), 5u);
    for (const auto& t : ops) {
      EXPECT_GE(t.x, -0.01);
      EXPECT_LE(t.x + t.width, 200.01);
    }
    EXPECT_FALSE(laid.overflow);
    std::string joined;
    for (const auto& t : ops) joined += t.text;
    std::string expected = text;
    // Spaces are removed from both sides because those at a line break need not be drawn; all
    // other characters must come back in order.
    std::erase(expected, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, expected) << "no character is lost";
  }
}

TEST(ReportLayout, FontsFollowTheChoiceOrder) {
  TextStyle bold;
  bold.weight = 600;
  TextStyle verse;
  verse.sanskrit = true;
  verse.numbers = NumberStyle::sanskrit;
  TextStyle italic;
  italic.italic = true;
  struct Case {
    TextRun run;
    std::vector<std::pair<std::string, ReportFont>> ops;
  };
  // Digits leave the text's font for the mono one, which is bold in bold text. The Sanskrit style
  // keeps them in its own font and rewrites 12 as १२. Devanagari text gets the Sanskrit font even
  // under the default style.
  const std::vector<Case> cases = {
      {run("Lagna 12", bold), {{"Lagna ", ReportFont::bold}, {"12", ReportFont::monoBold}}},
      {run("श्लोक 12", verse), {{"श्लोक ", ReportFont::sanskrit}, {"१२", ReportFont::sanskrit}}},
      {run("atra", italic), {{"atra", ReportFont::italic}}},
      {run("गणेश", {}), {{"गणेश", ReportFont::sanskrit}}},
      {run("plain 3", {}), {{"plain ", ReportFont::regular}, {"3", ReportFont::mono}}},
  };
  for (const auto& c : cases) {
    const auto ops = texts(layoutBoxes(paragraph(std::vector<TextRun>{c.run}), 400));
    ASSERT_EQ(ops.size(), c.ops.size()) << c.run.text;
    for (std::size_t i = 0; i < ops.size(); ++i) {
      EXPECT_EQ(ops[i].text, c.ops[i].first) << c.run.text;
      EXPECT_EQ(ops[i].font, c.ops[i].second) << c.run.text;
    }
  }
}

TEST(ReportLayout, LabelsAreLowerCasedOnlyWhenAsked) {
  TextStyle label;
  label.label = true;
  BoxLayoutOptions lower;
  lower.lowerLabels = true;
  // Lowering needs both the label style and the lowerLabels option; the next two checks leave out
  // one of them each.
  EXPECT_EQ(texts(layoutBoxes(paragraph("Moon Sign", label), 400, lower))[0].text, "moon sign");
  EXPECT_EQ(texts(layoutBoxes(paragraph("Moon Sign", label), 400))[0].text, "Moon Sign");
  EXPECT_EQ(texts(layoutBoxes(paragraph("Moon Sign"), 400, lower))[0].text, "Moon Sign");
}

TEST(ReportLayout, HeadingsKeepWhatFollowsWithinTheirSection) {
  Box inner = block({heading(2, "Sade Sati", {}), paragraph("Phases")});
  const BoxLayout laid = layoutBoxes(block({inner, spacer(100)}), 300);
  const auto ops = texts(laid);
  ASSERT_EQ(ops.size(), 2u);
  // The heading's keep reaches 24 points below it, but not past the end of its block.
  double headingBottom = -1;
  // More than one range may start at the top, so the longest is taken.
  for (const auto& k : laid.keep)
    if (k.top == 0 && k.bottom > headingBottom) headingBottom = k.bottom;
  const double blockBottom = laid.height - 100;
  EXPECT_NEAR(headingBottom, blockBottom, 0.01);
  // Shows the sample is short enough to matter: 24 points below the heading would lie past the
  // block's end, so the range really was cut there.
  EXPECT_LT(blockBottom, ops[0].height * 1.25 + 24);
}

TEST(ReportLayout, IdsChaptersAndSectionsArePlaced) {
  Box first = paragraph("Cover");
  first.id = "cover";
  Box second = block({paragraph("Facts")});
  second.id = "birth-record";
  second.chapter = true;
  second.role = BoxRole::section;
  Box unit = paragraph("Second sequence");
  unit.role = BoxRole::unitStart;
  // Must come before second is copied into the outer block; a later change would not reach the
  // layout.
  std::get<Block>(second.content).children.push_back(unit);
  const BoxLayout laid = layoutBoxes(block({first, spacer(50), second}), 300);
  ASSERT_EQ(laid.anchors.count("cover"), 1u);
  const double top = laid.anchors.at("birth-record");
  EXPECT_GT(top, 50);
  EXPECT_EQ(laid.breaks, std::vector<double>{top});
  ASSERT_EQ(laid.sections.size(), 1u);
  EXPECT_EQ(laid.sections[0].top, top);
  // One unitStart box yields two unit tops, as the part of the section before it counts as a unit
  // too.
  ASSERT_EQ(laid.sections[0].unitTops.size(), 2u);
  EXPECT_GT(laid.sections[0].unitTops[1], top);
  EXPECT_TRUE(hasKeep(laid, top, laid.sections[0].bottom));
}

TEST(ReportLayout, AMinimumHeightCentresTheContentButNotTheBoxItself) {
  Box page = block({paragraph("Closing")});
  page.id = "continue-your-study";
  page.chapter = true;
  page.minHeight = 600;
  page.centre = true;
  const BoxLayout laid = layoutBoxes(block({spacer(40), page}), 300);
  EXPECT_NEAR(laid.height, 640, 0.01);
  EXPECT_EQ(laid.anchors.at("continue-your-study"), 40);
  EXPECT_EQ(laid.breaks, std::vector<double>{40});
  const auto ops = texts(laid);
  ASSERT_EQ(ops.size(), 1u);
  // The box runs from 40 to 640, so its middle is 40 + 600 / 2 = 340. Only the text moves there;
  // the anchor and the break stay at 40.
  EXPECT_NEAR(ops[0].y + ops[0].height / 2, 340, 3);
}

TEST(ReportLayout, CardsDrawBackgroundThenOneOutlineOrSides) {
  BoxStyle rounded = cardStyle({250, 246, 238, 1}, {1, {200, 200, 200, 1}}, 6, 8);
  BoxStyle sides;
  sides.border[0] = {2, {0, 0, 0, 1}};
  sides.border[2] = {1, {0, 0, 0, 1}};
  struct Case {
    BoxStyle style;
    std::size_t rects;
    bool outline;
  };
  // The rounded card gives a background and one outline, the other style two plain side rectangles
  // and no background, so both count two and the last rectangle tells them apart.
  for (const auto& c : {Case{rounded, 2, true}, Case{sides, 2, false}}) {
    const BoxLayout laid = layoutBoxes(block({paragraph("x")}, c.style), 200);
    std::vector<RectOperation> rects;
    for (const auto& op : laid.operations)
      if (const auto* r = std::get_if<RectOperation>(&op)) rects.push_back(*r);
    ASSERT_EQ(rects.size(), c.rects);
    EXPECT_EQ(rects.back().outline, c.outline);
    EXPECT_TRUE(std::holds_alternative<RectOperation>(laid.operations.front())) << "painted under the text";
  }
}

TEST(ReportLayout, DrawingsMapTheirViewBoxIntoPoints) {
  Drawing d;
  d.width = 200;
  d.height = 200;
  d.viewBox = {0, 0, 400, 400};
  d.align = TextAlign::start;
  d.shapes.push_back({rectPath(0, 0, 400, 400), {1, 0, 0, 1, 0, 0}, BoxColor{0, 0, 0, 1}, std::nullopt, 1});
  d.texts.push_back({200, 100, "H1", {}, TextAlign::center});
  Box b;
  b.content = d;
  const BoxLayout laid = layoutBoxes(block({spacer(10), b}), 300);
  const auto* path = std::get_if<PathOperation>(&laid.operations[0]);
  ASSERT_NE(path, nullptr);
  // 400 units onto 200 points is a scale of 0.5, and the 10-point spacer is the vertical shift.
  // The horizontal shift is 0 because start alignment leaves the spare 100 points of the 300-point
  // width on the right.
  EXPECT_EQ(path->matrix, (std::array<double, 6>{0.5, 0, 0, 0.5, 0, 10}));
  const auto ops = texts(laid);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_NEAR(ops[0].x + ops[0].width / 2, 100, 0.01);
  // The text's y of 100 is its vertical middle: 100 × 0.5 + 10 = 60.
  EXPECT_NEAR(ops[0].y + ops[0].height / 2, 60, 0.01);
}

TEST(ReportLayout, TableRowsAreKeptAndJoinedWhenAsked) {
  Table t;
  t.rows.push_back(textRow({"Graha", "Sign"}, {}, true));
  t.rows.push_back(textRow({"Surya", "Mesha"}));
  // Marks the Surya row, so it has to be set before the citations row is pushed.
  t.rows.back().keepWithNext = true;
  t.rows.push_back(textRow({"citations", ""}));
  Box b;
  b.content = t;
  const BoxLayout laid = layoutBoxes(b, 300);
  const auto ops = texts(laid);
  // Five texts from six cells: the empty one draws nothing.
  ASSERT_EQ(ops.size(), 5u);
  // Works back from the text Surya to the top of its row, taking off the 3-point cell padding and
  // half the spare height of a line set at 1.35 times the text height.
  const double rowTop = ops[2].y - 3 - (ops[2].height * 1.35 - ops[2].height) / 2;
  EXPECT_TRUE(hasKeep(laid, 0, laid.height));
  bool joined = false;
  for (const auto& k : laid.keep)
    if (std::abs(k.top - rowTop) < 0.05 && std::abs(k.bottom - laid.height) < 0.05) joined = true;
  EXPECT_TRUE(joined) << "a position row stays with its citations row";
  EXPECT_NEAR(ops[1].x, 150 + 3, 0.01) << "equal columns";
}

}  // namespace
}  // namespace kirav::reports
