/*
 * Holds one line drawing as SVG text in a compile-time constant, to be parsed where it is used.
 */
#pragma once
// The closing page's Ganesha: our own line drawing, as an SVG the artwork parser reads.
#include <string_view>

namespace kirav::reports {

// The raw string starts right at "<svg", with no line break before it, and runs to the closing
// delimiter, so quotes inside need no escapes. The viewBox has the same 200 by 220 as width and
// height, so one drawing unit is one unit of size. Stroke colour, the 1.6 stroke width and the
// empty fill are set on the root and inherited by the shapes; two elements set their own stroke
// width, 2.2 and 1. A new shape needs attributes only where it differs.
inline constexpr std::string_view kGaneshaDrawing =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 220" width="200" height="220" fill="none" stroke="#852e2e" stroke-width="1.6">
  <title>ganesha</title>
  <path d="M100 18 L88 40 H112 Z"/>
  <path d="M84 40 H116 L112 50 H88 Z"/>
  <circle cx="100" cy="14" r="3"/>
  <path d="M72 78 C72 58 84 50 100 50 C116 50 128 58 128 78 C128 92 120 100 112 104"/>
  <path d="M88 104 C80 100 72 92 72 78"/>
  <path d="M72 66 C50 52 30 62 32 84 C34 104 52 110 70 100"/>
  <path d="M128 66 C150 52 170 62 168 84 C166 104 148 110 130 100"/>
  <path d="M40 74 C44 86 52 94 62 96" opacity="0.6"/>
  <path d="M160 74 C156 86 148 94 138 96" opacity="0.6"/>
  <path d="M88 70 C90 66 94 66 96 70"/>
  <path d="M104 70 C106 66 110 66 112 70"/>
  <path d="M92 60 H108" opacity="0.7"/>
  <path d="M100 56 V64" opacity="0.7"/>
  <path d="M92 80 C92 96 94 112 92 126 C90 140 80 150 70 148 C62 146 62 136 70 134"/>
  <path d="M108 80 C108 96 106 112 104 126 C102 140 90 156 72 156"/>
  <path d="M96 92 H104" opacity="0.6"/>
  <path d="M95 104 H103" opacity="0.6"/>
  <path d="M94 116 H102" opacity="0.6"/>
  <path d="M114 98 L126 112" stroke-width="2.2"/>
  <path d="M84 98 L80 104"/>
  <path d="M70 118 C56 130 52 156 60 176 C66 192 82 200 100 200 C118 200 134 192 140 176 C148 156 144 130 130 118"/>
  <path d="M64 178 C80 186 120 186 136 178" opacity="0.7"/>
  <path d="M58 132 C44 132 36 142 40 152"/>
  <path d="M142 132 C156 132 164 142 160 152"/>
  <circle cx="150" cy="158" r="9"/>
  <path d="M143 154 C147 150 153 150 157 154" opacity="0.7"/>
  <path d="M150 130 L156 120 L162 130" opacity="0.8"/>
  <path d="M44 158 C40 164 42 170 48 170"/>
  <path d="M60 200 C46 204 40 210 44 214 H156 C160 210 154 204 140 200"/>
  <line x1="30" y1="214" x2="170" y2="214" stroke-width="1"/>
  <circle cx="100" cy="160" r="4" opacity="0.7"/>
</svg>)svg";

}  // namespace kirav::reports
