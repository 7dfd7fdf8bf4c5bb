/* A worked example of libvellumor: encrypts a file in pieces through a
 * stream, then has the library find the algorithm from the file's start and
 * decrypt the whole file back.
 *
 *   encrypt-and-back PASSPHRASE INPUT ENCRYPTED DECRYPTED
 *
 * Build: cc encrypt-and-back.c $(pkg-config --cflags --libs vellumor)
 */
#include <stdio.h>
#include <string.h>

#include <vellumor.h>

static int failed(const char *what, vlm_status status)
{
    fprintf(stderr, "%s: %s (%s)\n", what, vlm_strerror(status), vlm_last_message());
    return 1;
}

/* Copies `in` to `out` through the stream, a piece at a time. */
static int encrypt_file(vlm_stream *stream, FILE *in, FILE *out)
{
    unsigned char piece[4096 + VLM_MAX_HELD];
    size_t n, written;
    vlm_status status;
    while ((n = fread(piece, 1, 4096, in)) > 0) {
        written = sizeof piece;
        status = vlm_stream_update(stream, piece, n, piece, &written); /* in place */
        if (status != VLM_OK)
            return failed("encrypting", status);
        fwrite(piece, 1, written, out);
    }
    written = sizeof piece;
    status = vlm_stream_final(stream, piece, &written);
    if (status != VLM_OK)
        return failed("encrypting", status);
    fwrite(piece, 1, written, out);
    return ferror(in) || ferror(out);
}

int main(int argc, char **argv)
{
    vlm_keys *keys = NULL;
    vlm_stream *stream = NULL;
    vlm_status status;
    FILE *in, *out;
    unsigned char start[65536];
    size_t length, key;
    const char *algorithm;
    int result;

    if (argc != 5) {
        fprintf(stderr, "usage: %s PASSPHRASE INPUT ENCRYPTED DECRYPTED\n", argv[0]);
        return 2;
    }
    printf("libvellumor %s:", vlm_version());
    for (key = 0; key < vlm_algorithm_count(); ++key)
        printf(" %s", vlm_algorithm_name(key));
    printf("\n");

    status = vlm_keys_new(argv[1], strlen(argv[1]), NULL, 1, &keys);
    if (status != VLM_OK)
        return failed("pass phrase", status);
    status = vlm_stream_new(VLM_ENCRYPT, "rijndael", keys, 0, &stream);
    if (status != VLM_OK)
        return failed("stream", status);
    in = fopen(argv[2], "rb");
    out = fopen(argv[3], "wb");
    if (!in || !out) {
        perror("opening");
        return 1;
    }
    result = encrypt_file(stream, in, out);
    vlm_stream_free(stream); /* wipes the cipher */
    fclose(in);
    if (fclose(out) != 0 || result != 0)
        return 1;

    /* What would decrypt it: judged on its first 64 KiB. */
    in = fopen(argv[3], "rb");
    if (!in) {
        perror(argv[3]);
        return 1;
    }
    length = fread(start, 1, sizeof start, in);
    fclose(in);
    status = vlm_choose(start, length, keys, "auto", 0, &algorithm, &key);
    if (status != VLM_OK)
        return failed("choosing", status);
    printf("%s: %s, pass phrase bytes %s\n", argv[3], algorithm,
           *vlm_keys_encoding(keys, key) ? vlm_keys_encoding(keys, key) : "as given");

    /* The whole file, written under a temporary name and put in place at the end. */
    status = vlm_file_run(VLM_DECRYPT, argv[3], argv[4], "auto", keys, 0, VLM_REPLACE);
    vlm_keys_free(keys); /* wipes the keys */
    if (status != VLM_OK)
        return failed("decrypting", status);
    printf("%s: decrypted\n", argv[4]);
    return 0;
}
