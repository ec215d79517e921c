// Clang's thread-safety annotations (checked with -Wthread-safety; empty elsewhere). A
// field marked GUARDED_BY(mu) is read and written only with `mu` held.
#pragma once

#if defined(__clang__)
#define ZEPHOL_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ZEPHOL_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) ZEPHOL_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY ZEPHOL_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) ZEPHOL_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) ZEPHOL_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRE(...) ZEPHOL_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) ZEPHOL_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define REQUIRES(...) ZEPHOL_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) ZEPHOL_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
