/* libvips' own thumbnail as a peer of the song change: each file's bytes shrunk on load to the
 * 32 x 32 sample and its raw pixels written out, the median of ROUNDS runs after one warm-up.
 * Prints one JSON object: {"vips/tide.jpg": ms, ...}.
 *   bench_vips_thumbnail FILE...        (ROUNDS from PEER_ROUNDS, default 7)
 */
#include <vips/vips.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int thumbnail(const void* bytes, size_t length) {
    VipsImage* out = NULL;
    if (vips_thumbnail_buffer((void*)bytes, length, &out, 32, "height", 32, "size", VIPS_SIZE_FORCE, NULL)) return -1;
    size_t size = 0;
    void* pixels = vips_image_write_to_memory(out, &size);
    g_object_unref(out);
    if (!pixels) return -1;
    g_free(pixels);
    return 0;
}

static int by_value(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0])) vips_error_exit(NULL);
    /* One thread and no operation cache: the same work as ours, done afresh each time. */
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    const char* env = getenv("PEER_ROUNDS");
    const int rounds = env && atoi(env) > 0 ? atoi(env) : 7;
    double* times = malloc(sizeof(double) * (size_t)rounds);
    printf("{");
    int printed = 0;
    for (int f = 1; f < argc; ++f) {
        gchar* bytes = NULL;
        gsize length = 0;
        if (!g_file_get_contents(argv[f], &bytes, &length, NULL)) {
            fprintf(stderr, "vips: cannot read %s\n", argv[f]);
            continue;
        }
        int failed = thumbnail(bytes, length);
        for (int r = 0; r < rounds && !failed; ++r) {
            const double start = now_ms();
            failed = thumbnail(bytes, length);
            times[r] = now_ms() - start;
        }
        g_free(bytes);
        if (failed) {
            fprintf(stderr, "vips on %s: %s\n", argv[f], vips_error_buffer());
            vips_error_clear();
            continue;
        }
        qsort(times, (size_t)rounds, sizeof(double), by_value);
        const char* name = strrchr(argv[f], '/');
        printf("%s\"vips/%s\": %.4f", printed++ ? ", " : "", name ? name + 1 : argv[f], times[rounds / 2]);
    }
    printf("}\n");
    free(times);
    vips_shutdown();
    return 0;
}
