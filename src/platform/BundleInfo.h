#pragma once
// The application's identity, fixed once for the whole process.

namespace kavora {

inline constexpr char kBundleIdentifier[] = "com.kavora.KavoraPub";
inline constexpr char kBundleName[] = "Kavora";
inline constexpr char kShortVersion[] = "1.0.0";
// The build number; the receiver reads it as an integer.
inline constexpr char kBundleVersion[] = "100";

}  // namespace kavora
