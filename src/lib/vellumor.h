/* libvellumor: reading and writing Vellumor files from other programs.
 *
 * Every function returns a status (VLM_OK or an error, see vlm_strerror)
 * or a value that cannot fail; none raises, aborts or keeps a pointer it
 * was given past its return. Handles (vlm_keys, vlm_stream,
 * vlm_candidates) are each used by one thread at a time; different handles
 * may be used on different threads at once, and the library's shared
 * tables are built safely from any thread. Keys and streams wipe their
 * secrets when freed. A handle passed after its free gives
 * VLM_ERR_HANDLE, as long as no new handle has taken its memory.
 */
#ifndef VELLUMOR_H
#define VELLUMOR_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && !defined(VLM_BUILDING)
#define VLM_API __declspec(dllimport)
#elif defined(_WIN32)
#define VLM_API __declspec(dllexport)
#else
#define VLM_API __attribute__((visibility("default")))
#endif

typedef enum vlm_status {
    VLM_OK = 0,
    VLM_ERR_ARGUMENT = 1,      /* a null pointer or a value out of range */
    VLM_ERR_ALGORITHM = 2,     /* no algorithm of that name */
    VLM_ERR_HANDLE = 3,        /* not a live handle of its kind */
    VLM_ERR_FINISHED = 4,      /* a stream used after vlm_stream_final */
    VLM_ERR_BUFFER = 5,        /* the output buffer is too small */
    VLM_ERR_ENCODING = 6,      /* the pass phrase cannot be written in that encoding */
    VLM_ERR_FILE = 7,          /* a file could not be read or written */
    VLM_ERR_EXISTS = 8,        /* the output exists and VLM_REPLACE was not given */
    VLM_ERR_NOISE = 9,         /* the decryption looks like noise: wrong pass phrase or algorithm */
    VLM_ERR_NO_CANDIDATE = 10, /* no single algorithm and key to decrypt with */
    VLM_ERR_CANNOT_TELL = 11,  /* too short to tell from noise, and VLM_STRICT given */
    VLM_ERR_MEMORY = 12,       /* out of memory */
    VLM_ERR_INTERNAL = 13,     /* anything else; vlm_last_message says what */
    /* Not a status: makes every int a value of the type, so that an
     * unknown one passed in is refused, not undefined (as in C++ it would
     * be), and statuses can be added without changing its size. */
    VLM_STATUS_INT = 0x7fffffff
} vlm_status;

typedef enum vlm_direction {
    VLM_ENCRYPT = 0,
    VLM_DECRYPT = 1,
    VLM_DIRECTION_INT = 0x7fffffff /* not a direction, as VLM_STATUS_INT */
} vlm_direction;

/* Flags of vlm_choose and vlm_file_run. */
#define VLM_REPLACE 1u      /* replace an existing output */
#define VLM_ACCEPT_NOISE 2u /* decrypt even where the result looks like noise */
#define VLM_STRICT 4u       /* refuse a decryption too short to tell from noise */

/* The most bytes a stream holds back between calls (a block less one). */
#define VLM_MAX_HELD 15

/* The library's version, "1.01". */
VLM_API const char* vlm_version(void);
/* What a status means, in English; never null. */
VLM_API const char* vlm_strerror(vlm_status status);
/* The full message of the calling thread's last failure ("data.vlm: No
 * such file or directory"), or "" after a success; valid until the
 * thread's next call. */
VLM_API const char* vlm_last_message(void);

/* The algorithms, in the order front ends list them: index 0 up to
 * vlm_algorithm_count() - 1, by name as the functions take it
 * ("rijndael"), ignoring case. Null past the end. */
VLM_API size_t vlm_algorithm_count(void);
VLM_API const char* vlm_algorithm_name(size_t index);

/* Keys from a pass phrase: key 0 from its bytes in `encoding` (null: the
 * bytes as given; else "utf-8", "windows-1252", ..., the pass phrase read
 * as text in the locale's character set), and with `variants` non-zero,
 * for a pass phrase beyond ASCII, those of its bytes in UTF-8 and in each
 * Windows code page that has all its characters, each distinct key once.
 * The pass phrase is not kept, only its digests. */
typedef struct vlm_keys vlm_keys;
VLM_API vlm_status vlm_keys_new(const void* passphrase, size_t length, const char* encoding, int variants,
                                vlm_keys** keys);
VLM_API size_t vlm_keys_count(const vlm_keys* keys);
/* The encoding key `index` was made in ("" for the bytes as given); null
 * past the end. */
VLM_API const char* vlm_keys_encoding(const vlm_keys* keys, size_t index);
VLM_API void vlm_keys_free(vlm_keys* keys);

/* Encrypts or decrypts data in the file format, handed over in pieces of
 * any size: the pieces give what one file of all of them gives. Each call
 * writes the whole blocks completed so far, and vlm_stream_final the rest.
 * Key `key_index` of `keys` is taken, and `keys` may be freed afterwards. */
typedef struct vlm_stream vlm_stream;
VLM_API vlm_status vlm_stream_new(vlm_direction direction, const char* algorithm, const vlm_keys* keys,
                                  size_t key_index, vlm_stream** stream);
/* Ciphers `length` bytes of `in` into `out`, which is `in` or a buffer
 * disjoint from it. `*out_length` holds the room of `out` on entry, at
 * least length + VLM_MAX_HELD bytes to be safe, and the count written on
 * return. */
VLM_API vlm_status vlm_stream_update(vlm_stream* stream, const void* in, size_t length, void* out, size_t* out_length);
/* The end: writes the last bytes (at most VLM_MAX_HELD) as vlm_stream_update
 * does; the stream takes nothing more. */
VLM_API vlm_status vlm_stream_final(vlm_stream* stream, void* out, size_t* out_length);
VLM_API void vlm_stream_free(vlm_stream* stream);

/* Encrypts or decrypts a whole file as vellumor-cli does: the output is
 * written under a temporary name and put in place only once complete (the
 * old one untouched on a failure). Encrypting, `algorithm` must be named;
 * decrypting, null or "auto" chooses it and the key as vlm_choose does.
 * Decryption runs on `threads` threads (0: one per processor). */
VLM_API vlm_status vlm_file_run(vlm_direction direction, const char* input, const char* output, const char* algorithm,
                                const vlm_keys* keys, unsigned threads, unsigned flags);

/* How plausible data is as something a person stored, rather than the
 * noise of a wrong key. */
typedef enum vlm_judgement {
    VLM_JUDGED_NOISE = 0,
    VLM_JUDGED_CANNOT_TELL = 1,    /* too short to tell */
    VLM_JUDGED_PLAUSIBLE = 2,      /* on weak evidence */
    VLM_JUDGED_STRONG = 3,         /* on evidence noise gives less than once in 10^9 */
    VLM_JUDGEMENT_INT = 0x7fffffff /* not a judgement, as VLM_STATUS_INT */
} vlm_judgement;

/* Judges the start of some plain data (up to 64 KiB are looked at); its
 * kind ("ASCII text", "PNG image data, ...") goes to `type`, `type_size`
 * bytes at most with the terminating zero, unless `type` is null. */
VLM_API vlm_status vlm_judge(const void* data, size_t length, vlm_judgement* judgement, char* type, size_t type_size);

/* Identification: the start of an encrypted file (up to 64 KiB are used)
 * decrypted with each algorithm (or the one named) and each key, judged. */
typedef struct vlm_candidates vlm_candidates;
VLM_API vlm_status vlm_identify(const void* start, size_t length, const vlm_keys* keys, const char* algorithm,
                                vlm_candidates** candidates);
VLM_API size_t vlm_candidates_count(const vlm_candidates* candidates);
/* Candidate `index`: its algorithm's name, its key's index, the judgement
 * and the kind of data (any pointer may be null; the strings live as long
 * as `candidates`). */
VLM_API vlm_status vlm_candidate(const vlm_candidates* candidates, size_t index, const char** algorithm,
                                 size_t* key_index, vlm_judgement* judgement, const char** type);
VLM_API void vlm_candidates_free(vlm_candidates* candidates);

/* What a decryption of data starting with `start` goes ahead with, as
 * vlm_file_run decides it: the algorithm named, or with null or "auto" the
 * one candidate of strong evidence; VLM_ERR_NOISE, VLM_ERR_NO_CANDIDATE or
 * VLM_ERR_CANNOT_TELL (VLM_STRICT) otherwise, vlm_last_message saying why.
 * `*algorithm` is a name as vlm_algorithm_name gives it. */
VLM_API vlm_status vlm_choose(const void* start, size_t length, const vlm_keys* keys, const char* algorithm,
                              unsigned flags, const char** chosen_algorithm, size_t* key_index);

#ifdef __cplusplus
}
#endif

#endif
