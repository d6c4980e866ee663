#pragma once
// TINTORA_SANITIZED in a build with the address or thread sanitizer, whose
// programs cannot run under an address-space limit (the shadow memory is
// reserved up front) nor under ptrace (the leak check stops there).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TINTORA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define TINTORA_SANITIZED 1
#endif
#endif
