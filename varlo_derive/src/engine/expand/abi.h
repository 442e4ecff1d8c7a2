/* The one entry the compiler's side calls, and the one that frees what it returned. */
#ifndef VARLO_ABI_H
#define VARLO_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The derive ids, in registry order: varlo_derive_pread is 0. */
enum varlo_derive {
#define VARLO_DERIVE(id, name, dispatcher, generator) varlo_derive_##id,
#include "expand/derives.def"
  varlo_derive_count
};

/* status 0: data holds output records; status 1: data holds the UTF-8 message of a stop. */
typedef struct varlo_result {
  uint8_t* data;
  size_t len;
  int32_t status;
} varlo_result;

/* Expands derive `derive` (a varlo_derive) on input records. Never throws, never aborts. */
void varlo_expand(uint32_t derive, const uint8_t* input, size_t len, varlo_result* out);
void varlo_free(varlo_result* result);

/* The name a user derives ("Pread", ...) of derive id `derive`, or null past the last. */
const char* varlo_derive_name(uint32_t derive);

#ifdef __cplusplus
}
#endif

#endif
