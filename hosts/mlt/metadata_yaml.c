// SPDX-License-Identifier: BSD-2-Clause
/*
 * Writes the filter's MLT metadata, filter_zanfor.yml, with a parameter for
 * every setting of the stream layer's vocabulary: its name, label,
 * description, values, default and range, as the filter reads them.
 *
 *   mlt_metadata_yaml OUT.yml
 */
#include <stdio.h>
#include <string.h>

#include "zanfor_stream.h"

/* A YAML double-quoted scalar. */
static void quoted(FILE *out, const char *text)
{
    fputc('"', out);
    for (const char *c = text; *c != '\0'; c++) {
        // A quote would end the scalar early and a backslash would start an escape, so both get a
        // backslash in front: a\b is written as a\\b.
        if (*c == '"' || *c == '\\')
            fputc('\\', out);
        fputc(*c, out);
    }
    fputc('"', out);
}

// Writes one list entry, whose indentation must stay in step with the "parameters:" line that main
// prints first. Label and description are prose that may hold a colon, so they are quoted; names
// go out as plain scalars.
static void parameter(FILE *out, const ZanforSettingInfo *info)
{
    const int integer = info->kind == ZANFOR_SETTING_KIND_INTEGER;
    fprintf(out, "  - identifier: %s\n", info->name);
    // The mode is the setting that filter_zanfor_init fills from a bare argument, as in
    // zanfor:dark-curve.
    if (info->id == ZANFOR_SETTING_MODE)
        fputs("    argument: yes\n", out);
    fputs("    title: ", out);
    quoted(out, info->label);
    fprintf(out, "\n    type: %s\n    description: ", integer ? "integer" : "string");
    quoted(out, info->description);
    fputc('\n', out);
    if (integer) {
        fprintf(out, "    minimum: %u\n    maximum: %u\n    default: %u\n", (unsigned)info->minimum,
                (unsigned)info->maximum, (unsigned)info->default_value);
    } else {
        fputs("    values:\n", out);
        for (uint32_t i = 0; i < info->choice_count; i++)
            fprintf(out, "      - %s\n", info->choices[i].name);
        // The table holds the default as a number; its name is looked up so that it matches an
        // entry of the values list above.
        fprintf(out, "    default: %s\n", zanfor_setting_value_name(info->id, info->default_value));
    }
    // The filter reads its settings again for each frame it processes, so a change takes effect
    // during playback.
    fputs("    mutable: yes\n", out);
    // Keyframes are read by the filter for integer settings alone, so menus are not marked as
    // animated. Both texts serve as the format string and must stay free of percent signs.
    fprintf(out, integer ? "    animation: yes\n    widget: spinner\n" : "    widget: combo\n");
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fputs("usage: mlt_metadata_yaml OUT.yml\n", stderr);
        return 2;
    }
    FILE *out = fopen(argv[1], "w");
    if (out == NULL) {
        perror(argv[1]);
        return 1;
    }
    // The ">" folds the indented lines into one paragraph, so the line breaks there do not matter,
    // but the two-space indent does: the unindented "parameters:" ends the text.
    fputs("# SPDX-License-Identifier: BSD-2-Clause\n"
          "# Made by mlt_metadata_yaml from the stream layer's settings vocabulary.\n"
          "schema_version: 7.0\n"
          "type: filter\n"
          "identifier: zanfor\n"
          "title: Deepen shadows and contrast\n"
          "version: 3\n"
          "copyright: Zanfor_RizAzerIdez developers\n"
          "license: BSD-2-Clause\n"
          "language: en\n"
          "tags:\n"
          "  - Video\n"
          "description: >\n"
          "  Deepens the shadows and widens the contrast of the luma of every frame;\n"
          "  it never brightens. black-stretch sets the black level of washed-out or\n"
          "  foggy video and lifts the deepest shadows back; dark-curve deepens the\n"
          "  regions below a threshold taken from the frame's own brightness. For\n"
          "  underexposed video use a brightening filter instead. Optionally smoothed\n"
          "  across frames (over earlier frames, with the trend followed within four\n"
          "  frames) and limited to the picture inside letterbox bars; chroma passes\n"
          "  unchanged. Frames of a\n"
          "  size the stream layer does not take pass through. lookahead is turned\n"
          "  off, with a warning: each frame goes on as soon as it is enhanced.\n"
          "parameters:\n",
          out);
    // Look-ahead is listed here, unlike in the editor files, because the filter still accepts the
    // property.
    for (uint32_t id = 0; id < ZANFOR_SETTING_COUNT; id++)
        parameter(out, zanfor_setting_info(id));
    // Buffered text may be written only on closing, so a failed write can first appear here.
    if (fclose(out) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
