#pragma once

namespace relaywatch {

// True in a build with AddressSanitizer, which holds freed memory in quarantine: resident
// memory there says nothing about the program's own, so memory bounds are checked in plain
// builds only.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitized = true;
#else
inline constexpr bool kAddressSanitized = false;
#endif
#else
inline constexpr bool kAddressSanitized = false;
#endif

} // namespace relaywatch
