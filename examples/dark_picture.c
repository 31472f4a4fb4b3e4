// SPDX-License-Identifier: BSD-2-Clause
/*
 * A first host for the library: draws a dark, low-contrast test picture,
 * enhances a copy of it in each mode and writes all three as PGM files.
 *
 *   dark_picture [DIR]     (default: the current directory)
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <direct.h>
#define make_directory(path) _mkdir(path)
#else
#include <sys/stat.h>
#define make_directory(path) mkdir(path, 0777)
#endif

#include "zanfor_rizazeridez.h"

// STRIDE leaves 736 - 720 = 16 pad bytes after each row, so rows are found by stepping STRIDE
// while only WIDTH samples in each belong to the picture.
enum { WIDTH = 720, HEIGHT = 576, STRIDE = 736, STRENGTH = 8 };

/* A dim scene: a sky gradient, a textured floor, a disc and a bright window.
 * A small integer hash stands in for sensor noise, so every run is the same. */
static void draw_scene(uint8_t *plane) {
    uint32_t noise = 12345u;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            int v;
            if (y < HEIGHT / 2) {
                // The ramps add at most 39 and 15, so the sky runs from 24 to 78 before noise.
                v = 24 + (40 * y) / (HEIGHT / 2) + (16 * x) / WIDTH;
            } else {
                v = 40 + ((x / 24 + y / 24) % 2) * 14 + (y - HEIGHT / 2) / 12;
            }
            // The disc is centred on row 330 with radius 90, so it reaches above row 288, where
            // the floor begins, and covers some sky.
            const int dx = x - 250, dy = y - 330;
            if (dx * dx + dy * dy < 90 * 90) v = 30 + (dx + 90) / 6;
            if (x > 500 && x < 620 && y > 80 && y < 200) v = 170;
            // The generator steps once per sample in row order and relies on unsigned wraparound.
            // The draw comes from bit 16 upwards because the low bits of such a generator repeat
            // quickly; % 7 - 3 gives -3 to 3.
            noise = noise * 1103515245u + 12345u;
            v += (int)((noise >> 16) % 7) - 3;
            plane[(size_t)y * STRIDE + x] = (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
}

// Returns 0 or 1 so that the caller can OR the results into an exit status. Pad bytes are left out
// of the file.
static int write_pgm(const char *dir, const char *name, const uint8_t *plane) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    FILE *file = fopen(path, "wb");
    if (file == NULL) {
        fprintf(stderr, "dark_picture: cannot write %s: %s\n", path, strerror(errno));
        return 1;
    }
    fprintf(file, "P5\n%d %d\n255\n", WIDTH, HEIGHT);
    int failed = 0;
    for (int y = 0; y < HEIGHT && !failed; ++y)
        failed = fwrite(plane + (size_t)y * STRIDE, 1, WIDTH, file) != WIDTH;
    // Buffered samples may reach the disk only at fclose, so its result counts too, and the file
    // is closed even after a short write.
    failed |= fclose(file) != 0;
    if (failed) {
        fprintf(stderr, "dark_picture: error writing %s\n", path);
        return 1;
    }
    printf("  %s\n", path);
    return 0;
}

static double mean_of(const uint8_t *plane) {
    double sum = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) sum += plane[(size_t)y * STRIDE + x];
    return sum / ((double)WIDTH * HEIGHT);
}

int main(int argc, char **argv) {
    const char *dir = argc > 1 ? argv[1] : ".";
    // An existing directory is fine, as with the default "."; missing parents are not created.
    if (make_directory(dir) != 0 && errno != EEXIST) {
        fprintf(stderr, "dark_picture: cannot create %s: %s\n", dir, strerror(errno));
        return 1;
    }

    char version[PP_VERSION_BUFFER_SIZE];
    pp_GetVersion(version);
    printf("library version %s\n", version);

    // Static storage keeps about 1.2 MB off the stack and zeroes the pads, which draw_scene never
    // writes.
    static uint8_t original[STRIDE * HEIGHT], dark_curve[STRIDE * HEIGHT], black_stretch[STRIDE * HEIGHT];
    draw_scene(original);
    // Enhancement works in place, so each mode gets its own copy and the original stays intact for
    // comparison.
    memcpy(dark_curve, original, sizeof original);
    memcpy(black_stretch, original, sizeof original);

    if (ContrastEnhanceInterface(dark_curve, STRIDE, WIDTH, HEIGHT, ENHANCE_MODE_DARK_CURVE, STRENGTH) != 0 ||
        ContrastEnhanceInterface(black_stretch, STRIDE, WIDTH, HEIGHT, ENHANCE_MODE_BLACK_STRETCH, STRENGTH) != 0) {
        fprintf(stderr, "dark_picture: the library rejected the plane\n");
        return 1;
    }

    printf("mean brightness: original %.1f, dark curve %.1f, black stretch %.1f (strength %d)\n",
           mean_of(original), mean_of(dark_curve), mean_of(black_stretch), STRENGTH);
    printf("wrote:\n");
    // Unlike ||, the bitwise | attempts all three files even when one fails.
    return write_pgm(dir, "original.pgm", original) | write_pgm(dir, "dark_curve.pgm", dark_curve) |
           write_pgm(dir, "black_stretch.pgm", black_stretch);
}
