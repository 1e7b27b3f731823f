#pragma once
// The application's identity, fixed once for the whole process.

namespace kavora {

inline constexpr char kBundleIdentifier[] = "com.kavora.KavoraPub";
inline constexpr char kBundleName[] = "Kavora";
inline constexpr char kShortVersion[] = "1.0.0";

}  // namespace kavora
