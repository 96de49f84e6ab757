#pragma once
// Whether this build runs under AddressSanitizer. Its allocator keeps freed
// memory in quarantine and its shadow memory grows with use, so resident
// memory says nothing about leaks or flat use there (its leak checker does
// that job at exit instead): a bound on resident memory holds elsewhere.

namespace test_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace test_support
