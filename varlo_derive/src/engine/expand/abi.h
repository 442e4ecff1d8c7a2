/* The one entry the compiler's side calls, and the one that frees what it returned. */
#ifndef VARLO_ABI_H
#define VARLO_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* status 0: data holds output records; status 1: data holds the UTF-8 message of a stop. */
typedef struct varlo_result {
  uint8_t* data;
  size_t len;
  int32_t status;
} varlo_result;

/* derive: 0 Pread, 1 Pwrite, 2 SizeWith, 3 IOread, 4 IOwrite. Never throws, never aborts. */
void varlo_expand(uint32_t derive, const uint8_t* input, size_t len, varlo_result* out);
void varlo_free(varlo_result* result);

#ifdef __cplusplus
}
#endif

#endif
