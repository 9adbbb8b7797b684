/* The interface a fingerprint algorithm component offers to KR9100_SDK.
 *
 * The component is a shared library exporting KR9100_ALGORITHM_ENTRY, which returns a table
 * of the operations below. Every operation returns 0 on success; 257 means out of memory.
 */
#ifndef KR9100_ALGORITHM_H
#define KR9100_ALGORITHM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KR9100_ALGORITHM_ENTRY "kr9100_algorithm_api"
#define KR9100_ALGORITHM_VERSION 1
#define KR9100_ALGORITHM_NO_MEMORY 257
#define KR9100_ALGORITHM_EXTRACT_VALUE 514

typedef struct FingerImageDesc {
    int32_t width;
    int32_t height;
    const uint8_t* pixels; /* 8-bit grey, row after row */
} FingerImageDesc;

typedef struct Kr9100AlgorithmApi {
    int32_t version; /* KR9100_ALGORITHM_VERSION */

    /* blocks: the four blocks read from the reader; state receives the prepared state. */
    int (*prepare)(const uint8_t* const blocks[4], const uint32_t sizes[4], void** state);
    void (*release)(void* state);
    int (*acquireWorkArea)(void* state, void** area);
    void (*releaseWorkArea)(void* area);

    /* Writes the 450-byte core at the start of templ. */
    int (*extract)(const FingerImageDesc* image, uint8_t* templ, int32_t value, void* area);
    /* cores: three 450-byte cores one after another; the merged core replaces the first. */
    int (*merge)(uint8_t* cores, void* area);
    /* Computes the 118-byte derived part from the core of templ. */
    int (*derive)(const uint8_t* templ, uint8_t* derived, void* area);
    /* 0 with the matched index in the low 20 bits of *result (negative = no match),
       -1 out of memory, anything else no match. *updated: in, update allowed; out, updated. */
    int (*search)(const uint8_t* probe, uint8_t* templates, const uint8_t* enable, int32_t count,
                  uint16_t threshold, int32_t* result, int32_t* updated, void* area);
} Kr9100AlgorithmApi;

typedef const Kr9100AlgorithmApi* (*Kr9100AlgorithmEntry)(void);

#ifdef __cplusplus
}
#endif

#endif
