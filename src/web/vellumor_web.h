// The page's way into the library: what its worker calls, in C so that the
// JavaScript side needs nothing but emscripten's own glue. Strings in and
// out are UTF-8; a returned string lasts until the next call.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The algorithms in the page's order, the default first; their names as
// documents give them.
int vlm_algorithm_count(void);
const char* vlm_algorithm_name(int index);

// How much of an encrypted file's start decides a decryption, and the size
// of the chunks the worker hands in (a whole number of the cipher's stream
// chunks: only the last may be shorter).
uint32_t vlm_start_size(void);
uint32_t vlm_chunk_size(void);

// "NAME.vlm" for NAME, NAME for "NAME.vlm".
const char* vlm_output_name(const char* input);

// Memory for the worker's chunks and pass phrases, wiped when freed.
uint8_t* vlm_alloc(uint32_t size);
void vlm_free(uint8_t* memory, uint32_t size);

// One file's run. Encrypting needs the pass phrase twice, alike and not
// empty; decrypting reads `confirm` not. `algorithm` indexes the list above;
// -1 decrypts with whatever identification finds. Both pass phrases are
// wiped in place. Null on a refusal, vlm_error() saying why.
typedef struct vlm_job vlm_job;
vlm_job* vlm_job_new(int encrypt, int algorithm, uint8_t* passphrase, uint32_t passphraseSize, uint8_t* confirm,
                     uint32_t confirmSize);

// Decrypting, before any output: the verdict on the file's start (at most
// vlm_start_size() bytes, all of a shorter file), with vlm_job_text() saying
// what it found. An offer or noise waits for the user's word.
enum { VLM_GO = 0, VLM_OFFER = 1, VLM_NOISE = 2, VLM_REFUSED = 3, VLM_FAILED = -1 };
int vlm_job_judge(vlm_job* job, const uint8_t* start, uint32_t size);
// Goes ahead with the algorithm and key offered.
int vlm_job_take_offer(vlm_job* job);
const char* vlm_job_text(const vlm_job* job);

// Wipes the keys.
void vlm_job_free(vlm_job* job);

// What the run's cipher workers need, once the job goes ahead: how many to
// take on `processors` processors (1 where the chunks are one chain), the
// algorithm's index, the bytes of the cipher block each chunk after the
// first starts from (0 where they are one chain: each worker carries its
// chain on), and the key, vlm_key_size() bytes into `key`.
int vlm_job_workers(const vlm_job* job, int processors);
int vlm_job_algorithm(const vlm_job* job);
uint32_t vlm_job_chain_size(const vlm_job* job);
uint32_t vlm_key_size(void);
void vlm_job_key(const vlm_job* job, uint8_t* key);

// A cipher worker's cipher, keyed from what vlm_job_key gave (wiped in
// place). Null on a failure, vlm_error() saying why.
typedef struct vlm_cipher vlm_cipher;
vlm_cipher* vlm_cipher_new(int encrypt, int algorithm, uint8_t* key, uint32_t keySize);
// Ciphers the next chunk in place, from `chain` (vlm_job_chain_size()
// bytes: the cipher block before the chunk) or, null, from where the last
// chunk ended; 0, or VLM_FAILED with vlm_error().
int vlm_cipher_run(vlm_cipher* cipher, uint8_t* chunk, uint32_t size, const uint8_t* chain);
// Wipes the cipher.
void vlm_cipher_free(vlm_cipher* cipher);

// "3.0 MiB of 8.0 MiB, about 2 s left, 120.0 MiB/s".
const char* vlm_progress_text(double elapsedMilliseconds, double done, double total);

// The message of the last call that failed.
const char* vlm_error(void);

#ifdef __cplusplus
}
#endif
