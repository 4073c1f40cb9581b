#pragma once
// SHA-256 of the packaged logo of version "tarnwick-futuretech-v1" (artwork/TarnwickFutureTech.png).
namespace kirav::reports::detail {
inline constexpr const char* kBrandLogoSha256 = "b3bb0cfab40bbdcb1b671b3dd6bfb4a8257ad5d1407b5cc5f3bc294335406f0c";
}
