/* Preloaded into a test program (LD_PRELOAD): getaddrinfo stalls for
   15 seconds on every name under stalled.velmora.test, like a resolver whose
   server never answers, and cannot be interrupted meanwhile. Every other name
   goes to the next getaddrinfo (the sanitizer's or the C library's). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netdb.h>
#include <string.h>
#include <time.h>

/* How many lookups have stalled so far; tests look it up to know the shim
   is in place and to wait until a lookup hangs. */
__attribute__((visibility("default"))) int velmora_stalled_lookups = 0;

static int stalled(const char* node) {
  static const char domain[] = "stalled.velmora.test";
  const size_t length = strlen(node), suffix = sizeof domain - 1;
  if (length < suffix || strcmp(node + length - suffix, domain) != 0) return 0;
  return length == suffix || node[length - suffix - 1] == '.';
}

__attribute__((visibility("default"))) int getaddrinfo(const char* node, const char* service,
                                                       const struct addrinfo* hints,
                                                       struct addrinfo** result) {
  if (node != NULL && stalled(node)) {
    __atomic_fetch_add(&velmora_stalled_lookups, 1, __ATOMIC_RELEASE);
    struct timespec left = {15, 0};
    while (nanosleep(&left, &left) != 0) {
    }
    return EAI_AGAIN;
  }
  int (*next)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  *(void**)&next = dlsym(RTLD_NEXT, "getaddrinfo");
  return next(node, service, hints, result);
}
