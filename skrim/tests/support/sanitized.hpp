#pragma once

// SKRIM_TEST_SANITIZED is 1 when this program is built with AddressSanitizer or ThreadSanitizer,
// whose runtimes bring their own allocator and reserve more address space than any memory limit
// a test could set.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKRIM_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SKRIM_TEST_SANITIZED 1
#endif
#endif
#ifndef SKRIM_TEST_SANITIZED
#define SKRIM_TEST_SANITIZED 0
#endif
