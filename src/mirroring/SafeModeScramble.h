#pragma once
// The scramble of frames sent while the receiver is in safe mode: the first 16 bytes of a frame
// get a fixed vector added (mod 256) and are then permuted. The vector and the permutation are
// shared with the receivers; they are settings whose defaults are the values the receivers use.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kavora {

class UserDefaults;

// Settings keys: the vector as 32 hexadecimal digits, the permutation as 16 comma-separated
// indices (each of 0-15 once). A stored value that is malformed is logged and the default used.
inline constexpr char kMirrorSafeModeVector[] = "MirrorSafeModeVector";
inline constexpr char kMirrorSafeModePermutation[] = "MirrorSafeModePermutation";

struct SafeModeKey {
    std::array<std::uint8_t, 16> vector;
    std::array<std::uint32_t, 16> permutation;  // output byte i = sum at permutation[i]

    static SafeModeKey defaultKey();
    static SafeModeKey fromDefaults(const UserDefaults& defaults);
};

// In place; frames shorter than 16 bytes stay as they are.
void scrambleSafeModeFrame(std::uint8_t* bytes, std::size_t length, const SafeModeKey& key);
// The inverse, as a receiver applies it.
void unscrambleSafeModeFrame(std::uint8_t* bytes, std::size_t length, const SafeModeKey& key);

}  // namespace kavora
